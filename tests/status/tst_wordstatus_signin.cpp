#include "EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// The sign-in round trip and signing out.
class TestWordStatusSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The engine gets the device name as a function, so each sign-in asks for it afresh and a
    // later link carries the new name.
    void beginSignInOpensTheStudioWithTheDeviceName()
    {
        EngineFixture f;
        f.status->beginSignIn();
        QCOMPARE(f.urls.opened.size(), 1);
        const QUrl url = f.urls.opened.first();
        QCOMPARE(url.host(), u"studio.quillstreak.com"_s);
        QCOMPARE(url.path(), u"/focus-auth"_s);
        QCOMPARE(QUrlQuery(url).queryItemValue(u"device"_s), u"Desk"_s);

        f.deviceName = u"Renamed"_s; // renamed while Inkfence runs
        f.status->beginSignIn();
        QCOMPARE(QUrlQuery(f.urls.opened.last()).queryItemValue(u"device"_s), u"Renamed"_s);
    }

    // No browser opened the page, at once or a moment later: the engine
    // keeps the address for the windows to show, and says so to the caller.
    void aSignInPageNoBrowserOpenedIsKept_data()
    {
        QTest::addColumn<bool>("starts");     // the opener found a program
        QTest::addColumn<QString>("settles"); // what it says a moment later
        QTest::addColumn<bool>("notOpened");
        QTest::newRow("no program") << false << u"nothing"_s << true;
        QTest::newRow("the program gave up") << true << u"not opened"_s << true;
        QTest::newRow("opened") << true << u"opened"_s << false;
        QTest::newRow("still opening") << true << u"nothing"_s << false;
    }
    void aSignInPageNoBrowserOpenedIsKept()
    {
        QFETCH(bool, starts);
        QFETCH(QString, settles);
        QFETCH(bool, notOpened);
        EngineFixture f;
        f.urls.starts = starts;
        int told = 0;
        f.status->beginSignIn([&] {
            QCOMPARE(f.status->signInNotOpened(), std::optional(f.urls.opened.first()));
            ++told;
        });
        const int announced = f.announcements;
        if (settles != u"nothing"_s)
            f.urls.settle.first()(settles == u"opened"_s);
        QCOMPARE(told, notOpened ? 1 : 0);
        QCOMPARE(f.status->signInNotOpened().has_value(), notOpened);
        if (notOpened)
            QCOMPARE(*f.status->signInNotOpened(), f.urls.opened.first());
        // The views hear of it, even when it came only later.
        if (starts)
            QCOMPARE(f.announcements, announced + (notOpened ? 1 : 0));
        QVERIFY(!f.status->isSignedIn());
    }

    // The address stays until the next Sign In or a sign-in that arrives; an
    // earlier attempt that gives up late does not speak for a later one.
    void theAddressGoesWithTheNextSignIn()
    {
        EngineFixture f;
        f.urls.starts = false;
        f.status->beginSignIn();
        QVERIFY(f.status->signInNotOpened());

        f.urls.starts = true;
        f.status->beginSignIn();
        QVERIFY(!f.status->signInNotOpened());
        f.status->beginSignIn();
        f.urls.settle.first()(false); // the first started attempt, late
        QVERIFY(!f.status->signInNotOpened());
        f.urls.settle.last()(false);
        QVERIFY(f.status->signInNotOpened());

        QVERIFY(f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + EngineFixture::token())));
        QVERIFY(!f.status->signInNotOpened());
    }

    // The answer to a check sent with an earlier sign-in arrives after the
    // sign-in changed: it must neither sign the new token out nor count.
    void answerForAnEarlierSignInIsDropped_data()
    {
        QTest::addColumn<bool>("signInAgain"); // else: signed out
        QTest::addColumn<int>("status");
        QTest::newRow("new sign-in, old token refused") << true << 401;
        QTest::newRow("new sign-in, old token's counts") << true << 200;
        QTest::newRow("signed out, counts arrive") << false << 200;
        QTest::newRow("signed out, refusal arrives") << false << 401;
    }
    void answerForAnEarlierSignInIsDropped()
    {
        QFETCH(bool, signInAgain);
        QFETCH(int, status);
        EngineFixture f;
        f.startBlockingDay(EngineFixture::token('o'));
        QVERIFY(f.status->inFlight());
        const QString fresh = EngineFixture::token('n');
        if (signInAgain) {
            f.status->beginSignIn();
            QVERIFY(f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + fresh)));
        }
        else
            f.status->signOut();
        f.pump();
        const qsizetype sentBefore = f.http.sent.size();

        if (status == 200)
            f.http.answerWords(f.today(), 900); // enough to meet the goal
        else
            f.http.answerStatus(status);
        f.pump();

        QCOMPARE(f.status->inFlight(), signInAgain); // the new token's check is out
        QCOMPARE(f.status->todayWords(), Count(0));
        QVERIFY(f.status->blocking());
        QVERIFY(!f.status->lastError());
        if (signInAgain) {
            QVERIFY(f.status->isSignedIn());
            QCOMPARE(f.tokens.read(FocusServer::production()), std::optional(fresh));
            // The new token's own check goes out now.
            QCOMPARE(f.http.sent.size(), sentBefore + 1);
            QCOMPARE(f.http.lastRequest().header("Authorization"), "Bearer " + fresh.toUtf8());
        } else {
            QVERIFY(!f.status->isSignedIn());
            QCOMPARE(f.http.sent.size(), sentBefore);
            QVERIFY(!f.status->timerFire());
        }
    }

    void acceptedCallbackSignsInAndChecks()
    {
        EngineFixture f;
        f.startBlockingDay(EngineFixture::token('o'));
        f.http.answerStatus(401); // the old sign-in was lost
        QVERIFY(f.status->lastError());
        f.status->requestCheck(true); // signed out: nothing is sent
        QCOMPARE(f.http.sent.size(), 1);

        f.status->beginSignIn();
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

    // A link is taken only in the 15 minutes after Sign In was pressed, and
    // only one for each press, a restart in between or not; any other is
    // refused with a notice and changes nothing, a held token least of all.
    void aCallbackIsTakenOnlySoonAfterSignIn_data()
    {
        QTest::addColumn<qint64>("pressedAgo"); // -1: never pressed
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<bool>("takenBefore");
        QTest::addColumn<bool>("accepted");
        const qint64 window = WordStatus::signInWindowMsecs;
        QTest::newRow("never pressed") << qint64(-1) << false << false << false;
        QTest::newRow("pressed a moment ago") << qint64(2000) << false << false << true;
        QTest::newRow("pressed 15 minutes ago") << window << false << false << true;
        QTest::newRow("pressed a second longer ago") << window + 1000 << false << false << false;
        QTest::newRow("pressed, then Inkfence started again") << qint64(60'000) << true << false << true;
        QTest::newRow("a second link for one press") << qint64(2000) << false << true << false;
    }
    void aCallbackIsTakenOnlySoonAfterSignIn()
    {
        QFETCH(qint64, pressedAgo);
        QFETCH(bool, restarted);
        QFETCH(bool, takenBefore);
        QFETCH(bool, accepted);
        EngineFixture f;
        const QString held = EngineFixture::token('h');
        f.startBlockingDay(held);
        if (pressedAgo >= 0) {
            f.status->beginSignIn();
            f.clock.advance(pressedAgo);
        }
        if (takenBefore)
            QVERIFY(f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + EngineFixture::token('t'))));
        if (restarted) {
            f.restart();
            f.status->start();
        }
        f.panel.shown.clear();
        const QString offered = EngineFixture::token('x');
        QCOMPARE(f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + offered)), accepted);
        QCOMPARE(f.panel.shown.size(), 1);
        const QString stored = f.tokens.read(FocusServer::production()).value_or(QString());
        if (accepted) {
            QCOMPARE(stored, offered);
            QCOMPARE(f.panel.shown.first().content.title, u"Connected to Quillstreak"_s);
        } else {
            QCOMPARE(stored, takenBefore ? EngineFixture::token('t') : held);
            QCOMPARE(f.panel.shown.first().content.title, u"Sign-in link not used"_s);
        }
    }

    // A state folder that takes no writes (full, read-only) only means a
    // restart forgets a press: this run still takes the link of its own
    // press, and still only one, whatever file an earlier press left there.
    void aPressThatCannotBeKeptStillSignsIn_data()
    {
        QTest::addColumn<QString>("refusal"); // how the state folder refuses the press
        QTest::addColumn<bool>("earlierPress"); // kept before the folder refused
        QTest::newRow("read-only state folder") << u"read-only"_s << false;
        QTest::newRow("read-only, an earlier press's file left behind") << u"read-only"_s << true;
        QTest::newRow("a folder where the file goes") << u"folder"_s << false;
    }
    void aPressThatCannotBeKeptStillSignsIn()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, earlierPress);
        EngineFixture f;
        f.startBlockingDay(EngineFixture::token('h'));
        const QString state = QFileInfo(f.config.todayPath()).absolutePath();
        if (earlierPress) {
            f.status->beginSignIn();
            f.clock.advance(60'000);
        }
        // Writable again for the temporary folder to go.
        const auto writable = qScopeGuard(
            [&] { QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (refusal == u"read-only"_s) {
            QVERIFY(QFile::setPermissions(state, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(state + u"/probe"_s);
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this user writes into a read-only folder anyway");
            }
        } else {
            QVERIFY(QDir().mkpath(state + u"/signin.json"_s));
        }

        f.status->beginSignIn();
        f.clock.advance(60'000);
        const QString offered = EngineFixture::token('x');
        QVERIFY(f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + offered)));
        QCOMPARE(f.tokens.read(FocusServer::production()), std::optional(offered));
        // The link was taken: another for the same press is not.
        QVERIFY(!f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + EngineFixture::token('y'))));
        QCOMPARE(f.tokens.read(FocusServer::production()), std::optional(offered));
    }

    // A clock set back makes a press look as if it came later: it counts
    // for nothing.
    void aPressAfterNowCountsForNothing()
    {
        EngineFixture f;
        f.status->beginSignIn();
        f.clock.advance(-60'000);
        QVERIFY(!f.status->acceptCallback(QUrl(u"quillstreak-focus://auth?token="_s + EngineFixture::token())));
    }

    void malformedCallbacksChangeNothing_data()
    {
        QTest::addColumn<QString>("url");
        // The token is well formed, so the scheme alone must be the reason for the refusal.
        QTest::newRow("development scheme") << u"quillstreak-focus-dev://auth?token="_s + EngineFixture::token();
        // One character short of the full length: 42 after the prefix instead of 43.
        QTest::newRow("short token") << u"quillstreak-focus://auth?token="_s + EngineFixture::token().chopped(1);
        QTest::newRow("settings link") << u"quillstreak-focus://settings"_s;
        QTest::newRow("garbage") << u"%%%::::"_s;
    }
    // A refused link returns false and leaves no trace: no token, no panel, no announcement. The
    // engine starts out signed out, so anything stored would have come from the link.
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

    // The revoke request needs the token that signing out deletes, so it has to be taken before
    // the store is emptied. The store is empty here, yet the header still carries the old token.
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
        // Read without a pump: signing out sends the request directly instead of queueing it like
        // a check.
        const HttpRequest &revoke = f.http.lastRequest();
        QCOMPARE(revoke.method, "POST"_ba);
        QVERIFY(revoke.url.path().endsWith(u"/focusRevokeToken"_s));
        QCOMPARE(revoke.header("Authorization"), "Bearer " + old.toUtf8());
        QCOMPARE(f.status->todayWords(), Count(0));
    }
};

QTEST_GUILESS_MAIN(TestWordStatusSignIn)
#include "tst_wordstatus_signin.moc"
