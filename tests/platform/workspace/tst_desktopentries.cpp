/*
 * Checks the desktop entry code in four layers: parsing the bytes of one entry, splitting and
 * expanding its Exec line, indexing whole data folders, and noticing when those folders change.
 * The first two run as tables of rows, where a _data method supplies input and expected result to
 * the slot of the same name. The index and watcher tests build real folders with
 * writeDesktopEntry(). The watcher is handed a scanned index and has to be given a fresh one after
 * a change.
 */
#include "platform/linux/workspace/DesktopEntry.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/DesktopEntryWatcher.h"
#include "platform/linux/workspace/DesktopExec.h"

#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray head = "[Desktop Entry]\nType=Application\n";

// Collects entryId and not id, because two entries may map onto one id: firefox-esr and firefox
// both become org.mozilla.firefox. The index's order is kept, so a comparison also checks sorting.
QStringList ids(const DesktopEntryIndex &index)
{
    QStringList out;
    for (const IndexedApp &app : index.apps())
        out.append(app.entryId);
    return out;
}

} // namespace

class TestDesktopEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("noDisplay");

        QTest::newRow("plain") << head + "Name=Files\nExec=nautilus --new-window %U\nIcon=org.gnome.Nautilus\n" << true
                               << u"Files"_s << u"nautilus --new-window %U"_s << false << false;
        QTest::newRow("comments, blanks, CRLF, spaces round =")
            << QByteArray("# made by hand\r\n\r\n[Desktop Entry]\r\nType = Application\r\nName = Notes \r\n"
                          "Exec=notes\r\n")
            << true << u"Notes"_s << u"notes"_s << false << false;
        QTest::newRow("localised names are not needed")
            << head + "Name[de]=Dateien\nName=Files\nName[fr]=Fichiers\nExec=files\n" << true << u"Files"_s
            << u"files"_s << false << false;
        QTest::newRow("first of a repeated key") << head + "Name=One\nName=Two\nExec=x\n" << true << u"One"_s
                                                 << u"x"_s << false << false;
        QTest::newRow("value escapes") << head + "Name=A\\sB\\\\C\nExec=\"/opt/my app/run\" \\\\$HOME\n" << true
                                       << u"A B\\C"_s << u"\"/opt/my app/run\" \\$HOME"_s << false << false;
        QTest::newRow("other groups are ignored")
            << head + "Name=Main\nExec=main\n[Desktop Action new]\nName=Other\nExec=other\n" << true << u"Main"_s
            << u"main"_s << false << false;
        QTest::newRow("NoDisplay") << head + "Name=Helper\nExec=helper\nNoDisplay=true\n" << true << u"Helper"_s
                                   << u"helper"_s << false << true;
        // Hidden alone is enough: neither Type nor Name is asked for, since such an entry serves
        // to mask another of its id.
        QTest::newRow("Hidden, whatever else") << QByteArray("[Desktop Entry]\nHidden=true\n") << true << QString()
                                               << QString() << true << false;
        QTest::newRow("a link") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=https://a.example\n")
                                << false << QString() << QString() << false << false;
        QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=X\nExec=x\n") << false << QString() << QString()
                                 << false << false;
        QTest::newRow("no name") << head + "Exec=x\n" << false << QString() << QString() << false << false;
        QTest::newRow("no group") << QByteArray("Type=Application\nName=X\nExec=x\n") << false << QString()
                                  << QString() << false << false;
        QTest::newRow("keys outside the group") << QByteArray("Name=X\n[Other]\nType=Application\nName=Y\n") << false
                                                << QString() << QString() << false << false;
        QTest::newRow("not UTF-8") << head + "Name=Caf\xe9\nExec=cafe\n" << false << QString() << QString() << false
                                   << false;
        // The length has to be given, as a QByteArray built from a bare literal would stop at the
        // NUL. Six bytes up to the A, the NUL, the B, a newline and the seven of Exec=x with its
        // newline make 16.
        QTest::newRow("NUL inside") << head + QByteArray("Name=A\0B\nExec=x\n", 16) << false << QString() << QString()
                                    << false << false;
        // Split after \x7f because E is a hex digit and would be read into the escape. Counted
        // with its four NULs the text is 26 bytes: 11 ahead of the group header and 15 for the
        // header.
        QTest::newRow("binary junk") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0[Desktop Entry]", 26) << false
                                     << QString() << QString() << false << false;
        QTest::newRow("lines without =") << head + "Name=Ok\nthis is not a key\n=novalue\nExec=ok\n" << true
                                         << u"Ok"_s << u"ok"_s << false << false;
        QTest::newRow("too large") << head + "Name=Big\nExec=big\n# " + QByteArray(DesktopEntryFile::maxBytes, 'x')
                                   << false << QString() << QString() << false << false;
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const auto entry = DesktopEntryFile::parse(bytes);
        // Compared before the fields, as a refused entry has none to read. QTEST takes the
        // expected value from the row's column of that name.
        QCOMPARE(entry.has_value(), valid);
        if (entry) {
            QTEST(entry->name, "name");
            QTEST(entry->exec, "exec");
            QTEST(entry->hidden, "hidden");
            QTEST(entry->noDisplay, "noDisplay");
        }
    }

    void readRefusesWhatIsNoFile()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(u"pipe.desktop"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Would block for good if opened.
        QVERIFY(!DesktopEntryFile::read(fifo));
        QVERIFY(!DesktopEntryFile::read(dir.filePath(u"missing.desktop"_s)));
    }

    void split_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("words") << u"gedit --new-window %U"_s << QStringList{u"gedit"_s, u"--new-window"_s, u"%U"_s};
        QTest::newRow("runs of spaces") << u"  a   b  "_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("quoted program") << u"\"/opt/My App/run\" %f"_s << QStringList{u"/opt/My App/run"_s, u"%f"_s};
        QTest::newRow("escapes in quotes") << u"sh -c \"echo \\\"\\$HOME\\\" \\\\ \\`x\\`\""_s
                                           << QStringList{u"sh"_s, u"-c"_s, u"echo \"$HOME\" \\ `x`"_s};
        QTest::newRow("empty quotes are an argument") << u"a \"\" b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("unterminated quote") << u"a \"b"_s << QStringList();
        QTest::newRow("nothing") << u"   "_s << QStringList();
    }
    void split()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, args);
        QCOMPARE(DesktopExec::split(exec).value_or(QStringList()), args);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QList<QStringList>>("commands");
        const QStringList two{u"https://a.example/"_s, u"file:///tmp/b%20c.txt"_s};
        QTest::newRow("%U takes all") << u"app %U"_s << two << QList<QStringList>{{u"app"_s, two[0], two[1]}};
        // Just the file address turns into a local path, with %20 decoded to a space. The https
        // one has no path to give and is passed as it is.
        QTest::newRow("%F takes files as paths")
            << u"app %F"_s << two << QList<QStringList>{{u"app"_s, two[0], u"/tmp/b c.txt"_s}};
        // A single-address code inside a word is filled in place, so two addresses give two
        // commands that differ in --url= alone.
        QTest::newRow("%u: one command per address")
            << u"app --url=%u"_s << two
            << QList<QStringList>{{u"app"_s, u"--url="_s + two[0]}, {u"app"_s, u"--url="_s + two[1]}};
        QTest::newRow("%f without addresses is dropped") << u"app %f"_s << QStringList() << QList<QStringList>{{u"app"_s}};
        QTest::newRow("other codes dropped, %% kept")
            << u"app %i %c %k --ratio=50%% %d %U"_s << QStringList{u"x"_s}
            << QList<QStringList>{{u"app"_s, u"--ratio=50%"_s, u"x"_s}};
        QTest::newRow("no code: addresses not passed") << u"app --new"_s << two
                                                       << QList<QStringList>{{u"app"_s, u"--new"_s}};
    }
    void commands()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, urls);
        const auto args = DesktopExec::split(exec);
        QVERIFY(args);
        QTEST(DesktopExec::commands(*args, urls), "commands");
    }

    void program_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << u"/usr/bin/gimp-2.10 %U"_s << u"/usr/bin/gimp-2.10"_s;
        // The option's value has to be stepped over along with -u. Taking the first word that is
        // neither an option nor an assignment would give X.
        QTest::newRow("env and assignments") << u"env -u X A=1 B=2 /opt/app/run %U"_s << u"/opt/app/run"_s;
        // The third argument is a command line of its own and is searched in turn: LANG=C and exec
        // are passed over, and the path after them is the program.
        QTest::newRow("sh -c") << u"sh -c \"LANG=C exec /opt/x/bin/x --flag\""_s << u"/opt/x/bin/x"_s;
        QTest::newRow("sh -c with env") << u"sh -c \"env LANG=C /opt/x/bin/x --flag\""_s << u"/opt/x/bin/x"_s;
        QTest::newRow("interpreter") << u"python3 -O /usr/share/app/app.py"_s << u"/usr/share/app/app.py"_s;
        QTest::newRow("bare interpreter") << u"python3 %f"_s << QString();
        QTest::newRow("flatpak") << u"/usr/bin/flatpak run --branch=stable org.example.App @@u %U @@"_s << QString();
    }
    void program()
    {
        QFETCH(QString, exec);
        QTEST(DesktopExec::program(DesktopExec::split(exec).value_or(QStringList())), "program");
    }

    void index()
    {
        QTemporaryDir home;
        QTemporaryDir system;
        const QString user = home.filePath(u"share"_s);
        const QString shared = system.path();
        // The user's folder comes first and wins.
        QVERIFY(writeDesktopEntry(user, u"org.example.Both.desktop"_s, head + "Name=Mine\nExec=mine\n"));
        QVERIFY(writeDesktopEntry(shared, u"org.example.Both.desktop"_s, head + "Name=Theirs\nExec=theirs\n"));
        // A hidden entry hides the system's of its id.
        QVERIFY(writeDesktopEntry(user, u"org.example.Gone.desktop"_s, "[Desktop Entry]\nHidden=true\n"));
        QVERIFY(writeDesktopEntry(shared, u"org.example.Gone.desktop"_s, head + "Name=Gone\nExec=gone\n"));
        // A broken entry hides nothing.
        QVERIFY(writeDesktopEntry(user, u"org.example.Fixed.desktop"_s, "[Desktop Entry\nName=\xff\n"));
        QVERIFY(writeDesktopEntry(shared, u"org.example.Fixed.desktop"_s, head + "Name=Fixed\nExec=fixed\n"));
        // The subfolder becomes part of the id, with a dash for the slash: kde4/konqueror.desktop
        // gives kde4-konqueror.
        QVERIFY(writeDesktopEntry(shared, u"kde4/konqueror.desktop"_s, head + "Name=Konqueror\nExec=konqueror\n"));
        QVERIFY(writeDesktopEntry(shared, u"helper.desktop"_s, head + "Name=Helper\nExec=helper\nNoDisplay=true\n"));
        QVERIFY(writeDesktopEntry(shared, u"tried.desktop"_s,
                                  head + "Name=Tried\nExec=tried\nTryExec=/nonexistent/inkfence-tried\n"));
        QVERIFY(writeDesktopEntry(shared, u"notes.txt"_s, head + "Name=Not an entry\n"));
        QVERIFY(writeDesktopEntry(shared, u"huge.desktop"_s,
                                  head + "Name=Huge\nExec=huge\n#" + QByteArray(DesktopEntryFile::maxBytes, 'x')));
        QVERIFY(writeDesktopEntry(shared, u"latin1.desktop"_s, head + "Name=Caf\xe9\nExec=cafe\n"));
        // A link back up the tree, and a link to an entry that is gone.
        QVERIFY(QFile::link(shared + u"/applications"_s, shared + u"/applications/loop"_s));
        QVERIFY(QFile::link(shared + u"/applications/missing.desktop"_s, shared + u"/applications/dangling.desktop"_s));
        // Browsers under the names distributions give them map onto one id.
        QVERIFY(writeDesktopEntry(shared, u"firefox-esr.desktop"_s, head + "Name=Firefox ESR\nExec=firefox-esr\n"));
        QVERIFY(writeDesktopEntry(shared, u"firefox.desktop"_s, head + "Name=Firefox\nExec=firefox\n"));

        const DesktopEntryIndex index = DesktopEntryIndex::scan({user, home.filePath(u"missing"_s), shared});
        // The user's folder is first, then the shared one in order of file name. That puts
        // firefox-esr ahead of firefox: in the file names a dash is compared with a dot, and the
        // dash sorts lower. Sorted by entry id, firefox would lead.
        QCOMPARE(ids(index), (QStringList{u"org.example.Both"_s, u"firefox-esr"_s, u"firefox"_s, u"helper"_s,
                                          u"kde4-konqueror"_s, u"org.example.Fixed"_s, u"tried"_s}));
        QCOMPARE(index.app(u"org.example.Both"_s)->entry.name, u"Mine"_s);
        QVERIFY(!index.app(u"org.example.Gone"_s));
        QCOMPARE(index.app(u"org.example.Fixed"_s)->entry.name, u"Fixed"_s);
        // Two entries share this id and the first in index order answers for it. app() looks up
        // the id, so the plain file name firefox finds nothing there; entry() is the lookup by
        // entry id.
        QCOMPARE(index.app(u"org.mozilla.firefox"_s)->entryId, u"firefox-esr"_s);
        QVERIFY(!index.app(u"firefox"_s));
        QCOMPARE(index.entry(u"firefox"_s)->id, u"org.mozilla.firefox"_s);
        // NoDisplay and a failed TryExec take an app off the list without removing it: the lookup
        // still has to find both.
        QVERIFY(!index.app(u"helper"_s)->listed);
        QVERIFY(!index.app(u"tried"_s)->listed);
        QVERIFY(index.app(u"kde4-konqueror"_s)->listed);
        QCOMPARE(index.entryIdOf(shared + u"/applications/kde4/konqueror.desktop"_s), u"kde4-konqueror"_s);
        QCOMPARE(index.entryIdOf(u"/elsewhere/org.example.X.desktop"_s), u"org.example.X"_s);
        QCOMPARE(index.applicationDirs().size(), 3);
    }

    void watcherSeesChanges()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(u"one"_s);
        const QString later = dir.filePath(u"two/share"_s);
        QVERIFY(writeDesktopEntry(existing, u"a.desktop"_s, head + "Name=A\nExec=a\n"));
        DesktopEntryWatcher watcher;
        QSignalSpy changed(&watcher, &DesktopEntryWatcher::changed);
        // The signal says that something changed; the index to watch comes from a new scan. The
        // test calls this after a signal so that folders found since the last scan are watched
        // too.
        auto rescan = [&] { watcher.watch(DesktopEntryIndex::scan({existing, later})); };
        rescan();

        // A burst of writes is told once, after it. A watcher of the test's
        // own, set up after the one under test, tells when each write has
        // reached both (the event loop serves ready watches in that order).
        QFileSystemWatcher probe({existing + u"/applications"_s});
        QSignalSpy probed(&probe, &QFileSystemWatcher::directoryChanged);
        QVERIFY(writeDesktopEntry(existing, u"b.desktop"_s, head + "Name=B\nExec=b\n"));
        QVERIFY(probed.wait(5000));
        QVERIFY(writeDesktopEntry(existing, u"c.desktop"_s, head + "Name=C\nExec=c\n"));
        QVERIFY(probed.wait(5000));
        // The watcher may still be holding the news back or may have told it by now. Two signals
        // for the two writes would mean they were not gathered into one.
        QVERIFY(changed.isEmpty() || changed.count() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        QCOMPARE(changed.count(), 1);
        rescan();

        // A subfolder read is watched too.
        QVERIFY(writeDesktopEntry(existing, u"kde4/k.desktop"_s, head + "Name=K\nExec=k\n"));
        QVERIFY(changed.wait(5000));
        // This scan reads kde4/ for the first time and passes it on. The next write touches just
        // that folder, and a directory watch does not reach into subfolders, so it goes unnoticed
        // unless kde4/ itself is watched.
        rescan();
        QVERIFY(writeDesktopEntry(existing, u"kde4/l.desktop"_s, head + "Name=L\nExec=l\n"));
        QVERIFY(changed.wait(5000));
        rescan();

        // A data folder that appears later, applications/ and all.
        QVERIFY(writeDesktopEntry(later, u"d.desktop"_s, head + "Name=D\nExec=d\n"));
        // The burst and the two writes in kde4/ account for three signals. Creating two/, share/
        // and applications/ may raise more than one, so the count is a lower bound.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 4, 5000);
        const DesktopEntryIndex index = DesktopEntryIndex::scan({existing, later});
        QVERIFY(index.app(u"d"_s));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "tst_desktopentries.moc"
