/*
 * Runs the blocker's warnings through a real session bus and checks what a desktop would receive.
 * Launching a blocked app makes the blocker show a notice on NotificationPanel, which goes out
 * through FreedesktopNotifications; NotificationServer, on a second connection in the same
 * process, records the call and answers with an id. Two clocks are at work: the fixture's
 * advance() moves countdowns and notice times, while qWaitFor() lets real bus traffic arrive. A
 * test therefore advances or launches first and then waits for the server's state.
 */
#include "BlockerFixture.h"
#include "enforcement/BlockerText.h"
#include "enforcement/NotificationPanel.h"
#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// A notification server on its own connection to the session bus: it keeps
// every call it gets and which notices are open, as a desktop would.
class NotificationServer final : public QDBusVirtualObject {
public:
    // The order of the fields matters: handleMessage() fills them as an aggregate from the call's
    // arguments, leaving out the icon (2) and the actions (5).
    struct Notice {
        QString appName;
        uint replaces = 0;
        QString title;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };

    // The object is registered before the name, so a caller that finds the service can already
    // reach its path. registerService() returns false when the name is taken, and init() stops the
    // test on that.
    explicit NotificationServer(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_bus.registerVirtualObject(QString::fromLatin1(FreedesktopNotifications::path), this);
        m_ready = m_bus.registerService(QString::fromLatin1(FreedesktopNotifications::service));
    }
    ~NotificationServer() override
    {
        m_bus.unregisterService(QString::fromLatin1(FreedesktopNotifications::service));
        m_bus.unregisterObject(QString::fromLatin1(FreedesktopNotifications::path));
    }
    bool isReady() const { return m_ready; }

    QString introspect(const QString &) const override { return {}; }
    // Returning true tells Qt that the message was dealt with, so each branch has to send its own
    // reply; without one the caller would wait for its timeout.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        members << message.member();
        if (message.member() == "Notify"_L1 && message.signature() == "susssasa{sv}i"_L1) {
            const QVariantList a = message.arguments();
            // The hints arrive as a QDBusArgument that still has to be demarshalled, hence
            // qdbus_cast; the other values are basic types that QVariant converts itself.
            Notice n{a[0].toString(), a[1].toUInt(), a[3].toString(), a[4].toString(),
                     qdbus_cast<QVariantMap>(a[6]), a[7].toInt()};
            // A replacement keeps its id while the old notice is open. Otherwise the counter goes
            // up first, so ids start at 1 and 0 stays free to mean no replacement. With only
            // notice 1 open and the counter at 1, replacing 1 gives 1 again, while 0 or an unknown
            // 9 gives 2.
            const uint id = n.replaces != 0 && open.count(n.replaces) ? n.replaces : ++m_lastId;
            open.insert(id);
            notices << n;
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == "CloseNotification"_L1 && message.signature() == "u"_L1) {
            open.erase(message.arguments().constFirst().toUInt());
            connection.send(message.createReply());
            return true;
        }
        // GetServerInformation ends up here too. The error reply is enough for
        // everythingSentHasArrived(), because it finishes the pending call like any other answer.
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }

    QStringList members;
    QList<Notice> notices;
    std::set<uint> open;

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
    bool m_ready = false;
};

} // namespace

// The warnings of a native Wayland session, where no window of ours floats:
// the blocker's warnings as desktop notifications through a real bus.
// Runs on the private session bus of with-private-bus.sh.
class TestNotificationWarnings : public QObject {
    Q_OBJECT

    std::unique_ptr<NotificationServer> server;

