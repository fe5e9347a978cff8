/*
 * Runs the colour-scheme source against a fake settings portal on a D-Bus daemon started for the
 * test, so the desktop's own setting plays no part. initTestCase starts the daemon, points
 * DBUS_SESSION_BUS_ADDRESS at it and registers FakePortal on a connection of its own;
 * PortalColorScheme, created later, reads the value and hears changes over that bus. A data-driven
 * test checks the conversion of portal values directly, with no bus traffic.
 */
#include "platform/linux/gui/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
Q_DECLARE_METATYPE(ColorSchemePreference)

namespace {

const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;

// Answers like xdg-desktop-portal's Settings interface: Read wraps the value
// in one variant more than SettingChanged does. Variants are only made when
// they are sent, so nothing here makes D-Bus variants known to the process
// before the code under test needs them, as in the application.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    // What Read answers. Set it before creating a PortalColorScheme, since assigning it sends no
    // signal; change() in turn leaves it alone.
    uint scheme = 0;

    void change(const QString &key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, u"SettingChanged"_s);
        signal << u"org.freedesktop.appearance"_s << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        m_bus.send(signal);
    }

public Q_SLOTS:
    void Read(const QString &, const QString &, const QDBusMessage &call)
    {
        // With scheme at 1 the reply carries variant(variant(1u)): inner is one wrapping, the
        // reply's argument the other. change() sends variant(1u).
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        m_bus.send(call.createReply(QVariant::fromValue(QDBusVariant(inner))));
    }

private:
    QDBusConnection &m_bus;
};

} // namespace

// The desktop's colour-scheme preference through a private session bus.
class TestPortalColorScheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
            QSKIP("needs dbus-daemon");
        // --nofork keeps the daemon as this QProcess's own child, so terminate() reaches it later;
        // --print-address=1 puts the bus address on standard output, where readLine picks it up.
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_daemon.waitForReadyRead(10000));
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Has to happen before the code under test first asks for the session bus, as Qt shares
        // one such connection per process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        m_portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), u"portal"_s));
        QVERIFY(m_portalBus->isConnected());
        m_portal = std::make_unique<FakePortal>(*m_portalBus);
        // The object is registered before the service name is claimed, so a caller that finds the
        // name finds Read too.
        QVERIFY(m_portalBus->registerObject(kPath, m_portal.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(m_portalBus->registerService(u"org.freedesktop.portal.Desktop"_s));
    }
    void cleanupTestCase()
    {
        // The portal goes first because it holds a reference to the connection object, and the
        // daemon last, once its client has disconnected.
        m_portal.reset();
        m_portalBus.reset();
        QDBusConnection::disconnectFromBus(u"portal"_s);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    // Runs before anything else here makes D-Bus variants.
    void readsThenFollowsChanges()
    {
        m_portal->scheme = 1;
        PortalColorScheme source;
        QSignalSpy changed(&source, &ColorSchemeSource::preferenceChanged);
        QVERIFY(changed.wait(10000));
        QCOMPARE(source.preference(), ColorSchemePreference::Dark);

        m_portal->change(u"color-scheme"_s, 2);
        QVERIFY(changed.wait(10000));
        QCOMPARE(source.preference(), ColorSchemePreference::Light);

        // Sent first, so it arrives first. Taken for the scheme, its 1 would announce Dark, and
        // the count of 3 or the final None would not hold.
        m_portal->change(u"accent-color"_s, 1); // another setting: ignored
        m_portal->change(u"color-scheme"_s, 0);
        QVERIFY(changed.wait(10000));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(source.preference(), ColorSchemePreference::None);
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<ColorSchemePreference>("preference");
        QTest::newRow("1 is dark") << QVariant(1u) << ColorSchemePreference::Dark;
        QTest::newRow("2 is light, wrapped twice")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(2u)))))
            << ColorSchemePreference::Light;
        QTest::newRow("0 is no preference") << QVariant(0u) << ColorSchemePreference::None;
        QTest::newRow("unknown number") << QVariant(7u) << ColorSchemePreference::None;
        QTest::newRow("nothing") << QVariant() << ColorSchemePreference::None;
    }
    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(ColorSchemePreference, preference);
        QCOMPARE(PortalColorScheme::fromPortalValue(value), preference);
    }

private:
    QProcess m_daemon;
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<QDBusConnection> m_portalBus;
};

QTEST_MAIN(TestPortalColorScheme)
#include "tst_portalcolorscheme.moc"
