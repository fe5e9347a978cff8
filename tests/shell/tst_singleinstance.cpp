#include "platform/linux/desktop/SingleInstance.h"
#include "platform/linux/updates/LinuxInstallation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A later start with addresses hands them over; one without any asks
    // the running Inkfence to show itself, and only that.
    void laterProcessesHandOverWhatTheyWereStartedWith_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("a sign-in callback and the settings link")
            << QStringList{u"quillstreak-focus-dev://auth?token=abc"_s, u"quillstreak-focus://settings"_s};
        QTest::newRow("no address") << QStringList{};
    }
    void laterProcessesHandOverWhatTheyWereStartedWith()
    {
        QFETCH(QStringList, urls);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"app/com.quillstreak.inkfence"_s);
        SingleInstance first(folder);
        QCOMPARE(first.claim(), AppInstance::Claim::Primary);
        QVERIFY(first.listen());
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);

        SingleInstance second(folder);
        QCOMPARE(second.claim(), AppInstance::Claim::AnotherRuns);

        QSignalSpy received(&first, &SingleInstance::urlsReceived);
        QSignalSpy activated(&first, &SingleInstance::activated);
        bool forwarded = false;
        // The hand-over blocks, as it does in its own process; the first
        // instance answers on this thread's event loop.
        std::thread sender([&] { forwarded = second.forward(urls); });
        QTRY_COMPARE_WITH_TIMEOUT(received.count() + activated.count(), 1, 10000);
        sender.join();
        QVERIFY(forwarded);
        QCOMPARE(activated.count(), urls.isEmpty() ? 1 : 0);
        if (!urls.isEmpty())
            QCOMPARE(received.first().first().toStringList(), urls);
    }

    void nobodyToHandOverTo()
    {
        QTemporaryDir dir;
        SingleInstance lone(dir.filePath(u"x"_s));
        QVERIFY(!lone.forward({u"a"_s}, 500));
    }

    void lockOfAProcessThatIsGoneIsStale()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"app"_s);
        QDir().mkpath(folder);
        QFile lock(folder + u"/instance.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, application name and host name, one per line, as QLockFile lays them out.
        // The host must be this machine, because a process id says nothing about another one.
        lock.write("999999\ninkfence\n" + QHostInfo::localHostName().toUtf8() + "\n");
        lock.close();
        SingleInstance instance(folder);
        QCOMPARE(instance.claim(), AppInstance::Claim::Primary);
    }

    // Only a live Inkfence holding the lock means "hand over and leave";
    // anything else that stops the claim is an error.
    void claimThatCannotBeDecidedFails_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands where the runtime folder's parts should be
        // A plain file named app makes it impossible to create the folder below it.
        QTest::newRow("a file where the folder goes") << u"app"_s;
        // Creating x turns instance.lock into a folder, and one that isn't empty, so it can't
        // simply be removed and replaced by a lock file.
        QTest::newRow("a folder where the lock goes") << u"app/com.quillstreak.inkfence/instance.lock/x"_s;
    }
    void claimThatCannotBeDecidedFails()
    {
        QFETCH(QString, blocker);
        QTemporaryDir runtime;
        const QString path = runtime.filePath(blocker);
        if (blocker.endsWith(u"/x"_s))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        SingleInstance instance(runtime.filePath(u"app/com.quillstreak.inkfence"_s));
        QCOMPARE(instance.claim(), AppInstance::Claim::Failed);
        QVERIFY(instance.errorString().contains(runtime.path()));

        // The program says so and fails, rather than leaving as if another
        // Inkfence ran.
        QProcess inkfence;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes the program look in the same blocked folder as the instance above.
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        inkfence.setProcessEnvironment(env);
        inkfence.start(QStringLiteral(INKFENCE_BINARY), {u"quillstreak-focus://settings"_s});
        QVERIFY(inkfence.waitForFinished(20000));
        QCOMPARE(inkfence.exitStatus(), QProcess::NormalExit);
        QCOMPARE(inkfence.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(inkfence.readAllStandardError()).trimmed();
        QVERIFY2(said.startsWith(u"inkfence: Inkfence can't "_s) && !said.contains(u'\n'), qPrintable(said));
    }

    // A folder update's program that started once and never came up is
    // undone by the next start that runs Inkfence. A start that only hands
    // over to the Inkfence running meanwhile (a second start from the menu,
    // a sign-in link from the browser) leaves the update alone: undoing it
    // would swap the install away from under the program that runs.
    void onlyAStartThatRunsInkfenceCountsForAFolderUpdate_data()
    {
        QTest::addColumn<bool>("anotherRuns");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("a second start") << true << QStringList{};
        QTest::newRow("a sign-in link handed over") << true << QStringList{u"quillstreak-focus://auth?token=abc"_s};
        QTest::newRow("the next start that runs Inkfence") << false << QStringList{};
    }
    void onlyAStartThatRunsInkfenceCountsForAFolderUpdate()
    {
        QFETCH(bool, anotherRuns);
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QTemporaryDir runtime;
        // The program as a folder update left it: the new install runs this
        // build; the one it replaced, kept beside it, prints its version.
        const QString folder = home.filePath(u"Applications/inkfence"_s);
        const QString program = folder + u"/bin/inkfence"_s;
        QVERIFY(QDir().mkpath(folder + u"/bin"_s));
        if (::link(INKFENCE_BINARY, QFile::encodeName(program).constData()) != 0)
            QVERIFY(QFile::copy(QStringLiteral(INKFENCE_BINARY), program));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(folder + u'/' + QLatin1StringView(Installation::folderMarker), "0.2.0\n"));
        const QString previous = LinuxInstallation::previousFolder(folder);
        QVERIFY(QDir().mkpath(previous + u"/bin"_s));
        QVERIFY(write(previous + u"/bin/inkfence"_s, "#!/bin/sh\necho \"Inkfence 0.1.0\"\n"));
        QVERIFY(QFile::setPermissions(previous + u"/bin/inkfence"_s,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(write(previous + u'/' + QLatin1StringView(Installation::folderMarker), "0.1.0\n"));
        const QString note = previous + u'/' + QLatin1StringView(LinuxInstallation::pendingNote);
        QVERIFY(write(note, "started\n"));
        QCOMPARE(LinuxInstallation::folderInstall(program), std::optional(folder));

        SingleInstance running(runtime.filePath(u"app/com.quillstreak.inkfence"_s));
        if (anotherRuns) {
            QCOMPARE(running.claim(), AppInstance::Claim::Primary);
            QVERIFY(running.listen());
        }
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        QSignalSpy activated(&running, &SingleInstance::activated);

        QProcess inkfence;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // No user manager to hand over to, and not the unit's process.
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + runtime.filePath(u"no-bus"_s));
        env.remove(u"INKFENCE_UNIT"_s);
        env.remove(u"INVOCATION_ID"_s);
        inkfence.setProcessEnvironment(env);
        inkfence.start(program, args);
        // The running Inkfence answers a hand-over from this event loop.
        QTRY_COMPARE_WITH_TIMEOUT(inkfence.state(), QProcess::NotRunning, 20000);
        QCOMPARE(inkfence.exitStatus(), QProcess::NormalExit);
        QCOMPARE(inkfence.exitCode(), 0);
        const QString printed = QString::fromUtf8(inkfence.readAllStandardOutput()).trimmed();
        if (anotherRuns) {
            QCOMPARE(printed, QString());
            QCOMPARE(received.count() + activated.count(), 1);
            // Still the update and its kept install, its note as it was:
            // only a start of its own counts for it.
            QCOMPARE(LinuxInstallation::folderInstall(program), std::optional(folder));
            QVERIFY(QFileInfo(program).size() > 4096);
            QFile kept(note);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), "started\n"_ba);
        } else {
            // Undone: the install it replaced runs in its place.
            QCOMPARE(printed, u"Inkfence 0.1.0"_s);
            QVERIFY(!QFileInfo::exists(previous));
        }
    }

    void anotherUserCannotConnect()
    {
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        QTemporaryDir dir;
        // QTemporaryDir is private to its owner. Opening it up means the refusal has to come from
        // what the instance itself created.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        SingleInstance first(dir.filePath(u"app"_s));
        QCOMPARE(first.claim(), AppInstance::Claim::Primary);
        QVERIFY(first.listen());
        const QByteArray path = QFile::encodeName(first.socketPath());
        const pid_t child = fork();
        if (child == 0) {
            // The group goes first, since after setuid the process may no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
            // Success is turned round: 0 means the connection was refused, 1 that it got in. _exit
            // keeps the child from running the test program's own cleanup.
            _exit(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
