#include "platform/DeviceName.h"
#include "platform/linux/LinuxSystemEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QString zoneInfo = u"/usr/share/zoneinfo/"_s;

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

} // namespace

class TestSystemEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
};

QTEST_GUILESS_MAIN(TestSystemEvents)
#include "tst_systemevents.moc"
