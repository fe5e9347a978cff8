/*
 * Checks that turning autostart on and off leaves on disk what a desktop will act on. Each test
 * points an XdgAutostart at a fresh temporary folder, so runs share no state and the user's own
 * entries stay untouched. Entries for awkward program paths are compared with the expected text,
 * passed to the external desktop-file-validate, then parsed back through DesktopEntryFile and
 * DesktopExec, so writer and reader have to agree. Hand-made files exercise isEnabled() by itself,
 * and the remaining tests cover repeated switching and paths that cannot be written or removed.
 */
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/workspace/DesktopEntry.h"
#include "platform/linux/workspace/DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The folder is made first because a new temporary folder has no autostart folder in it yet.
    // Opening for writing alone truncates, so earlier content does not survive.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing with a non-empty entry also fails
    // when the file is missing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What desktop-file-validate says about the file; empty when it is content.
QString validatorComplaints(const QString &path)
{
    QProcess validate;
    validate.start(u"desktop-file-validate"_s, {path});
    // This is also false when the program could not be started at all, so a machine without the
    // validator fails the test with a reason instead of passing.
    if (!validate.waitForFinished(30000))
        return u"desktop-file-validate did not run: "_s + validate.errorString();
    const QString said = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // An empty result means success to the caller, so a failure that printed nothing still needs
    // some text.
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return said.isEmpty() ? u"desktop-file-validate failed"_s : said;
    // Warnings printed with exit code 0 are returned too, and fail the test just as errors do.
    return said.trimmed();
}

} // namespace

