/*
 * Checks step by step how a process is traced to an application id. First come the parts: systemd
 * unit names, cgroup files, aliases and Flatpak info text. Then whole processes are resolved, each
 * written into a fake /proc of its own and matched against desktop entries, and at the end the
 * parser of the stat file is tried. The small builders make process descriptions that hold one
 * clue at a time, so that a row tells which clue answered. The resolve rows need the index that
 * initTestCase scans, which QtTest runs before the other slots.
 */
#include "platform/linux/workspace/AppAliases.h"
#include "platform/linux/workspace/AppIdentity.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/UnitAppId.h"

#include "ProcFixture.h"
#include "ResolvedAlone.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets a whole process description be a column of test data. The macro specialises a Qt template,
// so it stands outside the unnamed namespace below.
Q_DECLARE_METATYPE(ProcFixture::Process)

namespace {

// Shared by the built processes, the launch variables and the stat texts. Those texts spell out
// 4242 themselves, so a change here must be made there too.
constexpr qint64 pid = 4242;

// The fields not set here keep the fixture's defaults. The default cgroup is session-2.scope,
// which names no app, so the executable, arguments and kernel name decide. An empty exe means that
// the link cannot be read.
ProcFixture::Process process(const QByteArray &exe, const QByteArrayList &argv, const QByteArray &comm)
{
    ProcFixture::Process p;
    p.pid = pid;
    // The row about a desktop file launched for the parent writes this same 4000 in its variable.
    p.ppid = 4000;
    p.exe = exe;
    p.argv = argv;
    p.comm = comm;
    return p;
}

// The program is bash, which no desktop entry of the test starts, so an id that comes out can only
// come from the unit. `unit` is given as systemd writes it, with its dashes escaped.
ProcFixture::Process inUnit(const QByteArray &unit)
{
    ProcFixture::Process p = process("/usr/bin/bash", {"bash"}, "bash");
    p.cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + '\n';
    return p;
}

// Neither bash nor the default cgroup names an app, which leaves the environment as the only clue.
ProcFixture::Process withEnvironment(const QByteArrayList &environment)
{
    ProcFixture::Process p = process("/usr/bin/bash", {"bash"}, "bash");
    p.environment = environment;
    return p;
}

// A fixed value in the form of a snap scope's random suffix. It has dashes of its own, which must
// not be taken for the one that ends the app's name.
const char uuid[] = "0b5e0a1c-9f4e-4c52-8e36-2d7f5c1a9b3e";

// A session program as installed here: a root-owned file in a system
// folder (the tests' session runs the message bus).
QByteArray sessionProgram()
{
    // Links are followed because the kernel's exe link names the final file. The path is empty
    // where dbus-daemon is not found in PATH, so the rows about the message bus need it installed.
    return QFile::encodeName(QFileInfo(QStandardPaths::findExecutable(u"dbus-daemon"_s)).canonicalFilePath());
}

} // namespace

