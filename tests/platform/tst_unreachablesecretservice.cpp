#include "platform/linux/SecretServiceTokenStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Without a Secret Service every call fails at once, and none of them may
// start a bus of its own or fall back to a file.
class TestUnreachableSecretService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    SecretServiceTokenStore m_store;
    const FocusServer m_server = FocusServer::production();

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void verifyEveryCallFails()
    {
        QCOMPARE(m_store.save(u"qs_live_4f8a9c2e71"_s, m_server), false);
        QCOMPARE(m_store.read(m_server), std::nullopt);
        m_store.remove(m_server);
        QVERIFY2(!QFile::exists(path(u"launched"_s)), "a session bus was autolaunched");
        QVERIFY2(QDir(path(u"data"_s)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 "something was written to a file");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(u"runtime"_s)) && QDir().mkpath(path(u"data"_s)) && QDir().mkpath(path(u"bin"_s)));
        // GLib reads these once: an empty runtime folder has no bus socket.
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(u"runtime"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(u"data"_s)));
        // GDBus autolaunches a bus by running dbus-launch from PATH; this one
        // only leaves a mark.
        QFile launcher(path(u"bin/dbus-launch"_s));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\ntouch '" + QFile::encodeName(path(u"launched"_s)) + "'\nexit 1\n");
        launcher.close();
        QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(path(u"bin"_s)) + ':' + qgetenv("PATH"));
    }

    void init()
    {
        QFile::remove(path(u"launched"_s));
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "SECRET_BACKEND", "SECRET_FILE_TEST_PATH",
                                 "SECRET_FILE_TEST_PASSWORD"})
            qunsetenv(name);
    }

    void withoutABus_data()
    {
        // "NAME=value" sets, "@" stands for the scratch folder.
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("address of a missing socket") << QStringList{u"DBUS_SESSION_BUS_ADDRESS=unix:path=@/bus"_s};
        QTest::newRow("empty address") << QStringList{u"DBUS_SESSION_BUS_ADDRESS="_s};
        QTest::newRow("no address, no bus socket, an X display")
            << QStringList{u"DISPLAY=:0"_s};
        QTest::newRow("autolaunch address, an X display")
            << QStringList{u"DBUS_SESSION_BUS_ADDRESS=autolaunch:"_s, u"DISPLAY=:0"_s};
        // libsecret's password calls would store in a file of its own here.
        QTest::newRow("libsecret told to use its file keyring")
            << QStringList{u"DBUS_SESSION_BUS_ADDRESS=unix:path=@/bus"_s, u"SECRET_BACKEND=file"_s,
                           u"SECRET_FILE_TEST_PATH=@/data/keyring"_s, u"SECRET_FILE_TEST_PASSWORD=inkfence"_s};
    }

    void withoutABus()
    {
        QFETCH(QStringList, environment);
        for (const QString &setting : environment) {
            const qsizetype equals = setting.indexOf(u'=');
            QString value = setting.mid(equals + 1);
            qputenv(setting.left(equals).toLatin1(), QFile::encodeName(value.replace(u'@', m_dir.path())));
        }
        verifyEveryCallFails();
    }

    // A session bus that nobody serves the Secret Service on, and that cannot
    // start one: the usual desktop without a keyring. Runs last, because GDBus
    // and libsecret keep hold of a bus they have reached.
    void onABusWithoutSecretService()
    {
        const QString config = path(u"bus.conf"_s);
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // No service folders: nothing can be started on this bus.
        file.write("<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:dir=" + QFile::encodeName(m_dir.path()) + "</listen>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n");
        file.close();

        QProcess bus;
        bus.start(u"dbus-daemon"_s, {u"--nofork"_s, u"--print-address"_s, u"--config-file"_s, config});
        QVERIFY2(bus.waitForStarted(), "dbus-daemon is missing");
        QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 10000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());

        verifyEveryCallFails();

        bus.terminate();
        QVERIFY(bus.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestUnreachableSecretService)
#include "tst_unreachablesecretservice.moc"
