#include "platform/DeviceName.h"
#include "platform/linux/LinuxSystemEvents.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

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
