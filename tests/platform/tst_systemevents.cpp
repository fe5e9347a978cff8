#include "platform/DeviceName.h"
#include "platform/linux/LinuxSystemEvents.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString zoneInfo = u"/usr/share/zoneinfo/"_s;
const QString timedateName = u"org.freedesktop.timedate1"_s;
const QString timedatePath = u"/org/freedesktop/timedate1"_s;
const QString fenceInterface = u"com.quillstreak.inkfence.Test"_s;

enum class ZoneChange {
    LinkRenamedIn,      // a new link beside the old, renamed over it, as timedated does
    CopyRenamedIn,      // the same with a copy of the zone's file
    CopyWrittenInPlace, // the old copy truncated and written again
    OtherFileReplaced,  // some other file of the folder written and renamed in
};

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool copyZone(const QString &zone, const QString &path)
{
    QFile file(zoneInfo + zone);
    return file.open(QIODevice::ReadOnly) && writeFile(path, file.readAll()) && QFileInfo(path).size() > 0;
}

bool change(ZoneChange how, const QString &localtime, const QString &zone)
{
    const QString fresh = localtime + u".#new"_s;
    switch (how) {
    case ZoneChange::LinkRenamedIn:
        return QFile::link(zoneInfo + zone, fresh) && renameOver(fresh, localtime);
    case ZoneChange::CopyRenamedIn:
        return copyZone(zone, fresh) && renameOver(fresh, localtime);
    case ZoneChange::CopyWrittenInPlace:
        return copyZone(zone, localtime);
    case ZoneChange::OtherFileReplaced: {
        const QString other = QFileInfo(localtime).dir().filePath(u"adjtime"_s);
        return writeFile(other + u".new"_s, "0.0 0 0.0\n0\nUTC\n") && renameOver(other + u".new"_s, other);
    }
    }
    return false;
}

// Stands in for systemd-timedated, which cannot run here: it owns timedated's
// name and object, and the test sends the signals timedated would.
class TimedateStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")
    Q_PROPERTY(QString Timezone MEMBER m_timezone)
    Q_PROPERTY(bool NTP MEMBER m_ntp)
public:
    QString m_timezone = u"Etc/UTC"_s;
    bool m_ntp = true;
};

// Counts the fence signals it hears. Deliveries from one sender keep their
// order, so once the fence is heard, whatever was sent before it has been
// delivered to every receiver.
class FenceProbe : public QObject {
    Q_OBJECT
public:
    int heard = 0;
public Q_SLOTS:
    void hear() { ++heard; }
};

QDBusMessage propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(timedatePath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    signal << interface << changed << invalidated;
    return signal;
}

} // namespace

class TestSystemEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every LinuxSystemEvents here talks to this bus, never the machine's.
        m_systemBus = std::make_unique<PrivateBus>();
        QVERIFY2(m_systemBus->isReady(), qPrintable(m_systemBus->errorString()));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->address().toUtf8());
        QVERIFY(QDBusConnection::systemBus().isConnected());
    }

    void settingTheClockIsReported()
    {
        LinuxSystemEvents events;
        QSignalSpy changed(&events, &SystemEvents::clockChanged);
        // Setting the wall clock to what it already reads is still a clock
        // set, and leaves the machine's time alone.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("setting the clock needs CAP_SYS_TIME");
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        // The watch is re-armed: a second change is seen too.
        clock_gettime(CLOCK_REALTIME, &now);
        QCOMPARE(clock_settime(CLOCK_REALTIME, &now), 0);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
    }

    void zoneFileChanges_data()
    {
        QTest::addColumn<bool>("startAsCopy");
        QTest::addColumn<ZoneChange>("how");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("reports");
        QTest::newRow("link to another zone") << false << ZoneChange::LinkRenamedIn << u"Asia/Tokyo"_s << 1;
        QTest::newRow("link to the same zone") << false << ZoneChange::LinkRenamedIn << u"Etc/UTC"_s << 0;
        QTest::newRow("copy of another zone") << true << ZoneChange::CopyRenamedIn << u"America/New_York"_s << 1;
        QTest::newRow("copy rewritten in place") << true << ZoneChange::CopyWrittenInPlace << u"Asia/Kolkata"_s << 1;
        QTest::newRow("copy of the same zone") << true << ZoneChange::CopyRenamedIn << u"Etc/UTC"_s << 0;
        QTest::newRow("another file of the folder") << false << ZoneChange::OtherFileReplaced << QString() << 0;
    }
    void zoneFileChanges()
    {
        QFETCH(bool, startAsCopy);
        QFETCH(ZoneChange, how);
        QFETCH(QString, zone);
        QFETCH(int, reports);
        QTemporaryDir etc;
        const QString localtime = etc.filePath(u"localtime"_s);
        QVERIFY(startAsCopy ? copyZone(u"Etc/UTC"_s, localtime)
                            : QFile::link(zoneInfo + u"Etc/UTC"_s, localtime));

        LinuxSystemEvents events(localtime);
        QSignalSpy changed(&events, &SystemEvents::clockChanged);
        // A watcher of the test's own, set up after the one under test: once
        // it has seen the fence file appear, the folder's earlier changes have
        // reached the events too (the event loop serves ready watches in the
        // order they were set up).
        QFileSystemWatcher probe({etc.path()});
        QSignalSpy fenceSeen(&probe, &QFileSystemWatcher::directoryChanged);

        QVERIFY(change(how, localtime, zone));
        QVERIFY(writeFile(etc.filePath(u"fence"_s), {}));
        QTRY_VERIFY_WITH_TIMEOUT(!fenceSeen.isEmpty(), 5000);
        QCOMPARE(changed.count(), reports);
    }

    void timedatedZoneChanges_data()
    {
        QTest::addColumn<bool>("fromTimedated");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QVariantMap>("changedProperties");
        QTest::addColumn<QStringList>("invalidated");
        QTest::addColumn<int>("reports");
        QTest::newRow("zone set") << true << timedateName << QVariantMap{{u"Timezone"_s, u"Asia/Tokyo"_s}}
                                  << QStringList() << 1;
        QTest::newRow("zone and NTP set")
            << true << timedateName << QVariantMap{{u"NTP"_s, false}, {u"Timezone"_s, u"Europe/Berlin"_s}}
            << QStringList() << 1;
        QTest::newRow("zone invalidated") << true << timedateName << QVariantMap() << QStringList{u"Timezone"_s} << 1;
        QTest::newRow("NTP only") << true << timedateName << QVariantMap{{u"NTP"_s, false}} << QStringList() << 0;
        QTest::newRow("another interface") << true << u"org.freedesktop.locale1"_s
                                           << QVariantMap{{u"Timezone"_s, u"Asia/Tokyo"_s}} << QStringList() << 0;
        QTest::newRow("not from timedated") << false << timedateName
                                            << QVariantMap{{u"Timezone"_s, u"Asia/Tokyo"_s}} << QStringList() << 0;
    }
    void timedatedZoneChanges()
    {
        QFETCH(bool, fromTimedated);
        QFETCH(QString, interface);
        QFETCH(QVariantMap, changedProperties);
        QFETCH(QStringList, invalidated);
        QFETCH(int, reports);

        // As on a real system, timedated is not running yet when the events
        // start watching: it is started on demand, when asked to set the zone.
        LinuxSystemEvents events;
        QSignalSpy changed(&events, &SystemEvents::clockChanged);
        FenceProbe probe;
        QDBusConnection system = QDBusConnection::systemBus();
        QVERIFY(system.connect(QString(), timedatePath, fenceInterface, u"Fence"_s, &probe, SLOT(hear())));

        const auto disconnect = qScopeGuard([] {
            QDBusConnection::disconnectFromBus(u"timedated"_s);
            QDBusConnection::disconnectFromBus(u"other"_s);
        });
        QDBusConnection timedated = QDBusConnection::connectToBus(m_systemBus->address(), u"timedated"_s);
        TimedateStandIn standIn;
        QVERIFY(timedated.registerObject(timedatePath, &standIn, QDBusConnection::ExportAllProperties));
        QVERIFY(timedated.registerService(timedateName));
        QDBusConnection sender
            = fromTimedated ? timedated : QDBusConnection::connectToBus(m_systemBus->address(), u"other"_s);
        QVERIFY(sender.isConnected());
        // A round trip on our own connection: the bus has every match rule above.
        QVERIFY(system.interface()->isServiceRegistered(timedateName));

        QVERIFY(sender.send(propertiesChanged(interface, changedProperties, invalidated)));
        QVERIFY(sender.send(QDBusMessage::createSignal(timedatePath, fenceInterface, u"Fence"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(probe.heard, 1, 5000);
        QCOMPARE(changed.count(), reports);
    }

    void deviceName_data()
    {
        QTest::addColumn<QByteArray>("machineInfo"); // empty: no file
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pretty name") << "PRETTY_HOSTNAME=\"Zo\xc3\xab's Laptop\"\nICON_NAME=computer\n"_ba << u"zoe-x1"_s
                                     << u"Zo\u00eb's Laptop"_s;
        QTest::newRow("unquoted, escaped") << "PRETTY_HOSTNAME=Desk\\ 2\n"_ba << u"h"_s << u"Desk 2"_s;
        QTest::newRow("empty pretty name") << "PRETTY_HOSTNAME=\"\"\n"_ba << u"zoe-x1"_s << u"zoe-x1"_s;
        QTest::newRow("no file") << QByteArray() << u"zoe-x1"_s << u"zoe-x1"_s;
        QTest::newRow("nothing at all") << QByteArray() << u" "_s << u"Mac"_s;
    }
    void deviceName()
    {
        QFETCH(QByteArray, machineInfo);
        QFETCH(QString, hostName);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"machine-info"_s);
        if (!machineInfo.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(machineInfo);
        }
        QCOMPARE(::deviceName(path, hostName), expected);
    }

private:
    std::unique_ptr<PrivateBus> m_systemBus;
};

QTEST_GUILESS_MAIN(TestSystemEvents)
#include "tst_systemevents.moc"