class TestXdgAutostart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theEntryStartsThisVeryProgram_data()
    {
        QTest::addColumn<QString>("program");
        // Two layers of escaping meet here: quoting an argument puts a backslash before some
        // characters, then the entry's string syntax doubles every backslash. The C++ literals add
        // a third layer on top.
        QTest::addColumn<QString>("exec"); // the Exec line as the file holds it
        QTest::newRow("installed") << u"/usr/bin/inkfence"_s << u"Exec=/usr/bin/inkfence"_s;
        QTest::newRow("a space") << u"/home/jo/my builds/inkfence"_s << u"Exec=\"/home/jo/my builds/inkfence\""_s;
        QTest::newRow("a quote and an apostrophe")
            << u"/home/jo/\"new\" jo's/inkfence"_s << u"Exec=\"/home/jo/\\\\\"new\\\\\" jo's/inkfence\""_s;
        QTest::newRow("a dollar and a backtick")
            << u"/opt/$HOME/`x`/inkfence"_s << u"Exec=\"/opt/\\\\$HOME/\\\\`x\\\\`/inkfence\""_s;
        // One backslash in the path becomes two by quoting and four by string escaping, so the
        // file holds four.
        QTest::newRow("a backslash") << u"/opt/back\\slash/inkfence"_s
                                     << u"Exec=\"/opt/back\\\\\\\\slash/inkfence\""_s;
        // A lone % would start a field code such as %f, so it is doubled. It does not call for
        // quotes by itself; the space in the next row does.
        QTest::newRow("a percent sign") << u"/opt/100%/inkfence"_s << u"Exec=/opt/100%%/inkfence"_s;
        QTest::newRow("a percent sign in quotes") << u"/opt/100% sure/inkfence"_s
                                                  << u"Exec=\"/opt/100%% sure/inkfence\""_s;
        QTest::newRow("shell syntax") << u"/opt/a;b&c|d>e<f~g*h?i#j(k)/inkfence"_s
                                      << u"Exec=\"/opt/a;b&c|d>e<f~g*h?i#j(k)/inkfence\""_s;
        QTest::newRow("letters beyond ASCII") << u"/home/zoë/Schreibtisch/inkfence"_s
                                              << u"Exec=/home/zoë/Schreibtisch/inkfence"_s;
    }
    void theEntryStartsThisVeryProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir home;
        XdgAutostart autostart(home.path(), program);
        QVERIFY(autostart.setEnabled(true));
        QCOMPARE(autostart.path(), home.filePath(u"autostart/com.quillstreak.inkfence.desktop"_s));
        // Splitting into lines makes contains() match a whole line, so a TryExec line or a longer
        // Exec line cannot pass for the expected one.
        const QStringList lines = QString::fromUtf8(readFile(autostart.path())).split(u'\n');
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(u"X-GNOME-Autostart-enabled=true"_s));
        QCOMPARE(validatorComplaints(autostart.path()), QString());

        // Read back as a desktop reads it, the entry runs `program` and
        // nothing else, and is skipped once `program` is gone.
        const std::optional<DesktopEntry> entry = DesktopEntryFile::read(autostart.path());
        QVERIFY(entry);
        QCOMPARE(entry->name, u"Inkfence"_s);
        // TryExec holds a plain path, not a command line, so it must come back without the quotes
        // and percent doubling that Exec needs.
        QCOMPARE(entry->tryExec, program);
        const std::optional<QStringList> args = DesktopExec::split(entry->exec);
        QVERIFY(args);
        // Exactly one command with exactly one argument: a path with spaces, such as "/home/jo/my
        // builds/inkfence", must not fall apart into several words.
        QCOMPARE(DesktopExec::commands(*args, {}), QList<QStringList>{{program}});
    }

    void enabledAsTheDesktopReadsIt_data()
    {
        QTest::addColumn<QByteArray>("content"); // the file; null: no file
        QTest::addColumn<bool>("enabled");
        // The rows below edit this text. Appending a key works only while the entry ends in a
        // newline and [Desktop Entry] is its last group.
        const QByteArray ours = XdgAutostart::entry(u"/usr/bin/inkfence"_s);
        QTest::newRow("no entry") << QByteArray() << false;
        QTest::newRow("ours") << ours << true;
        QTest::newRow("hidden") << ours + "Hidden=true\n" << false;
        QTest::newRow("switched off by GNOME Tweaks")
            << QByteArray(ours).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")
            << false;
        QTest::newRow("switched off, with spaces")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Inkfence\nExec=inkfence\n"
                          "X-GNOME-Autostart-enabled = false\n")
            << false;
        QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nName=Inkfence\nExec=inkfence\nHidden=false\n")
                                    << true;
        // Only keys in the [Desktop Entry] group count; the same keys under an action must not
        // switch the entry off.
        QTest::newRow("keys of another group")
            << QByteArray("[Desktop Entry]\nName=Inkfence\nExec=inkfence\n[Desktop Action x]\nHidden=true\n"
                          "X-GNOME-Autostart-enabled=false\n")
            << true;
        QTest::newRow("commented out") << QByteArray("[Desktop Entry]\nName=Inkfence\nExec=inkfence\n#Hidden=true\n")
                                       << true;
    }
    void enabledAsTheDesktopReadsIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        QTemporaryDir home;
        XdgAutostart autostart(home.path(), u"/usr/bin/inkfence"_s);
        // Null, not merely empty, means no file: the autostart folder is then not created either.
        if (!content.isNull())
            QVERIFY(writeFile(autostart.path(), content));
        QCOMPARE(autostart.isEnabled(), enabled);
    }

    void offRemovesTheEntryAndOnWritesItAgain()
    {
        QTemporaryDir home;
        XdgAutostart autostart(home.path(), u"/usr/bin/inkfence"_s);
        QVERIFY(!autostart.isEnabled());
        // Switching off with no entry there has to succeed, since the wanted state already holds.
        QVERIFY(autostart.setEnabled(false)); // already off
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        QCOMPARE(readFile(autostart.path()), XdgAutostart::entry(u"/usr/bin/inkfence"_s));

        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(autostart.path()));

        // An entry the user switched off elsewhere is replaced by ours.
        QVERIFY(writeFile(autostart.path(), XdgAutostart::entry(u"/old/inkfence"_s) + "Hidden=true\n"));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        QCOMPARE(readFile(autostart.path()), XdgAutostart::entry(u"/usr/bin/inkfence"_s));
        // Written whole, in one step: no stray file beside it.
        QCOMPARE(QDir(home.filePath(u"autostart"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{XdgAutostart::fileName()});
    }

    void whatCannotBeChangedIsSaid()
    {
        // Something in the way, which even root cannot write through.
        QTemporaryDir home;
        // A plain file takes the folder's name, so the folder for the entry cannot be created.
        QVERIFY(writeFile(home.filePath(u"autostart"_s), "not a folder"));
        XdgAutostart blocked(home.path(), u"/usr/bin/inkfence"_s);
        QVERIFY(!blocked.setEnabled(true));
        QVERIFY(!blocked.isEnabled());

        QTemporaryDir other;
        XdgAutostart stuck(other.path(), u"/usr/bin/inkfence"_s);
        // The entry's own path becomes a folder with something in it, which neither a file removal
        // nor a plain rmdir can take away.
        QVERIFY(QDir().mkpath(stuck.path() + u"/in-the-way"_s));
        QVERIFY(!stuck.setEnabled(false));
    }
};

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdgautostart.moc"