    // Messages of one connection arrive in order: once the server has
    // answered this, it has had whatever the application sent before.
    bool everythingSentHasArrived()
    {
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            QString::fromLatin1(FreedesktopNotifications::service), QString::fromLatin1(FreedesktopNotifications::path),
            u"org.freedesktop.Notifications"_s, u"GetServerInformation"_s));
        return QTest::qWaitFor([&] { return call.isFinished(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<NotificationServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notification-server"_s));
        QVERIFY(server->isReady());
    }
    void cleanup()
    {
        // The server goes first, since its destructor still unregisters over the connection.
        // Dropping the named connection then makes the next connectToBus() open a new one instead
        // of returning this one.
        server.reset();
        QDBusConnection::disconnectFromBus(u"notification-server"_s);
    }

    // The card's texts, critical, and the app still quit when the countdown
    // ends; the notice goes when the panel would have gone.
    void aBlockedAppIsWarnedCriticallyThenQuit_data()
    {
        QTest::addColumn<RunningApp>("app");
        QTest::addColumn<bool>("unreadableBrowser");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("an app") << Apps::slack << false << u"Slack is blocked"_s << u"Words first, then Slack."_s;
        QTest::newRow("a browser closed whole")
            << Apps::firefox << true << u"Firefox is blocked"_s
            << u"Words first, then Firefox.\n\n"_s + BlockerText::permissionDetail(u"Firefox"_s);
    }
    void aBlockedAppIsWarnedCriticallyThenQuit()
    {
        QFETCH(RunningApp, app);
        QFETCH(bool, unreadableBrowser);
        QFETCH(QString, title);
        QFETCH(QString, body);
        BlockerFixture b;
        FreedesktopNotifications notifications;
        NotificationPanel panel(notifications, b.f.scheduler);
        b.warnOn(panel);
        b.blockToday();
        b.f.config.update([](Config &c) { c.warningSeconds = 5; });
        if (unreadableBrowser)
            b.blocker->setPermissionBlocked({app});

        b.workspace.launch(app);
        QVERIFY(QTest::qWaitFor([&] { return server->notices.size() == 1; }, 10000));
        const NotificationServer::Notice n = server->notices.first();
        QCOMPARE(server->members, QStringList{u"Notify"_s});
        QCOMPARE(n.appName, u"Inkfence"_s);
        QCOMPARE(n.title, title);
        QCOMPARE(n.body, body);
        // The type is checked apart from the number because value<uchar>() would convert an int as
        // well, while the hint has to travel as a byte.
        QCOMPARE(n.hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(n.hints.value(u"urgency"_s).value<uchar>(), uchar(2));
        // Five seconds of countdown and two more: the app is quit at 5000 ms and the notice is
        // closed at 7000 ms.
        QCOMPARE(n.timeout, 7000);
        QCOMPARE(server->open.size(), std::size_t(1));

        b.f.advance(4999);
        QVERIFY(b.nothingEnded());
        b.f.advance(1);
        QCOMPARE(b.workspace.forceTerminated, QList{app});
        QVERIFY(server->open.size() == 1);
        b.f.advance(2000);
        QVERIFY(QTest::qWaitFor([&] { return server->open.empty(); }, 10000));
    }

    // One notice at a time, as on the panel: two apps warned together leave
    // the later one's notice, which goes at its own end.
    void aNewerWarningTakesTheOlderOnesPlace()
    {
        BlockerFixture b;
        FreedesktopNotifications notifications;
        NotificationPanel panel(notifications, b.f.scheduler);
        b.warnOn(panel);
        b.blockToday({Apps::slack.id, Apps::discord.id});
        b.f.config.update([](Config &c) { c.warningSeconds = 5; });

        b.workspace.launch(Apps::slack);
        QVERIFY(QTest::qWaitFor([&] { return server->notices.size() == 1; }, 10000));
        b.f.advance(1000);
        b.workspace.launch(Apps::discord);
        // Both conditions count: the second call has come in, and the first notice is no longer
        // open beside it.
        QVERIFY(QTest::qWaitFor([&] { return server->notices.size() == 2 && server->open.size() == 1; }, 10000));
        QCOMPARE(server->notices.last().title, u"Discord is blocked"_s);

        // Slack started at 0 and Discord at 1000, so this reaches 7000. The quits came at 5000 and
        // 6000, and Discord's notice lasts until 8000.
        b.f.advance(6000); // Slack's notice time is over: Discord's stays
        QCOMPARE(b.workspace.forceTerminated, (QList{Apps::slack, Apps::discord}));
        // Without this wait a mistaken CloseNotification could still be on its way, and the size
        // check would pass too early.
        QVERIFY(everythingSentHasArrived());
        QCOMPARE(server->open.size(), std::size_t(1));
        b.f.advance(1000);
        QVERIFY(QTest::qWaitFor([&] { return server->open.empty(); }, 10000));
    }

    // Notices without a countdown (the goal reached) are ordinary.
    void otherNoticesAreNormal()
    {
        FreedesktopNotifications notifications;
        BlockerFixture b;
        NotificationPanel panel(notifications, b.f.scheduler);
        PanelContent reached;
        reached.icon = u"checkmark"_s;
        reached.title = u"Goal reached"_s;
        reached.subtitle = u"500 words today."_s;
        // The clock is not advanced in this test, so the four seconds do not run out before the
        // fields are read.
        panel.show(reached, 4.0);
        QVERIFY(QTest::qWaitFor([&] { return server->notices.size() == 1; }, 10000));
        QCOMPARE(server->notices.first().hints.value(u"urgency"_s).value<uchar>(), uchar(1));
        QCOMPARE(server->notices.first().body, u"500 words today."_s);
    }
};

QTEST_GUILESS_MAIN(TestNotificationWarnings)
#include "tst_notificationwarnings.moc"
