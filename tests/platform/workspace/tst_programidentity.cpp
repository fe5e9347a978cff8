/*
 * Copies a fixture program under several names with real build-ids, writes desktop entries that
 * name the copies, and asks which app a made-up /proc process belongs to. initTestCase() builds
 * the shared state in a fixed order: program files first, then the entries, then the index scanned
 * from them, then the watched programs drawn from index, build-id cache and recorded data. The
 * resolve rows and lateExec() read that state, while processes are described by process() and
 * dressed with hints by inScope() and launchedAs(). The build-id reader and its cache are also
 * tested directly, on damaged bytes and on a file replaced at its path.
 */
#include "platform/linux/workspace/AppIdentity.h"
#include "platform/linux/workspace/BuildIdCache.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/ElfBuildId.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/ProcessTable.h"
#include "platform/linux/workspace/WatchedPrograms.h"

#include "FixtureApp.h"
#include "ProcFixture.h"
#include "ResolvedAlone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Lets a whole process description be a column of resolve_data() that resolve() fetches back.
Q_DECLARE_METATYPE(ProcFixture::Process)

namespace {

// The row with app-gnome-notes-4242.scope spells this number out, so change both together or that
// scope no longer carries the process's own pid.
constexpr qint64 pid = 4242;
const QString distraction = u"com.example.Distraction"_s;
const QString pyApp = u"org.example.PyApp"_s;
const QString chromium = u"org.chromium.Chromium"_s;
const QString gone = u"com.example.Gone"_s;

// A copy of the fixture app that is a program of its own: its build-id
// rewritten with random bytes.
bool ownProgram(const QString &path)
{
    // QFile::copy() does not overwrite, so this returns false when the path is taken; a caller
    // replacing a program has to remove the old file first.
    if (!QFile::copy(FixtureApp::program(), path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    // fromBytes() gives the id as hex text, while the file holds raw bytes, so it is decoded
    // before the search.
    const QByteArray id = QByteArray::fromHex(ElfBuildId::fromBytes(bytes));
    // Searching for an empty id would match at offset 0, and writing zero bytes there would count
    // as success. The -1 makes a fixture without a build-id fail instead.
    const qsizetype at = id.isEmpty() ? -1 : bytes.indexOf(id);
    QByteArray fresh(id.size(), Qt::Uninitialized);
    for (char &c : fresh)
        c = char(QRandomGenerator::global()->bounded(256));
    // readAll() left the position at the end, hence the seek. The new id is as long as the old
    // one, so nothing in the ELF file shifts and its headers stay valid.
    return at >= 0 && file.seek(at) && file.write(fresh) == fresh.size();
}

// Gives the id as hex, and an empty array both for a file that can't be opened and for one without
// an id; check for empty before taking two results as different.
QByteArray buildIdOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? ElfBuildId::fromBytes(file.readAll()) : QByteArray();
}

// The Exec value goes in as given, without quoting, so a caller can append arguments such as "
// --window X" or " %U" to the path.
QByteArray entry(const QString &name, const QString &exec)
{
    return "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8() + '\n';
}

// Without argv the process looks like a plain start of its executable. The name is cut to 15 bytes
// as the kernel does: a file called ld-linux-x86-64.so.2 becomes ld-linux-x86-64.
ProcFixture::Process process(const QString &exe, const QByteArrayList &argv = {})
{
    ProcFixture::Process p;
    p.pid = pid;
    p.ppid = 4000;
    p.exe = QFile::encodeName(exe);
    p.argv = argv.isEmpty() ? QByteArrayList{p.exe} : argv;
    p.comm = p.exe.mid(p.exe.lastIndexOf('/') + 1).left(15);
    return p;
}

// Works on a copy, so the same base process can be given different hints in one row after another.
ProcFixture::Process inScope(ProcFixture::Process p, const QByteArray &unit)
{
    p.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + '\n';
    return p;
}

// Sets both variables, with the process's own pid in the second. Children inherit the environment,
// and the pid is what tells the launched process from its descendants.
ProcFixture::Process launchedAs(ProcFixture::Process p, const QString &desktopFile)
{
    p.environment = {"GIO_LAUNCHED_DESKTOP_FILE=" + QFile::encodeName(desktopFile),
                     "GIO_LAUNCHED_DESKTOP_FILE_PID=" + QByteArray::number(p.pid)};
    return p;
}

} // namespace

// Which app a process is by what it runs: its executable's path or content
// against the programs of the watched apps, before any hint it carries.
class TestProgramIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests; a failed check here keeps them from running on half-built
    // fixtures.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"bin"_s) && QDir(m_dir.path()).mkpath(u"copies"_s));
        // Both scripts have the same content, so app.py and other.py can be told apart by path
        // alone.
        for (const QString &script : {u"app.py"_s, u"other.py"_s}) {
            QFile file(m_dir.filePath(script));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("import time\ntime.sleep(60)\n") > 0);
        }
        // Plain copies of the fixture would share one build-id and look like the same program, so
        // these five get an id each.
        for (const QString &name : {u"distraction"_s, u"notes-program"_s, u"helper"_s, u"browser"_s, u"gone"_s})
            QVERIFY2(ownProgram(bin(name)), qPrintable(name));
        // A failed read gives an empty id, which would also differ from the fixture's; this check
        // gives the next one its meaning.
        QVERIFY(!buildIdOf(bin(u"distraction"_s)).isEmpty());
        QVERIFY(buildIdOf(bin(u"distraction"_s)) != buildIdOf(FixtureApp::program()));
        // These copies keep the build-id of their source under a name that misleads: notes is
        // another app's id and Xorg a session program's name.
        for (const auto &[from, to] : {std::pair{u"distraction"_s, u"notes"_s}, {u"distraction"_s, u"Xorg"_s},
                                       {u"browser"_s, u"web"_s}, {u"gone"_s, u"kept"_s}})
            QVERIFY(QFile::copy(bin(from), copy(to)));
        // /proc shows the resolved executable, and python3 is often a link, so the canonical path
        // is used. Without python3 the result is empty and the next line stops the run.
        m_python = QFileInfo(QStandardPaths::findExecutable(u"python3"_s)).canonicalFilePath();
        QVERIFY(!m_python.isEmpty());

        // Distraction is installed for the system and hidden by the user;
        // another entry, read first, names its program too.
        const QString user = m_dir.filePath(u"user"_s);
        const QString system = m_dir.filePath(u"system"_s);
        QVERIFY(writeDesktopEntry(system, distraction + u".desktop"_s,
                                  entry(u"Distraction"_s, bin(u"distraction"_s) + u" --window X"_s)));
        QVERIFY(writeDesktopEntry(user, distraction + u".desktop"_s,
                                  "[Desktop Entry]\nType=Application\nName=Distraction\nHidden=true\n"));
        QVERIFY(writeDesktopEntry(user, u"aaa-notes.desktop"_s, entry(u"Notes Too"_s, bin(u"distraction"_s))));
        QVERIFY(writeDesktopEntry(user, u"notes.desktop"_s, entry(u"Notes"_s, bin(u"notes-program"_s))));
        QVERIFY(writeDesktopEntry(user, pyApp + u".desktop"_s,
                                  entry(u"PyApp"_s, u"python3 "_s + m_dir.filePath(u"app.py"_s))));
        // The entry is chromium.desktop but the watched id is org.chromium.Chromium. The browser
        // rows expect the latter, so both spellings have to lead to one app.
        QVERIFY(writeDesktopEntry(user, u"chromium.desktop"_s, entry(u"Chromium"_s, bin(u"browser"_s) + u" %U"_s)));
        m_index = DesktopEntryIndex::scan({user, system});
        // Proves the user's hidden entry wins over the system one: the app can't be looked up, yet
        // the tests below still expect its program to be known.
        QVERIFY(!m_index.app(distraction));

        // Gone has no entry left: only what was recorded when it was listed.
        const AppPrograms recorded{{bin(u"gone"_s)}, {QString::fromLatin1(buildIdOf(bin(u"gone"_s)))}};
        // Three apps come with nothing recorded, so what is known of their programs has to come
        // from the index. Gone is the reverse: no entry, just a recorded path and build-id.
        m_watched = WatchedPrograms::build({{distraction, {}}, {pyApp, {}}, {chromium, {}}, {gone, recorded}}, m_index,
                                           m_cache);
    }

    // What is recorded when an app is listed: every entry's program, hidden
    // and shadowed ones too; never an interpreter.
    void programsOfAnApp()
    {
        const AppPrograms programs = WatchedPrograms::programsOf(distraction, m_index, m_cache);
        QCOMPARE(programs.paths, QStringList{bin(u"distraction"_s)});
        QCOMPARE(programs.buildIds, QStringList{QString::fromLatin1(buildIdOf(bin(u"distraction"_s)))});
        const AppPrograms script = WatchedPrograms::programsOf(pyApp, m_index, m_cache);
        // For an app started through python3 the script's path stands for the program, and a text
        // file has no build-id to record.
        QCOMPARE(script.paths, QStringList{QFileInfo(m_dir.filePath(u"app.py"_s)).canonicalFilePath()});
        QVERIFY(script.buildIds.isEmpty());
        QVERIFY(WatchedPrograms::programsOf(u"org.example.Absent"_s, m_index, m_cache).isEmpty());
    }

    // An empty id in the second column means that the process belongs to no app.
    void resolve_data()
    {
        QTest::addColumn<ProcFixture::Process>("proc");
        QTest::addColumn<QString>("id");
        const QString notesEntry = m_dir.filePath(u"user/applications/notes.desktop"_s);
        const QString distractionEntry = m_dir.filePath(u"system/applications/com.example.Distraction.desktop"_s);
        const auto blocked = process(bin(u"distraction"_s));

        QTest::newRow("its program, though another entry names it first and its own is hidden")
            << blocked << distraction;
        QTest::newRow("a renamed copy") << process(copy(u"notes"_s)) << distraction;
        QTest::newRow("a copy named like a session program") << process(copy(u"Xorg"_s)) << distraction;
        QTest::newRow("a copy of a browser is that browser") << process(copy(u"web"_s)) << chromium;
        QTest::newRow("a recorded program, its entry gone") << process(bin(u"gone"_s)) << gone;
        QTest::newRow("a copy of a recorded program") << process(copy(u"kept"_s)) << gone;

        // Hints that contradict the executable.
        QTest::newRow("another app's launch variables") << launchedAs(blocked, notesEntry) << distraction;
        QTest::newRow("another app's scope") << inScope(blocked, "app-notes-1.scope") << distraction;
        QTest::newRow("another app's scope, launcher named")
            << inScope(blocked, "app-gnome-notes-4242.scope") << distraction;
        auto flatpak = blocked;
        flatpak.flatpakInfo = "[Application]\nname=org.example.Notes\n";
        QTest::newRow("another app's Flatpak info") << flatpak << distraction;
        // The reverse of the rows above: the hints point at the watched app, but the executable is
        // named by the notes entry, so the process must not be taken for Distraction.
        QTest::newRow("another app in Distraction's scope")
            << inScope(process(bin(u"notes-program"_s)), "app-com.example.Distraction-2.scope") << u"notes"_s;
        QTest::newRow("another app with Distraction's launch variables")
            << launchedAs(process(bin(u"notes-program"_s)), distractionEntry) << u"notes"_s;

        // Hints that agree, or that an unknown executable cannot contradict.
        QTest::newRow("its own scope") << inScope(blocked, "app-com.example.Distraction-2.scope") << distraction;
        // No entry names helper and its build-id is its own, so the hint decides. The last row
        // runs the same program without hints and expects no app.
        QTest::newRow("a helper no entry names, in its scope")
            << inScope(process(bin(u"helper"_s)), "app-com.example.Distraction-2.scope") << distraction;
        QTest::newRow("a helper no entry names, its launch variables")
            << launchedAs(process(bin(u"helper"_s)), distractionEntry) << distraction;

        // Interpreters: known by the script only.
        QTest::newRow("python3 running the app's script")
            << process(m_python, {"python3", QFile::encodeName(m_dir.filePath(u"app.py"_s))}) << pyApp;
        // Same executable as the row above, so an app must not be matched by its interpreter, or
        // any python3 process would be PyApp.
        QTest::newRow("python3 running another script")
            << process(m_python, {"python3", QFile::encodeName(m_dir.filePath(u"other.py"_s))}) << QString();
        // The dynamic loader runs a program without an exec.
        const QString loader = QFileInfo(u"/lib64/ld-linux-x86-64.so.2"_s).canonicalFilePath();
        // The loader has this path on x86-64 systems; elsewhere the canonical path may be empty
        // and these rows are left out.
        if (!loader.isEmpty()) {
            const QByteArray copied = QFile::encodeName(copy(u"notes"_s));
            QTest::newRow("a copy run by the dynamic loader")
                << process(loader, {"/lib64/ld-linux-x86-64.so.2", copied}) << distraction;
            // The value of --argv0 is itself an app's name, so it must be skipped with its option;
            // the program is what follows the bare "--".
            QTest::newRow("the dynamic loader, its options first")
                << process(loader, {"ld.so", "--argv0", "notes", "--inhibit-cache", "--", copied}) << distraction;
            QTest::newRow("the dynamic loader running another program")
                << process(loader, {"ld.so", QFile::encodeName(bin(u"helper"_s))}) << QString();
        }
        QTest::newRow("another program") << process(bin(u"notes-program"_s)) << u"notes"_s;
        QTest::newRow("a program of no app") << process(bin(u"helper"_s)) << QString();
    }
    void resolve()
    {
        QFETCH(ProcFixture::Process, proc);
        QFETCH(QString, id);
        const auto resolved = resolvedAlone(proc, m_index, &m_watched);
        // The result must hold a value even when no app is found: "no app" is an empty id inside
        // it, not a missing result.
        QVERIFY(resolved);
        QCOMPARE(*resolved, id);
    }

    // A process that runs another program after it was read: the slow
    // round finds it, and so does a look at its window.
    void lateExec_data()
    {
        QTest::addColumn<bool>("byWindow");
        QTest::newRow("the slow round") << false;
        QTest::newRow("its window activated") << true;
    }
    void lateExec()
    {
        QFETCH(bool, byWindow);
        QTemporaryDir dir;
        ProcFixture fixture(dir.path());
        ProcessTable table(fixture.root(), 1000);
        table.setWatched(&m_watched);
        // The last pid is 1 while the table is primed and 4242 once the shell is added, so the
        // shell counts as started after priming.
        QVERIFY(fixture.setLastPid(1));
        table.prime(m_index, 0);
        const QString shell = QFileInfo(u"/bin/sh"_s).canonicalFilePath();
        auto p = process(shell, {"sh", "-c", "sleep 3; exec distraction"});
        QVERIFY(fixture.add(p));
        QVERIFY(fixture.setLastPid(pid));
        // The shell belongs to no app, so this poll and the twelve that follow, at 200, 450 and on
        // to 2950, report nothing.
        QVERIFY(table.poll(m_index, 100).isEmpty());
        // Past its young looks, it execs.
        for (qint64 at = 200; at <= 3000; at += 250)
            QVERIFY(table.poll(m_index, at).isEmpty());
        // Only the executable changes; pid, arguments and kernel name remain the shell's. With no
        // new pid to notice, the next poll is expected to stay silent.
        p.exe = QFile::encodeName(copy(u"notes"_s));
        QVERIFY(fixture.add(p));
        QVERIFY(table.poll(m_index, 3250).isEmpty());
        if (byWindow) {
            const auto instance = table.instanceOf(pid, m_index, 3300);
            QVERIFY(instance);
            QCOMPARE(instance->id, distraction);
            return;
        }
        const QList<TrackedProcess> launched = table.recheck(m_index);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first().pid, pid);
        QCOMPARE(launched.first().id, distraction);
        // A launch is reported once: a second round over the unchanged process gives nothing.
        QVERIFY(table.recheck(m_index).isEmpty());
    }

    void buildIds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        QFile file(bin(u"distraction"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray elf = file.readAll();
        QTest::newRow("a program") << elf << true;
        QTest::newRow("cut inside the headers") << elf.left(40) << false;
        // A 64-bit ELF header takes 64 bytes and a program header 56, so with the table right
        // behind the header, 200 bytes end inside the third entry (176 to 232).
        QTest::newRow("cut before its notes") << elf.left(200) << false;
        QTest::newRow("a script") << QByteArray("#!/bin/sh\nexec distraction\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QByteArray badClass = elf;
        // Byte 4 of an ELF file is its class, 1 for 32-bit and 2 for 64-bit; 7 is neither, so the
        // layout can't be known.
        badClass[4] = 7;
        QTest::newRow("an unknown class") << badClass << false;
        QByteArray noHeaders = elf;
        noHeaders[0x38] = 0; // e_phnum of a 64-bit little-endian program
        noHeaders[0x39] = 0;
        QTest::newRow("no program headers") << noHeaders << false;
    }
    void buildIds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        const QByteArray id = ElfBuildId::fromBytes(bytes);
        QCOMPARE(!id.isEmpty(), found);
        if (found)
            QCOMPARE(id, buildIdOf(bin(u"distraction"_s)));
    }

    // Read once per file, and again once the file is rewritten.
    void theCacheFollowsTheFile()
    {
        const QString path = m_dir.filePath(u"rewritten"_s);
        QVERIFY(ownProgram(path));
        // A cache of its own, so that nothing read earlier through m_cache can affect the result.
        BuildIdCache cache;
        const QByteArray first = cache.of(QFile::encodeName(path));
        QCOMPARE(first, buildIdOf(path));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Reading through a descriptor must give the same hex id as parsing the whole file's
        // bytes.
        QCOMPARE(ElfBuildId::read(fd), first);
        ::close(fd);
        QVERIFY(QFile::remove(path));
        QVERIFY(ownProgram(path));
        // The new file has the same path and size as the old one and differs in its id bytes, so a
        // cache keyed on path or size alone would return the stale id.
        QCOMPARE(cache.of(QFile::encodeName(path)), buildIdOf(path));
        QVERIFY(cache.of(QFile::encodeName(path)) != first);
        QVERIFY(cache.of("/nonexistent/program").isEmpty());
    }

private:
    QString bin(const QString &name) const { return m_dir.filePath(u"bin/"_s + name); }
    QString copy(const QString &name) const { return m_dir.filePath(u"copies/"_s + name); }

    QTemporaryDir m_dir;
    QString m_python;
    DesktopEntryIndex m_index;
    // Shared by the build of m_watched and by programsOfAnApp().
    BuildIdCache m_cache;
    // Filled at the end of initTestCase(); resolve() and lateExec() pass its address on, so it has
    // to outlive what they create.
    WatchedPrograms m_watched;
};

// Runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestProgramIdentity)
#include "tst_programidentity.moc"
