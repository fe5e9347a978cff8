#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/ProcWorkspace.h"
#include "platform/linux/workspace/ProcessTable.h"

#include "ProcFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr uint me = 1000;

ProcFixture::Process proc(qint64 pid, qint64 ppid, const QByteArray &exe, quint64 start = 1000)
{
    ProcFixture::Process p;
    p.pid = pid;
    p.ppid = ppid;
    p.uid = me;
    p.exe = exe;
    p.comm = exe.mid(exe.lastIndexOf('/') + 1).left(15);
    p.argv = {exe};
    p.startTime = start;
    return p;
}

QList<std::pair<qint64, QString>> summary(const QList<TrackedProcess> &processes)
{
    QList<std::pair<qint64, QString>> out;
    for (const TrackedProcess &p : processes)
        out.append({p.pid, p.id});
    return out;
}

using Summary = QList<std::pair<qint64, QString>>;

} // namespace

// The table over a fake /proc: which processes are instances, and which
// count as launched when.
class TestProcessTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_proc = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<ProcFixture>(m_proc->path());
        const QByteArray head = "[Desktop Entry]\nType=Application\n";
        QVERIFY(writeDesktopEntry(m_data->path(), u"chromium.desktop"_s,
                                  head + "Name=Chromium\nExec=/usr/bin/chromium %U\n"));
        QVERIFY(writeDesktopEntry(m_data->path(), u"org.gnome.Terminal.desktop"_s,
                                  head + "Name=Terminal\nExec=gnome-terminal\n"));
        QVERIFY(writeDesktopEntry(m_data->path(), u"firefox.desktop"_s, head + "Name=Firefox\nExec=firefox %u\n"));
        m_index = DesktopEntryIndex::scan({m_data->path()});

        // The session: systemd, a shell, a terminal with a shell that ran
        // Firefox, and Chromium with its helpers.
        QVERIFY(m_fixture->add(proc(1, 0, "/usr/lib/systemd/systemd")));
        QVERIFY(m_fixture->add(proc(10, 1, "/usr/bin/bash")));
        auto terminal = proc(20, 1, "/usr/libexec/gnome-terminal-server");
        terminal.cgroup = "0::/app.slice/app-gnome-org.gnome.Terminal-20.scope\n";
        QVERIFY(m_fixture->add(terminal));
        QVERIFY(m_fixture->add(proc(21, 20, "/usr/bin/bash")));
        QVERIFY(m_fixture->add(proc(22, 21, "/usr/lib/firefox/firefox")));
        QVERIFY(m_fixture->add(proc(30, 1, "/usr/lib/chromium/chromium")));
        QVERIFY(m_fixture->add(proc(31, 30, "/usr/lib/chromium/chromium")));
        QVERIFY(m_fixture->add(proc(32, 31, "/usr/lib/chromium/chrome_crashpad_handler")));
        auto someoneElse = proc(40, 1, "/usr/lib/chromium/chromium");
        someoneElse.uid = 1001;
        QVERIFY(m_fixture->add(someoneElse));
        auto kthread = proc(2, 0, {});
        kthread.uid = me; // as when Inkfence runs as root
        kthread.comm = "kthreadd";
        kthread.kernelThread = true;
        QVERIFY(m_fixture->add(kthread));
        QVERIFY(m_fixture->setLastPid(40));
    }

    void instancesAreTopMostProcessesOfTheirId()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        // Firefox from the terminal's shell is its own app; Chromium's
        // helpers are part of it; the other user's Chromium is not there.
        QCOMPARE(summary(table.instances()),
                 (Summary{{20, u"org.gnome.Terminal"_s}, {22, u"org.mozilla.firefox"_s}, {30, u"org.chromium.Chromium"_s}}));
    }

    void anEndedLeadHandsOver()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        // The browser process ends; its child goes to systemd and leads now.
        QVERIFY(m_fixture->remove(30));
        QVERIFY(m_fixture->add(proc(31, 1, "/usr/lib/chromium/chromium")));
        QCOMPARE(summary(table.instances()), (Summary{{20, u"org.gnome.Terminal"_s}, {22, u"org.mozilla.firefox"_s},
                                                      {31, u"org.chromium.Chromium"_s}}));
    }

    void instanceOfAProcess_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<qint64>("lead");
        QTest::addColumn<QString>("id");
        QTest::newRow("a lead") << qint64(30) << qint64(30) << u"org.chromium.Chromium"_s;
        QTest::newRow("a child of the same id") << qint64(31) << qint64(30) << u"org.chromium.Chromium"_s;
        QTest::newRow("a helper without an id") << qint64(32) << qint64(30) << u"org.chromium.Chromium"_s;
        QTest::newRow("an app under another app") << qint64(22) << qint64(22) << u"org.mozilla.firefox"_s;
        QTest::newRow("nothing above has an id") << qint64(10) << qint64(10) << QString();
        QTest::newRow("someone else's") << qint64(40) << qint64(-1) << QString();
        QTest::newRow("a kernel thread") << qint64(2) << qint64(-1) << QString();
        QTest::newRow("no such process") << qint64(99) << qint64(-1) << QString();
    }
    void instanceOfAProcess()
    {
        QFETCH(qint64, pid);
        QFETCH(qint64, lead);
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        const auto instance = table.instanceOf(pid, m_index, 0);
        QCOMPARE(instance ? instance->pid : -1, lead);
        if (instance)
            QTEST(instance->id, "id");
    }

    void launches()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        QVERIFY(table.poll(m_index, 250).isEmpty());

        // A new Chromium with a child of its own: one launch, the parent.
        QVERIFY(m_fixture->add(proc(50, 1, "/usr/lib/chromium/chromium", 2000)));
        QVERIFY(m_fixture->add(proc(51, 50, "/usr/lib/chromium/chromium", 2001)));
        QVERIFY(m_fixture->setLastPid(51));
        QCOMPARE(summary(table.poll(m_index, 500)), (Summary{{50, u"org.chromium.Chromium"_s}}));
        QVERIFY(table.poll(m_index, 750).isEmpty());

        // Another user's app is never announced.
        auto foreign = proc(52, 1, "/usr/lib/chromium/chromium", 2002);
        foreign.uid = 1001;
        QVERIFY(m_fixture->add(foreign));
        QVERIFY(m_fixture->setLastPid(52));
        QVERIFY(table.poll(m_index, 1000).isEmpty());
    }

    void aYoungProcessIsLookedAtAgain()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        // Forked by a shell, not yet exec'd.
        QVERIFY(m_fixture->add(proc(60, 10, "/usr/bin/bash", 3000)));
        QVERIFY(m_fixture->setLastPid(60));
        QVERIFY(table.poll(m_index, 1000).isEmpty());
        // Execs Firefox a moment later: still young, so looked at again.
        QVERIFY(m_fixture->add(proc(60, 10, "/usr/lib/firefox/firefox", 3000)));
        QCOMPARE(summary(table.poll(m_index, 2250)), (Summary{{60, u"org.mozilla.firefox"_s}}));
        QVERIFY(table.poll(m_index, 2500).isEmpty());

        // A process that execs only after its young time is not looked at.
        QVERIFY(m_fixture->add(proc(61, 10, "/usr/bin/bash", 3001)));
        QVERIFY(m_fixture->setLastPid(61));
        QVERIFY(table.poll(m_index, 5000).isEmpty());
        QVERIFY(m_fixture->add(proc(61, 10, "/usr/lib/firefox/firefox", 3001)));
        QVERIFY(table.poll(m_index, 5000 + ProcessTable::youngMs).isEmpty());
    }

    void aWrapperThatExecsKeepsItsId()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        auto wrapper = proc(70, 10, "/usr/bin/dash", 4000);
        wrapper.argv = {"/bin/sh", "/usr/bin/chromium"};
        wrapper.comm = "chromium";
        QVERIFY(m_fixture->add(wrapper));
        QVERIFY(m_fixture->setLastPid(70));
        QCOMPARE(summary(table.poll(m_index, 100)), (Summary{{70, u"org.chromium.Chromium"_s}}));
        // It execs a binary no entry names; it is still the same app, and
        // not announced twice.
        auto real = proc(70, 10, "/opt/elsewhere/chromium-bin", 4000);
        QVERIFY(m_fixture->add(real));
        QVERIFY(table.poll(m_index, 350).isEmpty());
        QCOMPARE(summary(table.instances()).last(), (std::pair<qint64, QString>{70, u"org.chromium.Chromium"_s}));
    }

    // No new process number handed out: the folder is not listed at all.
    void listsOnlyWhenANumberWasHandedOut()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        QVERIFY(m_fixture->add(proc(80, 1, "/usr/lib/chromium/chromium", 5000)));
        QVERIFY(table.poll(m_index, 250).isEmpty());
        QVERIFY(!table.lastPollListed());
        QVERIFY(m_fixture->setLastPid(80));
        QCOMPARE(summary(table.poll(m_index, 500)), (Summary{{80, u"org.chromium.Chromium"_s}}));
        QVERIFY(table.lastPollListed());
    }

    void aReusedNumberIsANewProcess()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        QVERIFY(m_fixture->add(proc(90, 1, "/usr/bin/bash", 6000)));
        QVERIFY(m_fixture->setLastPid(90));
        QVERIFY(table.poll(m_index, 100).isEmpty());
        // Between two looks the shell ended and its number went to Chromium.
        QVERIFY(m_fixture->add(proc(90, 1, "/usr/lib/chromium/chromium", 6100)));
        QVERIFY(m_fixture->setLastPid(90));
        const QList<TrackedProcess> launched = table.poll(m_index, 350);
        QCOMPARE(summary(launched), (Summary{{90, u"org.chromium.Chromium"_s}}));
        QCOMPARE(launched.first().startTime, quint64(6100));
    }

    void vanishingProcesses()
    {
        ProcessTable table(m_fixture->root(), me);
        table.prime(m_index, 0);
        // Gone before the listing; one without a status (unreadable); one
        // whose stat is garbage; a folder listed with nothing left in it, as
        // a process gone mid-read or another user's under hidepid=1 leaves.
        QVERIFY(m_fixture->add(proc(100, 1, "/usr/lib/chromium/chromium", 7000)));
        auto unreadable = proc(101, 1, "/usr/lib/chromium/chromium", 7001);
        unreadable.statOnly = true;
        QVERIFY(m_fixture->add(unreadable));
        QVERIFY(m_fixture->write(102, u"stat"_s, "102 (chromium"));
        QVERIFY(QDir().mkpath(m_fixture->root() + u"/103"_s));
        // Under hidepid=2 another user's process is not listed at all, and
        // a process of ours under it has a parent the table never saw.
        QVERIFY(m_fixture->add(proc(104, 4000, "/usr/lib/chromium/chromium", 7004)));
        QVERIFY(m_fixture->setLastPid(104));
        QVERIFY(m_fixture->remove(100));
        QCOMPARE(summary(table.poll(m_index, 100)), (Summary{{104, u"org.chromium.Chromium"_s}}));
        QCOMPARE(summary(table.instances()).size(), 4);
        for (const qint64 pid : {100, 101, 102, 103})
            QVERIFY2(!table.instanceOf(pid, m_index, 200), QByteArray::number(pid));
        QCOMPARE(table.instanceOf(104, m_index, 200)->pid, qint64(104));
        // The young are looked at again with their files gone.
        QVERIFY(m_fixture->remove(104));
        QVERIFY(QDir().mkpath(m_fixture->root() + u"/104"_s));
        QVERIFY(table.poll(m_index, 400).isEmpty());
        QCOMPARE(summary(table.instances()).size(), 3);
    }

    // The workspace itself over the same tree: names from the entries, ends
    // by start time, and never a signal to the real process of a fake number.
    void aWorkspaceOverTheTree()
    {
        ProcWorkspaceOptions options;
        options.procRoot = m_fixture->root();
        options.dataDirs = {m_data->path()};
        options.watchWindows = false;
        options.uid = me;
        options.selfPid = 10;
        ProcWorkspace workspace(options);
        const QList<RunningApp> running = workspace.runningApps();
        QCOMPARE(running.size(), 3);
        QCOMPARE(running[2], (RunningApp{u"org.chromium.Chromium"_s, u"Chromium"_s, 30, 1000}));

        const RunningApp chromium = running[2];
        QVERIFY(!workspace.hasEnded(chromium));
        QVERIFY(workspace.hasEnded(RunningApp{chromium.id, chromium.name, 30, 999}));
        QVERIFY(!workspace.forceTerminate(chromium));
        QVERIFY(!workspace.terminate(chromium));
        auto zombie = proc(30, 1, "/usr/lib/chromium/chromium");
        zombie.state = 'Z';
        QVERIFY(m_fixture->add(zombie));
        QVERIFY(workspace.hasEnded(chromium));
        QVERIFY(m_fixture->remove(30));
        QVERIFY(workspace.hasEnded(chromium));

        QCOMPARE(workspace.desktopApp(u"org.mozilla.firefox"_s)->name, u"Firefox"_s);
        QCOMPARE(workspace.installedApps().size(), 3);
    }

private:
    std::unique_ptr<QTemporaryDir> m_proc;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ProcFixture> m_fixture;
    DesktopEntryIndex m_index;
};

QTEST_GUILESS_MAIN(TestProcessTable)
#include "tst_processtable.moc"
