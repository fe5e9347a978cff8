#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The part of a StatusNotifierWatcher that a tray icon talks to, as Plasma
// or GNOME's AppIndicator extension run it, with a host already registered.
// It keeps the items registered with it and who registered them.
class StatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;
    QStringList registeredBy; // unique names of the callers

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        registered << service;
        registeredBy << message().service();
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

} // namespace

// Started at login before the desktop's tray, Inkfence still gets its icon
// once the tray comes. Runs in desktop-session.sh without a tray: Xvfb,
// openbox and a private session bus, which the test's watcher joins late.
class TestTrayArrival : public QObject {
    Q_OBJECT

    // Answered only from Inkfence's event loop, so once launch is over. An
    // Open without addresses: Activate would show the settings window.
    static bool answers()
    {
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            u"com.quillstreak.inkfence"_s, u"/com/quillstreak/inkfence"_s, u"org.freedesktop.Application"_s,
            u"Open"_s) << QStringList() << QVariantMap());
        (void)QTest::qWaitFor([&] { return call.isFinished(); }, 10000);
        return call.isFinished() && !call.isError();
    }

private Q_SLOTS:
    void aWatcherThatComesLaterGetsTheIcon()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(QDir().mkpath(data + u"/Inkfence"_s));
        QFile config(data + u"/Inkfence/config.json"_s);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"setupComplete": true, "blocking": {"alwaysOn": true}})");
        config.close();

        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QString::fromLocal8Bit(INKFENCE_BINARY), {});
        QVERIFY(app.waitForStarted());
        QVERIFY2(QTest::qWaitFor(answers, 30000), "Inkfence did not come up on the session bus");
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QVERIFY(!bus->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s));

        StatusNotifierWatcher watcher;
        QVERIFY(QDBusConnection::sessionBus().registerObject(
            u"/StatusNotifierWatcher"_s, &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
        QVERIFY(QDBusConnection::sessionBus().registerService(u"org.kde.StatusNotifierWatcher"_s));

        QVERIFY2(QTest::qWaitFor([&] { return !watcher.registered.isEmpty(); }, 20000),
                 "Inkfence never registered a status item with the watcher");
        QCOMPARE(watcher.registered.size(), 1);
        const QDBusReply<uint> pid = bus->servicePid(watcher.registeredBy.first());
        QVERIFY(pid.isValid());
        QCOMPARE(qint64(pid.value()), app.processId());
        // The item it named is there, and is Inkfence's.
        QCOMPARE(bus->servicePid(watcher.registered.first()).value(), pid.value());

        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestTrayArrival)
#include "tst_trayarrival.moc"
