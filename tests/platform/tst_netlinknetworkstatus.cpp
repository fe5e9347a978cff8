#include "platform/linux/NetlinkNetworkStatus.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 5000;

// `ip` with the words of one command line; its output, or nothing if it failed.
std::optional<QString> ip(const QString &commandLine)
{
    QProcess process;
    process.start(u"ip"_s, commandLine.split(u' ', Qt::SkipEmptyParts));
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What `ip` says: is there a unicast default route in the main table whose
// link has carrier, IPv4 or IPv6?
std::optional<bool> ipSeesUsableDefaultRoute()
{
    bool found = false;
    for (const char *family : {"-4", "-6"}) {
        const std::optional<QString> routes = ip(QLatin1String(family) + u" route show default table main type unicast"_s);
        if (!routes)
            return std::nullopt;
        for (const QString &line : routes->split(u'\n', Qt::SkipEmptyParts))
            found = found || !(line.contains(u" linkdown"_s) || line.contains(u" dead"_s));
    }
    return found;
}

// A veth pair, both ends up: v0 has carrier while v1 is up. v1 has no IPv6,
// so taking it down sends link notices only, no route notice at all.
bool addVethPair()
{
    if (!ip(u"link add v0 type veth peer name v1"_s))
        return false;
    QFile noIpv6(u"/proc/sys/net/ipv6/conf/v1/disable_ipv6"_s);
    if (!noIpv6.open(QIODevice::WriteOnly) || noIpv6.write("1") != 1)
        return false;
    noIpv6.close();
    return ip(u"link set v1 up"_s) && ip(u"link set v0 up"_s);
}

} // namespace

class TestNetlinkNetworkStatus : public QObject {
    Q_OBJECT

    int m_home = -1; // the namespace this thread started in

    // This thread, the monitors it starts and the `ip` commands it runs move
    // into a new network namespace holding only lo, which is brought up.
    int enterFreshNamespace()
    {
        if (::unshare(CLONE_NEWNET) != 0)
            return errno;
        return ip(u"link set lo up"_s) ? 0 : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        QVERIFY(m_home >= 0);
        QVERIFY2(ip(u"-V"_s), "needs ip from iproute2");
    }

    void cleanup() { QCOMPARE(::setns(m_home, CLONE_NEWNET), 0); }

    void cleanupTestCase() { ::close(m_home); }

    void agreesWithThisMachine()
    {
        const std::optional<bool> expected = ipSeesUsableDefaultRoute();
        QVERIFY(expected);
        NetlinkNetworkStatus status;
        QTRY_COMPARE_WITH_TIMEOUT(status.isOnline(), *expected, kTimeoutMs);
    }

    void readsTheRoutingTable_data()
    {
        QTest::addColumn<bool>("vethPair");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<bool>("online");
        QTest::newRow("nothing but lo") << false << QStringList{} << false;
        QTest::newRow("IPv4 default") << false << QStringList{u"route add default dev lo"_s} << true;
        QTest::newRow("IPv6 default") << false << QStringList{u"-6 route add default dev lo"_s} << true;
        QTest::newRow("IPv4 default via a gateway")
            << true << QStringList{u"addr add 192.0.2.2/24 dev v0"_s, u"route add default via 192.0.2.1"_s} << true;
        QTest::newRow("only a subnet route") << false << QStringList{u"route add 198.51.100.0/24 dev lo"_s} << false;
        QTest::newRow("default in another table")
            << false << QStringList{u"route add default dev lo table 100"_s} << false;
        QTest::newRow("unreachable default") << false << QStringList{u"route add unreachable default"_s} << false;
        QTest::newRow("IPv6 blackhole default") << false << QStringList{u"-6 route add blackhole default"_s} << false;
        QTest::newRow("default on a link without carrier")
            << true << QStringList{u"route add default dev v0"_s, u"link set v1 down"_s} << false;
    }

    void readsTheRoutingTable()
    {
        QFETCH(bool, vethPair);
        QFETCH(QStringList, setup);
        QFETCH(bool, online);
        const int error = enterFreshNamespace();
        if (error == EPERM)
            QSKIP("Creating a network namespace needs root or CAP_SYS_ADMIN.");
        QCOMPARE(error, 0);
        if (vethPair)
            QVERIFY(addVethPair());

        // The flag starts out true, so only seeing it change proves the
        // monitor has looked: an online table is set up after the first look.
        if (online) {
            NetlinkNetworkStatus status;
            QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);
            for (const QString &command : setup)
                QVERIFY2(ip(command), qPrintable(command));
            QTRY_VERIFY_WITH_TIMEOUT(status.isOnline(), kTimeoutMs);
        } else {
            for (const QString &command : setup)
                QVERIFY2(ip(command), qPrintable(command));
            NetlinkNetworkStatus status;
            QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);
        }
    }

    void followsChangesAsTheyHappen()
    {
        const int error = enterFreshNamespace();
        if (error == EPERM)
            QSKIP("Creating a network namespace needs root or CAP_SYS_ADMIN.");
        QCOMPARE(error, 0);
        QVERIFY(addVethPair());

        NetlinkNetworkStatus status;
        QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);
        QVERIFY(ip(u"route add default dev lo"_s));
        QTRY_VERIFY_WITH_TIMEOUT(status.isOnline(), kTimeoutMs);
        QVERIFY(ip(u"route del default"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);

        QVERIFY(ip(u"-6 route add default dev v0"_s));
        QTRY_VERIFY_WITH_TIMEOUT(status.isOnline(), kTimeoutMs);
        // Carrier on v0 follows v1; route notices need not come with it, only
        // link notices do.
        QVERIFY(ip(u"link set v1 down"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);
        QVERIFY(ip(u"link set v1 up"_s));
        QTRY_VERIFY_WITH_TIMEOUT(status.isOnline(), kTimeoutMs);
    }

    // Destroyed while starting, mid-dump or waiting for notices: the test's
    // timeout catches a destructor that hangs.
    void stopsWheneverItIsDestroyed()
    {
        const int error = enterFreshNamespace();
        if (error == EPERM)
            QSKIP("Creating a network namespace needs root or CAP_SYS_ADMIN.");
        QCOMPARE(error, 0);
        for (int i = 0; i < 100; ++i) {
            NetlinkNetworkStatus status;
            if (i % 2 == 1)
                QTRY_VERIFY_WITH_TIMEOUT(!status.isOnline(), kTimeoutMs);
        }
    }
};

QTEST_GUILESS_MAIN(TestNetlinkNetworkStatus)
#include "tst_netlinknetworkstatus.moc"