// A slot runs once for each row of the _data slot that shares its name. The members are filled
// once and only read afterwards, so rows do not depend on one another.
class TestAppIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes the desktop entries that the resolve rows expect and indexes them. A failure here
    // keeps QtTest from running the other slots against an incomplete index.
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        const QString data = m_data.path();
        // The Exec lines differ on purpose: full paths, bare names, an interpreter with a script,
        // and env with an assignment and an option before the program. The entry in the kde4
        // folder gets the id kde4-konqueror, its slash turned into a dash.
        const QList<std::pair<QString, QByteArray>> entries{
            {u"chromium.desktop"_s, "[Desktop Entry]\nType=Application\nName=Chromium\nExec=/usr/bin/chromium %U\n"},
            {u"firefox-esr.desktop"_s,
             "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"},
            {u"google-chrome.desktop"_s, "[Desktop Entry]\nType=Application\nName=Google Chrome\n"
                                         "Exec=/usr/bin/google-chrome-stable %U\nStartupWMClass=Google-chrome\n"},
            {u"org.telegram.desktop.desktop"_s, "[Desktop Entry]\nType=Application\nName=Telegram Desktop\n"
                                                "Exec=telegram-desktop -- %u\nStartupWMClass=TelegramDesktop\n"},
            {u"discord.desktop"_s, "[Desktop Entry]\nType=Application\nName=Discord\nExec=/usr/share/discord/Discord\n"},
            {u"com.example.Wrapped.desktop"_s,
             "[Desktop Entry]\nType=Application\nName=Wrapped\nExec=/opt/wrapped/bin/wrapped-launcher %F\n"},
            {u"org.example.LongName.desktop"_s,
             "[Desktop Entry]\nType=Application\nName=Long Name\nExec=/usr/bin/a-very-long-program-name\n"},
            {u"org.example.Scripted.desktop"_s,
             "[Desktop Entry]\nType=Application\nName=Scripted\nExec=python3 /usr/share/scripted/scripted.py\n"},
            {u"org.example.Editor.desktop"_s, "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n"},
            {u"kde4/konqueror.desktop"_s, "[Desktop Entry]\nType=Application\nName=Konqueror\nExec=konqueror\n"},
            {u"env-started.desktop"_s, "[Desktop Entry]\nType=Application\nName=Env Started\n"
                                       "Exec=env GDK_BACKEND=x11 -u FOO /opt/envapp/envapp %U\n"},
            {u"org.gnome.Shell.desktop"_s, "[Desktop Entry]\nType=Application\nName=GNOME Shell\n"
                                           "Exec=/usr/bin/gnome-shell\n"},
            {u"org.freedesktop.Bus.desktop"_s, "[Desktop Entry]\nType=Application\nName=Bus\nExec=" + sessionProgram()
                                                   + "\n"},
        };
        for (const auto &[path, content] : entries)
            QVERIFY(writeDesktopEntry(data, path, content));
        // Scanning comes after the writing, since no later slot scans again.
        m_index = DesktopEntryIndex::scan({data});
        // An entry that was dropped shows up here, and not later as a puzzling mismatch in a
        // resolve row.
        QCOMPARE(m_index.apps().size(), entries.size());
    }

    // An empty list of ids means that the unit names no app. The source of such a row is -1, a
    // filler that is not compared.
    void unitNames_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("ids");
        // The enum travels as an int, so that rows without a result can hold -1.
        QTest::addColumn<int>("source");
        const int launcher = int(UnitAppId::Source::Launcher);
        QTest::newRow("GNOME scope") << u"app-gnome-org.gnome.Evince-12345.scope"_s << QStringList{u"org.gnome.Evince"_s}
                                     << launcher;
        // A plain dash separates the parts of a unit name, so systemd writes a dash inside an id
        // as \x2d. Here google\x2dchrome stands between the launcher and 4242 and is read as
        // google-chrome.
        QTest::newRow("escaped dashes") << u"app-gnome-google\\x2dchrome-4242.scope"_s
                                        << QStringList{u"google-chrome"_s} << launcher;
        QTest::newRow("no launcher") << u"app-org.gnome.Evince-12345.scope"_s << QStringList{u"org.gnome.Evince"_s}
                                     << launcher;
        QTest::newRow("KDE's capital launcher") << u"app-KDE-org.kde.okular@12345.service"_s
                                                << QStringList{u"org.kde.okular"_s} << launcher;
        // A service may come without a random part, while a scope may not: app-firefox.scope
        // further down names nothing.
        QTest::newRow("service without random") << u"app-org.kde.amarok.service"_s
                                                << QStringList{u"org.kde.amarok"_s} << launcher;
        QTest::newRow("autostart instance") << u"app-discord@autostart.service"_s << QStringList{u"discord"_s}
                                            << launcher;
        QTest::newRow("old autostart name") << u"app-gnome-discord-autostart.service"_s << QStringList{u"discord"_s}
                                            << launcher;
        // It cannot be told from the name whether fuzzel is a launcher or the start of the id.
        // Both readings are returned, the longer one first, and the resolve row for the same unit
        // shows the installed one being picked.
        QTest::newRow("unknown launcher: two readings")
            << u"app-fuzzel-org.example.Editor-77.scope"_s
            << QStringList{u"fuzzel-org.example.Editor"_s, u"org.example.Editor"_s} << launcher;
        QTest::newRow("flatpak scope") << u"app-flatpak-com.discordapp.Discord-98765.scope"_s
                                       << QStringList{u"com.discordapp.Discord"_s} << int(UnitAppId::Source::Flatpak);
        QTest::newRow("flatpak service") << u"app-flatpak-org.telegram.desktop@12345.service"_s
                                         << QStringList{u"org.telegram.desktop"_s} << int(UnitAppId::Source::Flatpak);
        // The snap's name and the app's name are joined with an underscore:
        // snap.firefox.firefox-<uuid>.scope gives firefox_firefox.
        QTest::newRow("snap scope") << u"snap.firefox.firefox-"_s + QLatin1String(uuid) + u".scope"_s
                                    << QStringList{u"firefox_firefox"_s} << int(UnitAppId::Source::Snap);
        QTest::newRow("snap daemon") << u"snap.spotify.spotify.service"_s << QStringList{u"spotify_spotify"_s}
                                     << int(UnitAppId::Source::Snap);
        // The bus name :1.2 before the id and the instance @0 after it are both dropped.
        QTest::newRow("dbus activation") << u"dbus-:1.2-org.gnome.Nautilus@0.service"_s
                                         << QStringList{u"org.gnome.Nautilus"_s} << int(UnitAppId::Source::DBus);
        // A terminal's scope for a shell carries just a random number, so there is no id to find
        // in it.
        QTest::newRow("terminal's own scope") << u"vte-spawn-228ae109-a869-4533-8988-65ea4c10b492.scope"_s
                                              << QStringList() << -1;
        QTest::newRow("session scope") << u"session-2.scope"_s << QStringList() << -1;
        QTest::newRow("app slice") << u"app.slice"_s << QStringList() << -1;
        // The word hook stands where an app's name would, and must not be read as an app of the
        // snap.
        QTest::newRow("snap hook") << u"snap.firefox.hook.configure-"_s + QLatin1String(uuid) + u".scope"_s
                                   << QStringList() << -1;
        // Between the two dashes the id is empty, which counts as no app and not as an app with an
        // empty id.
        QTest::newRow("nothing between") << u"app--1.scope"_s << QStringList() << -1;
        QTest::newRow("scope without random") << u"app-firefox.scope"_s << QStringList() << -1;
        // \x2 lacks its second hex digit. It stays in the id as plain text, and the rest of the
        // name is still read.
        QTest::newRow("broken escape kept") << u"app-gnome-a\\x2-1.scope"_s << QStringList{u"a\\x2"_s} << launcher;
    }
    void unitNames()
    {
        QFETCH(QString, unit);
        QFETCH(QStringList, ids);
        QFETCH(int, source);
        const auto app = UnitAppId::fromUnit(unit);
        // Whether there is a result is compared first, so that a row expecting none fails when
        // something is found. The ids are then compared in order, because their order is that of
        // preference.
        QCOMPARE(app.has_value(), !ids.isEmpty());
        if (app) {
            QCOMPARE(app->ids, ids);
            QCOMPARE(int(app->source), source);
        }
    }

    // Each row holds the whole text of a cgroup file; an empty id means that no app unit is in it.
    void cgroupPaths_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("id");
        QTest::newRow("unified") << QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                               "app-gnome-firefox\\x2desr-3000.scope\n")
                                 << u"firefox-esr"_s;
        // With both hierarchies mounted, the 0:: line holds only the root. The path has to come
        // from the name=systemd line, and the pids line is passed over.
        QTest::newRow("hybrid: systemd's hierarchy")
            << QByteArray("12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/"
                          "app.slice/app-org.kde.dolphin@ab12.service\n0::/\n")
            << u"org.kde.dolphin"_s;
        // The last folder, worker, is no unit, so the search has to go on to the folders above it.
        QTest::newRow("sub-cgroup of an app") << QByteArray("0::/app.slice/app-gnome-steam-9.scope/worker\n")
                                              << u"steam"_s;
        // An app started from a terminal can sit in a scope inside the terminal's. The inner one
        // tells what the process is, so discord wins over org.gnome.Terminal.
        QTest::newRow("deepest app unit wins")
            << QByteArray("0::/app.slice/app-gnome-org.gnome.Terminal-1.scope/app-gnome-discord-2.scope\n")
            << u"discord"_s;
        QTest::newRow("no app unit") << QByteArray("0::/user.slice/user-1000.slice/session-2.scope\n") << QString();
        // The length is passed because the text contains a NUL byte, where a QByteArray made from
        // the bare literal would end.
        QTest::newRow("garbage") << QByteArray("\xff\xfe::\n\n:::\0x", 10) << QString();
    }
    void cgroupPaths()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, id);
        // Two steps run together: one picks the path out of the file, the other finds the app unit
        // in that path. value(0) takes the first reading and gives an empty string for an empty
        // list.
        const auto app = UnitAppId::fromPath(UnitAppId::cgroupPath(file));
        QCOMPARE(app ? app->ids.value(0) : QString(), id);
    }

    // Desktop file names, Flatpak ids and snap names of one app have to end in one id. An id that
    // is already canonical maps to itself, and an unknown one such as org.gnome.Evince comes back
    // unchanged.
    void aliases_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("canonical");
        // The last two rows are bounds for snap names: chromium_chromium has two equal halves and
        // is recognised, while gimp_gimp-tool, with unequal halves, and a_a_a, with three parts,
        // stay whole.
        const QList<std::pair<const char *, const char *>> rows{
            {"chromium", "org.chromium.Chromium"},
            {"org.chromium.Chromium", "org.chromium.Chromium"},
            {"chromium_chromium", "org.chromium.Chromium"},
            {"google-chrome", "com.google.Chrome"},
            {"com.google.Chrome", "com.google.Chrome"},
            {"firefox", "org.mozilla.firefox"},
            {"firefox-esr", "org.mozilla.firefox"},
            {"firefox_firefox", "org.mozilla.firefox"},
            {"brave-browser", "com.brave.Browser"},
            {"microsoft-edge", "com.microsoft.edgemac"},
            {"com.microsoft.Edge", "com.microsoft.edgemac"},
            {"vivaldi-stable", "com.vivaldi.Vivaldi"},
            {"opera", "com.operasoftware.Opera"},
            {"com.opera.Opera", "com.operasoftware.Opera"},
            {"steam", "com.valvesoftware.steam"},
            {"com.valvesoftware.Steam", "com.valvesoftware.steam"},
            {"discord", "com.hnc.Discord"},
            {"com.discordapp.Discord", "com.hnc.Discord"},
            {"slack", "com.tinyspeck.slackmacgap"},
            {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
            {"telegram-desktop", "org.telegram.desktop"},
            {"telegramdesktop", "org.telegram.desktop"},
            {"telegram-desktop_telegram-desktop", "org.telegram.desktop"},
            {"signal-desktop", "org.signal.Signal"},
            {"thunderbird", "org.mozilla.Thunderbird"},
            {"spotify", "com.spotify.Client"},
            {"spotify_spotify", "com.spotify.Client"},
            {"org.gnome.Evince", "org.gnome.Evince"},
            {"kde4-konqueror", "kde4-konqueror"},
            {"gimp_gimp-tool", "gimp_gimp-tool"},
            {"a_a_a", "a_a_a"},
        };
        // The id is also the row's name, so that a failure shows which one went wrong.
        for (const auto &[id, canonical] : rows)
            QTest::newRow(id) << QString::fromLatin1(id) << QString::fromLatin1(canonical);
    }
    void aliases()
    {
        QFETCH(QString, id);
        QFETCH(QString, canonical);
        QCOMPARE(AppAliases::canonical(id), canonical);
    }

    void flatpakInfo_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("id");
        QTest::newRow("application") << QByteArray("[Application]\nname=org.mozilla.firefox\nruntime=x\n")
                                     << u"org.mozilla.firefox"_s;
        // Blanks round the key and the value are dropped. The name under [Instance] comes first in
        // the text and still must not be taken, since only the [Application] group counts.
        QTest::newRow("spaces round the key")
            << QByteArray("[Instance]\nname=nope\n\n[Application]\n  name = com.slack.Slack  \n")
            << u"com.slack.Slack"_s;
        QTest::newRow("a runtime, no app") << QByteArray("[Runtime]\nname=org.freedesktop.Platform\n") << QString();
        QTest::newRow("name in another group") << QByteArray("[Instance]\nname=org.example.App\n") << QString();
        // The text is checked for the form of an app id, so a path is refused even though it
        // stands under the right key.
        QTest::newRow("not an app id") << QByteArray("[Application]\nname=../../etc/passwd\n") << QString();
        // An app id has several elements with dots between them; a single word is not enough.
        QTest::newRow("one element") << QByteArray("[Application]\nname=firefox\n") << QString();
        // The explicit length of 22 keeps the NUL bytes in the data, the first of which is its
        // very first byte.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff[Application\x00name=\xfe\xfd", 22) << QString();
        // The id is 304 characters long, org. and 300 letters, which is more than is accepted.
        QTest::newRow("too long") << QByteArray("[Application]\nname=org." + QByteArray(300, 'a') + "\n") << QString();
    }
    void flatpakInfo()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, id);
        // No result and an empty id are treated alike here; the rows only ask whether an app was
        // named.
        QCOMPARE(AppIdentity::flatpakId(info).value_or(QString()), id);
    }

    // One process in a fake /proc, against the entries of initTestCase.
    void resolve_data()
    {
        QTest::addColumn<ProcFixture::Process>("proc");
        QTest::addColumn<QString>("id");

        // The sandbox's file is read only in a Flatpak app's scope: there it
        // names the app, before the scope's name.
        auto flatpak = process("/app/lib/firefox/firefox", {"/app/lib/firefox/firefox"}, "firefox");
        flatpak.flatpakInfo = "[Application]\nname=org.mozilla.firefox\n";
        flatpak.cgroup = "0::/app.slice/app-flatpak-org.mozilla.firefox-4.scope\n";
        QTest::newRow("flatpak info") << flatpak << u"org.mozilla.firefox"_s;
        // The two clues now disagree, Firefox in the file and Discord in the scope, which shows
        // that the file is asked first.
        auto flatpakBeatsScope = flatpak;
        flatpakBeatsScope.cgroup = "0::/app.slice/app-flatpak-com.discordapp.Discord-5.scope\n";
        QTest::newRow("flatpak info before the scope") << flatpakBeatsScope << u"org.mozilla.firefox"_s;
        // The file still says Firefox, but the scope is not a Flatpak one, so the unit decides.
        // Its discord comes out as com.hnc.Discord, because resolving ends in the canonical id.
        auto infoOutsideAScope = flatpak;
        infoOutsideAScope.cgroup = "0::/app.slice/app-gnome-discord-5.scope\n";
        QTest::newRow("flatpak info outside a Flatpak scope: not read") << infoOutsideAScope << u"com.hnc.Discord"_s;
        // Scope and program both lead to Chromium. The rows built from this one therefore show
        // that a bad info file is passed over, but not which of the later rules answered.
        auto garbageInfo = process("/usr/lib/chromium/chromium", {"/usr/lib/chromium/chromium"}, "chromium");
        garbageInfo.cgroup = "0::/app.slice/app-flatpak-org.chromium.Chromium-6.scope\n";
        garbageInfo.flatpakInfo = QByteArray("\xff\xfe[Application]\nname=\x01\x02", 23);
        QTest::newRow("garbage flatpak info: the next rule") << garbageInfo << u"org.chromium.Chromium"_s;
        // Opening a pipe waits for a writer that never comes.
        auto pipeInfo = garbageInfo;
        pipeInfo.flatpakInfoNode = ProcFixture::Process::Node::Pipe;
        QTest::newRow("flatpak info a pipe: the next rule") << pipeInfo << u"org.chromium.Chromium"_s;
        auto folderInfo = garbageInfo;
        folderInfo.flatpakInfoNode = ProcFixture::Process::Node::Folder;
        QTest::newRow("flatpak info a folder: the next rule") << folderInfo << u"org.chromium.Chromium"_s;
        QTest::newRow("flatpak scope") << inUnit("app-flatpak-com.discordapp.Discord-98765.scope") << u"com.hnc.Discord"_s;
        QTest::newRow("GNOME scope, escaped dash") << inUnit("app-gnome-firefox\\x2desr-4242.scope")
                                                   << u"org.mozilla.firefox"_s;
        QTest::newRow("scope without launcher") << inUnit("app-org.telegram.desktop-0b1c2d.scope")
                                                << u"org.telegram.desktop"_s;
        QTest::newRow("KDE service") << inUnit("app-KDE-org.example.Editor@a1b2.service") << u"org.example.Editor"_s;
        QTest::newRow("autostart service") << inUnit("app-discord@autostart.service") << u"com.hnc.Discord"_s;
        // Of the two readings only org.example.Editor has a desktop entry, and that settles the
        // choice.
        QTest::newRow("unknown launcher, installed app") << inUnit("app-fuzzel-org.example.Editor-77.scope")
                                                         << u"org.example.Editor"_s;
        QTest::newRow("snap scope") << inUnit("snap.firefox.firefox-" + QByteArray(uuid) + ".scope")
                                    << u"org.mozilla.firefox"_s;
        QTest::newRow("D-Bus activated app") << inUnit("dbus-:1.2-org.example.Editor@0.service")
                                             << u"org.example.Editor"_s;
        // Any service can be started over D-Bus, so such a name counts only when a desktop entry
        // backs it. The index has one for org.example.Editor and none for this name.
        QTest::newRow("D-Bus service that is no app") << inUnit("dbus-:1.2-org.freedesktop.portal.IBus@0.service")
                                                      << QString();

        // The launch variable holds a full path. The id is what follows the applications folder in
        // it, so the path has to lie in the data folder that was scanned.
        const QByteArray entries = m_data.path().toUtf8() + "/applications/";
        QTest::newRow("launched desktop file, this process")
            << withEnvironment({"HOME=/home/u", "GIO_LAUNCHED_DESKTOP_FILE=" + entries + "kde4/konqueror.desktop",
                                "GIO_LAUNCHED_DESKTOP_FILE_PID=" + QByteArray::number(pid)})
            << u"kde4-konqueror"_s;
        // Children inherit the environment, so the variable alone does not tell who was launched.
        // The number 4000 is the parent's and not 4242, hence this process is not the app that was
        // started.
        QTest::newRow("launched desktop file, the parent's")
            << withEnvironment({"GIO_LAUNCHED_DESKTOP_FILE=" + entries + "discord.desktop",
                                "GIO_LAUNCHED_DESKTOP_FILE_PID=4000"})
            << QString();
        // Without the number it cannot be told whether the variable was inherited, so it is
        // ignored.
        QTest::newRow("launched desktop file without its number")
            << withEnvironment({"GIO_LAUNCHED_DESKTOP_FILE=" + entries + "discord.desktop"}) << QString();
        // The launch variables are valid for this very process and name Discord, yet the scope's
        // Editor is expected: the unit is asked before the environment.
        auto scopeBeatsEnvironment = withEnvironment({"GIO_LAUNCHED_DESKTOP_FILE=" + entries + "discord.desktop",
                                                      "GIO_LAUNCHED_DESKTOP_FILE_PID=" + QByteArray::number(pid)});
        scopeBeatsEnvironment.cgroup = "0::/app.slice/app-gnome-org.example.Editor-3.scope\n";
        QTest::newRow("scope before launched desktop file") << scopeBeatsEnvironment << u"org.example.Editor"_s;

        // The entry starts /usr/bin/chromium while another file is running. The two share only the
        // last part of their paths.
        QTest::newRow("exe beside its wrapper")
            << process("/usr/lib/chromium/chromium", {"/usr/lib/chromium/chromium", "--type=renderer"}, "chromium")
            << u"org.chromium.Chromium"_s;
        // The kernel adds " (deleted)" to the link once the file is gone or replaced. An app that
        // keeps running through its upgrade must keep its id.
        QTest::newRow("exe replaced by an upgrade")
            << process("/usr/lib/firefox-esr/firefox-esr (deleted)", {"firefox-esr"}, "firefox-esr")
            << u"org.mozilla.firefox"_s;
        // Neither the executable's path nor the name chrome fits an entry; only argv[0] equals the
        // program of the Exec line.
        QTest::newRow("argv[0] set by a wrapper's exec -a")
            << process("/opt/google/chrome/chrome", {"/usr/bin/google-chrome-stable"}, "chrome")
            << u"com.google.Chrome"_s;
        // Some programs overwrite their arguments with one long title. The program is then the
        // part before the first space, and with no readable executable it is the only useful clue.
        QTest::newRow("title rewritten into argv[0]")
            << process({}, {"/usr/bin/google-chrome-stable --type=zygote --no-sandbox"}, "chrome")
            << u"com.google.Chrome"_s;
        // The kernel keeps 15 bytes of a process name, so a-very-long-program-name arrives as
        // a-very-long-pro and has to be matched as a cut name.
        QTest::newRow("comm cut to 15 bytes") << process({}, {}, "a-very-long-pro") << u"org.example.LongName"_s;
        // The entry starts telegram-desktop, which nothing here is called. The kernel name equals
        // its StartupWMClass, and that is enough.
        QTest::newRow("StartupWMClass") << process("/opt/Telegram/Telegram", {"Telegram"}, "TelegramDesktop")
                                        << u"org.telegram.desktop"_s;
        // The Exec program is wrapped-launcher, so that does not fit. The word wrapped equals, but
        // for case, the entry's Name and the last element of its id.
        QTest::newRow("one-word name") << process("/opt/other/wrapped", {"wrapped"}, "wrapped")
                                       << u"com.example.Wrapped"_s;
        // The executable is the shell, so the app has to be found through the script in argv[1].
        QTest::newRow("wrapper script") << process("/usr/bin/dash", {"/bin/sh", "/opt/wrapped/bin/wrapped-launcher", "a.txt"},
                                                   "wrapped-launche")
                                        << u"com.example.Wrapped"_s;
        // The option -u has to be skipped to reach the script, on the process's side as well as
        // python3 on the entry's side.
        QTest::newRow("script of an interpreter")
            << process("/usr/bin/python3.11", {"python3", "-u", "/usr/share/scripted/scripted.py"}, "python3")
            << u"org.example.Scripted"_s;
        // The Scripted entry's Exec also begins with python3. An interpreter alone must not match
        // it, or every Python process would pass for that app.
        QTest::newRow("bare interpreter") << process("/usr/bin/python3.11", {"python3"}, "python3") << QString();
        // The entry's Exec starts with env. Its assignment GDK_BACKEND=x11 and the option -u with
        // its argument FOO are skipped before the program is found.
        QTest::newRow("program behind env") << process("/opt/envapp/envapp", {"/opt/envapp/envapp"}, "envapp")
                                            << u"env-started"_s;
        QTest::newRow("unknown program") << process("/usr/bin/vim", {"vim"}, "vim") << QString();

        auto vanished = process("/usr/lib/chromium/chromium", {"chromium"}, "chromium");
        vanished.statOnly = true;
        // The kernel name is kept in stat, the one file left, so it is still read. With chromium
        // there the row would find an app after all.
        vanished.comm = "bash";
        QTest::newRow("every file gone but stat") << vanished << QString();
        auto unreadable = process({}, {}, "bash");
        unreadable.cgroup.clear();
        QTest::newRow("nothing readable") << unreadable << QString();
        QTest::newRow("exe not UTF-8") << process("/opt/\xff\xfe/x", {"\xff"}, "\xfe\xff") << QString();
        auto badCgroup = process("/usr/bin/vim", {"vim"}, "vim");
        badCgroup.cgroup = QByteArray(5000, '\xff');
        QTest::newRow("cgroup garbage") << badCgroup << QString();
        // A variable of 70000 bytes, one with no name, one with no value and a path that is not
        // UTF-8: none of them may lead to an app.
        auto badEnvironment = withEnvironment({QByteArray(70000, 'x'), "=", "GIO_LAUNCHED_DESKTOP_FILE_PID",
                                               "GIO_LAUNCHED_DESKTOP_FILE=\xff.desktop"});
        QTest::newRow("environment garbage") << badEnvironment << QString();

        // The session is never an app, whatever names it; a name is no
        // session program.
        QTest::newRow("the message bus, though an entry names it")
            << process(sessionProgram(), {sessionProgram()}, "dbus-daemon") << QString();
        // The builder's bash is replaced by the bus daemon, while the scope still names the
        // Editor. The session check has to win over the unit.
        auto busInScope = inUnit("app-gnome-org.example.Editor-5.scope");
        busInScope.exe = sessionProgram();
        busInScope.comm = "dbus-daemon";
        QTest::newRow("the message bus in an app's scope") << busInScope << QString();
        // Only the file's name is that of the shell; the file itself lies in a home folder. It is
        // therefore resolved like any other program and finds the shell's entry by name.
        QTest::newRow("a program of the user's named like the shell")
            << process("/home/ann/gnome-shell", {"gnome-shell"}, "gnome-shell") << u"org.gnome.Shell"_s;
        // A process can set its own kernel name. As long as the executable can be read, the
        // executable decides.
        auto renamed = process("/usr/bin/editor", {"editor"}, "gnome-session-b");
        QTest::newRow("a process that calls itself the session") << renamed << u"org.example.Editor"_s;
        // With no executable to contradict it, the kernel name is believed, and the process counts
        // as part of the session even inside an app's scope.
        auto unreadableSession = process({}, {}, "gnome-session-b");
        unreadableSession.cgroup = "0::/app.slice/app-gnome-org.example.Editor-3.scope\n";
        QTest::newRow("the session's kernel name, executable unreadable") << unreadableSession << QString();
    }
    void resolve()
    {
        QFETCH(ProcFixture::Process, proc);
        QFETCH(QString, id);
        const auto resolved = resolvedAlone(proc, m_index);
        // No value means that the fixture could not be written or its stat not read; an empty
        // string means that no app was found. Checking this first keeps a broken fixture from
        // passing as "no app".
        QVERIFY(resolved);
        QCOMPARE(*resolved, id);
    }

    void statFields_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<qint64>("ppid");
        QTest::addColumn<quint64>("start");
        // What follows the name in a stat line: the state S, the parent 17, and as field 22 of the
        // whole line the start time 987654.
        const QByteArray tail = " S 17 4242 4242 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 987654 1024 12\n";
        QTest::newRow("plain") << "4242 (vim)" + tail << true << QByteArray("vim") << qint64(17) << quint64(987654);
        // A process name may itself contain parentheses, so it ends at the last one in the line.
        // Stopping at the first would give the name a and shift the fields after it.
        QTest::newRow("name with ) and spaces")
            << "4242 (a) b (c) d)" + tail << true << QByteArray("a) b (c) d") << qint64(17) << quint64(987654);
        // The number in the file has to be that of the process asked for, and 4243 is not 4242.
        QTest::newRow("another pid's file") << "4243 (vim)" + tail << false << QByteArray() << qint64(0) << quint64(0);
        // The line ends long before the start time. A partial result would be worse than none, so
        // nothing is returned.
        QTest::newRow("cut short") << QByteArray("4242 (vim) S 17 4242") << false << QByteArray() << qint64(0)
                                   << quint64(0);
        QTest::newRow("no parentheses") << "4242 vim" + tail << false << QByteArray() << qint64(0) << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << qint64(0) << quint64(0);
        // The parent and the start time are words here, which must make the line invalid and not
        // count as 0.
        QTest::newRow("words for numbers")
            << QByteArray("4242 (vim) S x 4242 4242 0 -1 y 0 0 0 0 0 0 0 0 20 0 1 0 z 1024 12\n") << false
            << QByteArray() << qint64(0) << quint64(0);
    }
    void statFields()
    {
        QFETCH(QByteArray, stat);
        QFETCH(bool, valid);
        QTemporaryDir dir;
        ProcFixture fixture(dir.path());
        // The bytes go down as they are, since several rows hold lines that no valid process
        // description would produce.
        QVERIFY(fixture.write(pid, u"stat"_s, stat));
        const auto parsed = ProcFs::stat(fixture.root(), pid);
        QCOMPARE(parsed.has_value(), valid);
        if (parsed) {
            // QTEST compares with the named column directly. In rows marked invalid those columns
            // are fillers and are not looked at.
            QTEST(parsed->comm, "comm");
            QTEST(parsed->ppid, "ppid");
            QTEST(parsed->startTime, "start");
        }
    }

private:
    // The folder is deleted along with this object, so the entries stay on disk while the slots
    // run.
    QTemporaryDir m_data;
    // Empty until initTestCase has scanned the folder.
    DesktopEntryIndex m_index;
};

// Runs on a QCoreApplication, so no display is needed. The class is defined in a .cpp file, which
// is why moc's output is included after it.
QTEST_GUILESS_MAIN(TestAppIdentity)
#include "tst_appidentity.moc"
