#include "EngineFixture.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// The sign-in round trip and signing out.
class TestWordStatusSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void beginSignInOpensTheStudioWithTheDeviceName()
    {
        EngineFixture f;
        f.status->beginSignIn();
        QCOMPARE(f.urls.opened.size(), 1);
        const QUrl url = f.urls.opened.first();
        QCOMPARE(url.host(), u"studio.quillstreak.com"_s);
        QCOMPARE(url.path(), u"/focus-auth"_s);
        QCOMPARE(QUrlQuery(url).queryItemValue(u"device"_s), u"Desk"_s);
    }

    void acceptedCallbackSignsInAndChecks()
    {
        EngineFixture f;
        f.startBlockingDay(EngineFixture::token('o'));
        f.http.answerStatus(401); // the old sign-in was lost
        QVERIFY(f.status->lastError());
        f.status->requestCheck(true); // signed out: nothing is sent
        QCOMPARE(f.http.sent.size(), 1);

        f.announcements = 0;
        const QString fresh = EngineFixture::token('n');
        QVERIFY(f.status->acceptCallback(QUrl(u"QUILLSTREAK-FOCUS://Auth?token="_s + fresh)));
        QVERIFY(f.status->isSignedIn());
        QVERIFY(!f.status->lastError());
        QCOMPARE(f.tokens.read(FocusServer::production()), std::optional(fresh));
        QVERIFY(f.announcements >= 1);
        f.pump();
        QCOMPARE(f.http.sent.size(), 2); // a fresh schedule: no 15-second wait
        QCOMPARE(f.http.lastRequest().header("Authorization"), "Bearer " + fresh.toUtf8());

        QCOMPARE(f.panel.shown.size(), 1);
        const auto &notice = f.panel.shown.first();
        QCOMPARE(notice.duration, 5.0);
        QCOMPARE(notice.content, (PanelContent{u"checkmark"_s, ThemeColor::Success, u"Connected to Quillstreak"_s,
                                               u"Inkfence can now see today's word count."_s, std::nullopt,
                                               std::nullopt, false}));
    }

    void malformedCallbacksChangeNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("development scheme") << u"quillstreak-focus-dev://auth?token="_s + EngineFixture::token();
        QTest::newRow("short token") << u"quillstreak-focus://auth?token="_s + EngineFixture::token().chopped(1);
        QTest::newRow("settings link") << u"quillstreak-focus://settings"_s;
        QTest::newRow("garbage") << u"%%%::::"_s;
    }
    void malformedCallbacksChangeNothing()
    {
        QFETCH(QString, url);
        EngineFixture f;
        QVERIFY(!f.status->acceptCallback(QUrl(url)));
        QVERIFY(!f.status->isSignedIn());
        QVERIFY(f.panel.shown.isEmpty());
        QCOMPARE(f.announcements, 0);
        QVERIFY(!f.tokens.read(FocusServer::production()));
    }

    void signOutRevokesTheTokenItHad()
    {
        EngineFixture f;
        const QString old = EngineFixture::token('s');
        f.startBlockingDay(old);
        f.http.answerWords(f.today(), 50);
        f.status->signOut();
        QVERIFY(!f.status->isSignedIn());
        QVERIFY(!f.tokens.read(FocusServer::production()));
        QVERIFY(!f.status->timerFire());
        QVERIFY(!f.status->lastError());
        const HttpRequest &revoke = f.http.lastRequest();
        QCOMPARE(revoke.method, "POST"_ba);
        QVERIFY(revoke.url.path().endsWith(u"/focusRevokeToken"_s));
        QCOMPARE(revoke.header("Authorization"), "Bearer " + old.toUtf8());
        QCOMPARE(f.status->todayWords(), Count(0));
    }
};

QTEST_GUILESS_MAIN(TestWordStatusSignIn)
#include "tst_wordstatus_signin.moc"
