/*
 * Checks three questions that build on one another: whether a name is a session program's, whether
 * a path with its owner is one, and whether a process is one. The first two are plain tables of
 * input and expected answer. The third creates real files and a made-up /proc tree for each row,
 * reads the executable link back through ProcFs, and hands link and kernel name to
 * SessionPrograms.
 */
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/SessionPrograms.h"

#include "ProcFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// The programs of the desktop session that are never signalled nor taken
// for an app: by name, by where the program really is, and by what /proc
// shows of a process.
class TestSessionPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Session programs by name, as a file name or a 15-byte kernel name.
    void names_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("session");

        QTest::newRow("GNOME Shell") << QByteArray("gnome-shell") << true;
        QTest::newRow("Plasma's shell") << QByteArray("plasmashell") << true;
        QTest::newRow("KWin on X11") << QByteArray("kwin_x11") << true;
        QTest::newRow("KWin on Wayland") << QByteArray("kwin_wayland") << true;
        // The kernel keeps 15 bytes of a name, so kwin_wayland_wrapper arrives as kwin_wayland_wr
        // and has to match by its beginning.
        QTest::newRow("KWin's wrapper, comm cut") << QByteArray("kwin_wayland_wr") << true;
        QTest::newRow("sway") << QByteArray("sway") << true;
        QTest::newRow("Xwayland") << QByteArray("Xwayland") << true;
        QTest::newRow("Xorg") << QByteArray("Xorg") << true;
        QTest::newRow("gnome-session, comm cut") << QByteArray("gnome-session-b") << true;
        QTest::newRow("the user's systemd") << QByteArray("systemd") << true;
        QTest::newRow("dbus-broker") << QByteArray("dbus-broker") << true;
        QTest::newRow("a portal's back end, comm cut") << QByteArray("xdg-desktop-por") << true;
        QTest::newRow("the keyring, comm cut") << QByteArray("gnome-keyring-d") << true;
        QTest::newRow("KWallet 6") << QByteArray("kwalletd6") << true;
        QTest::newRow("accessibility bus, comm cut") << QByteArray("at-spi-bus-laun") << true;
        // At 13 bytes this name is whole, not cut.
        QTest::newRow("a GNOME settings daemon") << QByteArray("gsd-xsettings") << true;

        // Also a cut name, of gnome-text-editor: filling all 15 bytes is not enough, the bytes
        // must begin a session program's name.
        QTest::newRow("an editor") << QByteArray("gnome-text-edit") << false;
        QTest::newRow("a browser") << QByteArray("chromium") << false;
        // Exactly 15 bytes and starting with gnome-shell, yet no match: a cut name must be the
        // beginning of a known one, not the other way round.
        QTest::newRow("a name that only begins like the shell") << QByteArray("gnome-shell-ext") << false;
        QTest::newRow("a name that only ends like a compositor") << QByteArray("mysway") << false;
        // systemd-analyze is 15 bytes long in full, so length alone doesn't show that a name was
        // cut, and beginning with systemd doesn't count.
        QTest::newRow("a 15-byte name that is no cut one") << QByteArray("systemd-analyze") << false;
        // Begins xdg-desktop-portal, but a name shorter than 15 bytes was not cut and has to match
        // as a whole.
        QTest::newRow("a short beginning of a family") << QByteArray("x") << false;
        // An empty name begins every other name, so it must not pass as a cut one.
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void names()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, session);
        QCOMPARE(SessionPrograms::contains(name), session);
    }

    // By where the program really is and who owns it: a name is the user's
    // to give.
    void programs_data()
    {
        QTest::addColumn<QByteArray>("path");
        // Optional because the owner may be unknown, which is different from 0, the superuser.
        QTest::addColumn<std::optional<uint>>("owner");
        QTest::addColumn<bool>("session");
        const std::optional<uint> root = 0u;
        const std::optional<uint> user = 1000u;

        QTest::newRow("GNOME Shell") << QByteArray("/usr/bin/gnome-shell") << root << true;
        QTest::newRow("Xorg") << QByteArray("/usr/lib/xorg/Xorg") << root << true;
        QTest::newRow("gnome-session") << QByteArray("/usr/libexec/gnome-session-binary") << root << true;
        QTest::newRow("the user's systemd") << QByteArray("/lib/systemd/systemd") << root << true;
        QTest::newRow("a settings daemon") << QByteArray("/usr/libexec/gsd-xsettings") << root << true;
        QTest::newRow("in /sbin") << QByteArray("/sbin/Xorg") << root << true;
        QTest::newRow("in /opt") << QByteArray("/opt/kde/bin/plasmashell") << root << true;

        QTest::newRow("a copy named Xorg in the home") << QByteArray("/home/ann/Xorg") << user << false;
        // Name and owner both fit here, so the folder alone has to rule it out; the next row does
        // the same for the owner.
        QTest::newRow("root's copy outside the system folders") << QByteArray("/tmp/Xorg") << root << false;
        QTest::newRow("the user's file in a system folder") << QByteArray("/usr/local/bin/Xorg") << user << false;
        // An unknown owner counts against the program even where path and name fit.
        QTest::newRow("owner unknown") << QByteArray("/usr/bin/gnome-shell") << std::optional<uint>() << false;
        // The name is the last part of the path, helper, not the folder sway above it.
        QTest::newRow("a folder named like one") << QByteArray("/usr/lib/sway/helper") << root << false;
        QTest::newRow("a system folder's name further down") << QByteArray("/home/ann/usr/bin/sway") << user << false;
        // Starts with /usr/ and belongs to root, yet leads out of the system folder; a bare prefix
        // test would accept it.
        QTest::newRow("a dot-dot path") << QByteArray("/usr/../home/ann/sway") << root << false;
        QTest::newRow("an editor") << QByteArray("/usr/bin/gnome-text-editor") << root << false;
    }
    void programs()
    {
        QFETCH(QByteArray, path);
        QFETCH(std::optional<uint>, owner);
        QFETCH(bool, session);
        QCOMPARE(SessionPrograms::isSessionProgram(path, owner), session);
    }

    // Real files behind /proc/PID/exe: the kernel name counts only when the
    // executable cannot be read.
    void processes_data()
    {
        QTest::addColumn<QString>("exe"); // what the exe link points at; empty: no link
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<bool>("session");
        const QString dbus = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        // Depends on the machine: the row is added when a message bus daemon is installed and
        // owned by root, and left out otherwise.
        if (!dbus.isEmpty() && QFileInfo(dbus).ownerId() == 0)
            QTest::newRow("the message bus") << QFileInfo(dbus).canonicalFilePath() << QByteArray("dbus-daemon") << true;
        // "link:" and "copy:" are marks for processes(), which creates the file in its temporary
        // folder; other values are used as real paths.
        QTest::newRow("a link named Xorg to another program") << u"link:Xorg"_s << QByteArray("Xorg") << false;
        QTest::newRow("a copy named gnome-shell") << u"copy:gnome-shell"_s << QByteArray("gnome-shell") << false;
        // The executable is readable and is this test itself, so the kernel name, which a process
        // can set, must not count.
        QTest::newRow("any program calling itself the shell")
            << QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath() << QByteArray("gnome-shell")
            << false;
        // An empty path leaves the process without an exe link, so the kernel name is all there is
        // to go by.
        QTest::newRow("unreadable, the kernel name tells") << QString() << QByteArray("gnome-shell") << true;
        QTest::newRow("unreadable, another name") << QString() << QByteArray("editor") << false;
    }
    void processes()
    {
        QFETCH(QString, exe);
        QFETCH(QByteArray, comm);
        QFETCH(bool, session);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // As the kernel shows them, links resolved: a link's target, a copy itself.
        QString target = exe;
        if (exe.startsWith(u"link:"_s)) {
            // The link is created, but the process is given its target, since the kernel shows the
            // resolved file. The name Xorg survives in the kernel name alone.
            target = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
            QVERIFY(QFile::link(target, dir.filePath(exe.mid(5))));
        } else if (exe.startsWith(u"copy:"_s)) {
            // Both marks are five characters long, so "copy:gnome-shell" becomes a file
            // gnome-shell in the temporary folder. A copy is a real file, so its own path is what
            // /proc shows.
            target = dir.filePath(exe.mid(5));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), target));
        }
        ProcFixture proc(dir.filePath(u"proc"_s));
        ProcFixture::Process p;
        p.pid = 4242;
        p.comm = comm;
        p.exe = QFile::encodeName(target);
        QVERIFY(proc.add(p));
        const QByteArray link = ProcFs::exe(proc.root(), p.pid);
        // Makes sure the fixture and the reader agree before the verdict is tested; for a row
        // without a link both sides are empty.
        QCOMPARE(link, p.exe);
        QCOMPARE(SessionPrograms::isSessionProcess(proc.root(), p.pid, link, comm), session);
    }
};

// Creates the QCoreApplication that applicationFilePath() relies on, without needing a display.
QTEST_GUILESS_MAIN(TestSessionPrograms)
#include "tst_sessionprograms.moc"
