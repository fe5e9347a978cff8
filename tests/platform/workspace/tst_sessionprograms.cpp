/*
 * Checks, row by row, how a process is judged to be part of the desktop session from its
 * executable path and its kernel name. The data function fills a table of both inputs and the
 * expected answer, and Qt Test runs the test function once per row. The first rows must be
 * accepted; the later ones are near misses that must be refused.
 */
#include "platform/linux/workspace/SessionPrograms.h"

#include <QTest>

// The programs of the desktop session that are never signalled, by the
// executable's path and the kernel's 15-byte name as /proc gives them.
class TestSessionPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with processes() by the _data ending. The column names and types must
    // match the QFETCH lines there.
    void processes_data()
    {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<bool>("session");

        QTest::newRow("GNOME Shell") << QByteArray("/usr/bin/gnome-shell") << QByteArray("gnome-shell") << true;
        QTest::newRow("Plasma's shell") << QByteArray("/usr/bin/plasmashell") << QByteArray("plasmashell") << true;
        QTest::newRow("KWin on X11") << QByteArray("/usr/bin/kwin_x11") << QByteArray("kwin_x11") << true;
        QTest::newRow("KWin on Wayland") << QByteArray("/usr/bin/kwin_wayland") << QByteArray("kwin_wayland") << true;
        // The kernel keeps 15 bytes of a name, so the 20 of "kwin_wayland_wrapper" arrive as
        // "kwin_wayland_wr". The cut form has to go with the full path's answer.
        QTest::newRow("KWin's wrapper, comm cut")
            << QByteArray("/usr/bin/kwin_wayland_wrapper") << QByteArray("kwin_wayland_wr") << true;
        QTest::newRow("sway") << QByteArray("/usr/bin/sway") << QByteArray("sway") << true;
        QTest::newRow("Weston") << QByteArray("/usr/bin/weston") << QByteArray("weston") << true;
        QTest::newRow("Xwayland") << QByteArray("/usr/bin/Xwayland") << QByteArray("Xwayland") << true;
        QTest::newRow("Xorg") << QByteArray("/usr/lib/xorg/Xorg") << QByteArray("Xorg") << true;
        QTest::newRow("gnome-session, comm cut")
            << QByteArray("/usr/libexec/gnome-session-binary") << QByteArray("gnome-session-b") << true;
        QTest::newRow("the user's systemd") << QByteArray("/usr/lib/systemd/systemd") << QByteArray("systemd") << true;
        QTest::newRow("dbus-daemon") << QByteArray("/usr/bin/dbus-daemon") << QByteArray("dbus-daemon") << true;
        QTest::newRow("dbus-broker") << QByteArray("/usr/bin/dbus-broker") << QByteArray("dbus-broker") << true;
        QTest::newRow("a portal's back end")
            << QByteArray("/usr/libexec/xdg-desktop-portal-gnome") << QByteArray("xdg-desktop-por") << true;
        QTest::newRow("the keyring") << QByteArray("/usr/bin/gnome-keyring-daemon") << QByteArray("gnome-keyring-d")
                                     << true;
        QTest::newRow("KWallet 6") << QByteArray("/usr/bin/kwalletd6") << QByteArray("kwalletd6") << true;
        QTest::newRow("accessibility bus")
            << QByteArray("/usr/libexec/at-spi-bus-launcher") << QByteArray("at-spi-bus-laun") << true;
        QTest::newRow("a GNOME settings daemon")
            << QByteArray("/usr/libexec/gsd-xsettings") << QByteArray("gsd-xsettings") << true;
        // Either input is enough by itself. Here the kernel name is empty and the path decides.
        QTest::newRow("only the exe tells (unreadable comm)")
            << QByteArray("/usr/bin/plasmashell") << QByteArray() << true;
        // The reverse case: the path is that of the link's target, while the kernel name is taken
        // from the link that was started.
        QTest::newRow("only the comm tells (started through a link)")
            << QByteArray("/tmp/fixture/inkfence-fixture-app") << QByteArray("gnome-shell") << true;

        // Starts with "gnome-" like several session programs, so that beginning alone must not be
        // enough.
        QTest::newRow("an editor") << QByteArray("/usr/bin/gnome-text-editor") << QByteArray("gnome-text-edit") << false;
        QTest::newRow("a browser") << QByteArray("/usr/lib/chromium/chromium") << QByteArray("chromium") << false;
        // Cut to 15 bytes this is "gnome-shell-ext", which still goes beyond "gnome-shell"; a
        // match on the beginning would wrongly protect it.
        QTest::newRow("a name that only begins like the shell")
            << QByteArray("/usr/bin/gnome-shell-extension-prefs") << QByteArray("gnome-shell-ext") << false;
        QTest::newRow("a name that only ends like a compositor")
            << QByteArray("/usr/bin/mysway") << QByteArray("mysway") << false;
        // The name is exactly 15 bytes long and complete, so length alone does not prove that
        // something was cut off. It must not be taken for "systemd" either.
        QTest::newRow("a 15-byte name that is no cut one")
            << QByteArray("/usr/bin/systemd-analyze") << QByteArray("systemd-analyze") << false;
        // One letter that begins a longer session name, such as "xdg-desktop-portal-gnome", must
        // not pass for a cut form of it.
        QTest::newRow("a short beginning of a family") << QByteArray("/usr/bin/x") << QByteArray("x") << false;
        // Only the last part of the path counts, so a folder called "sway" protects nothing inside
        // it.
        QTest::newRow("the folder is not the name")
            << QByteArray("/usr/lib/sway/helper") << QByteArray("helper") << false;
        // With both inputs empty the answer is no; an empty name must not match as the beginning
        // of every name.
        QTest::newRow("nothing readable") << QByteArray() << QByteArray() << false;
    }
    void processes()
    {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, comm);
        QFETCH(bool, session);
        QCOMPARE(SessionPrograms::isSessionProcess(exe, comm), session);
    }
};

QTEST_GUILESS_MAIN(TestSessionPrograms)
#include "tst_sessionprograms.moc"
