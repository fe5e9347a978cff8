/*
 * Checks the address a blocked site is sent to: the page comes first, then a query with progress
 * figures or minutes left, then an open "&site=" at the end for the site to be appended. The
 * choice of page, online or offline, is tested apart from the query. Both tests pass in all they
 * need, so no fixture and no order of calls is involved.
 */
#include "enforcement/BlockedRedirect.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Figures = std::optional<Progress>;
using Other = std::optional<OtherGoal>;
using ActiveSprint = std::optional<Sprint>;

// Which figures the blocked page is given.
class TestBlockedRedirect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefix_data()
    {
        const QDateTime now(QDate(2025, 1, 14), QTime(14, 0), Qt::UTC);
        QTest::addColumn<Figures>("progress");
        QTest::addColumn<Other>("other");
        QTest::addColumn<ActiveSprint>("sprint");
        QTest::addColumn<QString>("query");
        const Progress words{120, 500, u"Today"_s, u"Goal"_s, u"words"_s};
        const Progress minutes{12, 30, u"Minutes"_s, u"Goal"_s, u"minutes"_s};
        QTest::newRow("words") << Figures(words) << Other() << ActiveSprint() << u"words=120&goal=500"_s;
        // Minutes are named by unit, and the second goal follows as also, alsoDone and alsoGoal;
        // the plain words row has none of these.
        QTest::newRow("minutes, words to follow")
            << Figures(minutes) << Other(OtherGoal{u"words"_s, 200, 500}) << ActiveSprint()
            << u"words=12&goal=30&unit=minutes&also=words&alsoDone=200&alsoGoal=500"_s;
        // Started at 13:39:05, the sprint ends at 14:04:05; the 4:05 left is rounded up to 5
        // minutes.
        const Sprint clock = Sprint::minutes(25, now.addSecs(-(20 * 60 + 55)), u"20250114"_s); // 4:05 left
        QTest::newRow("clock sprint, 4:05 left") << Figures() << Other() << ActiveSprint(clock) << u"minutes=5"_s;
        // Ended at 13:55, five minutes ago: the figure stays at 1 instead of falling to 0 or
        // below. The row without a sprint gets the same 1.
        const Sprint over = Sprint::minutes(25, now.addSecs(-30 * 60), u"20250114"_s);
        QTest::newRow("clock sprint, over") << Figures() << Other() << ActiveSprint(over) << u"minutes=1"_s;
        QTest::newRow("no figures, no sprint") << Figures() << Other() << ActiveSprint() << u"minutes=1"_s;
    }
    void prefix()
    {
        QFETCH(Figures, progress);
        QFETCH(Other, other);
        QFETCH(ActiveSprint, sprint);
        QFETCH(QString, query);
        const QUrl page(u"https://studio.example/blocked.html"_s);
        // Must equal the time in the data function, since the sprints there are placed relative to
        // it.
        const QDateTime now(QDate(2025, 1, 14), QTime(14, 0), Qt::UTC);
        QCOMPARE(BlockedRedirect::prefix(page, progress, other, sprint, now),
                 u"https://studio.example/blocked.html?"_s + query + u"&site="_s);
    }

    void pageOnlineAndOffline()
    {
        const FocusServer server = FocusServer::production();
        QCOMPARE(BlockedRedirect::page(true, server), FocusAPI::blockedPage(server));
        QCOMPARE(BlockedRedirect::page(false, server).toString(), u"inkfence-extension:blocked.html"_s);
    }
};

QTEST_APPLESS_MAIN(TestBlockedRedirect)
#include "tst_blockedredirect.moc"
