#include "platform/linux/desktop/UnitGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString unit = u"inkfence.service"_s;

// A home in a temporary folder: the user's config folder for units, the
// data folder where a folder install puts the unit, and a system folder
// where a package puts it. This test's program is in neither install.
struct Home {
    QTemporaryDir dir;
    QString user() const { return dir.path() + u"/config/systemd/user"_s; }
    QString installed() const { return dir.path() + u"/data/systemd/user"_s; }
    QString system() const { return dir.path() + u"/usr/lib/systemd/user"_s; }
    QString outside() const { return dir.path() + u"/outside"_s; }
    UnitGuard::Folders folders() const { return {{user()}, {installed(), system()}, {installed()}}; }
};

void write(const QString &path, const QByteArray &text = "[Service]\nRestart=no\n")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void link(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(QFile::link(target, path));
}

bool present(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

struct Row {
    const char *name;
    std::function<void(const Home &)> make;
    // Relative to the home's folder.
    QStringList gone;
    QStringList kept;
};

const QList<Row> &rows()
{
    static const QList<Row> table{
        {"a mask", [](const Home &h) {
             write(h.installed() + u'/' + unit, "[Service]\n");
             link(u"/dev/null"_s, h.user() + u'/' + unit);
         }, {u"config/systemd/user/inkfence.service"_s}, {u"data/systemd/user/inkfence.service"_s}},
        {"a mask of a unit installed nowhere the guard knows", [](const Home &h) {
             link(u"/dev/null"_s, h.user() + u'/' + unit);
         }, {u"config/systemd/user/inkfence.service"_s}, {}},
        {"a copy in front of the installed unit", [](const Home &h) {
             write(h.installed() + u'/' + unit, "[Service]\n");
             write(h.user() + u'/' + unit);
         }, {u"config/systemd/user/inkfence.service"_s}, {u"data/systemd/user/inkfence.service"_s}},
        {"the only unit there is, put in the config folder by hand", [](const Home &h) {
             write(h.user() + u'/' + unit, "[Service]\n");
         }, {}, {u"config/systemd/user/inkfence.service"_s}},
        {"drop-ins, a file and a link", [](const Home &h) {
             write(h.user() + u"/inkfence.service.d/override.conf"_s);
             write(h.outside() + u"/kept.conf"_s);
             link(h.outside() + u"/kept.conf"_s, h.user() + u"/inkfence.service.d/linked.conf"_s);
         }, {u"config/systemd/user/inkfence.service.d"_s}, {u"outside/kept.conf"_s}},
        {"a drop-in folder that links elsewhere", [](const Home &h) {
             write(h.outside() + u"/override.conf"_s);
             link(h.outside(), h.user() + u"/inkfence.service.d"_s);
         }, {u"config/systemd/user/inkfence.service.d"_s}, {u"outside/override.conf"_s}},
        {"a drop-in folder made read-only", [](const Home &h) {
             const QString folder = h.user() + u"/inkfence.service.d"_s;
             write(folder + u"/override.conf"_s);
             QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
         }, {u"config/systemd/user/inkfence.service.d"_s}, {}},
        {"a drop-in beside a folder install's unit", [](const Home &h) {
             write(h.installed() + u'/' + unit, "[Service]\n");
             write(h.installed() + u"/inkfence.service.d/override.conf"_s);
         }, {u"data/systemd/user/inkfence.service.d"_s}, {u"data/systemd/user/inkfence.service"_s}},
        {"a copy in the data folder in front of the package's unit", [](const Home &h) {
             write(h.system() + u'/' + unit, "[Service]\n");
             write(h.installed() + u'/' + unit);
         }, {u"data/systemd/user/inkfence.service"_s}, {u"usr/lib/systemd/user/inkfence.service"_s}},
        // The user's for every service: set aside, kept under another name.
        {"drop-ins for every service", [](const Home &h) {
             write(h.user() + u"/service.d/restart.conf"_s);
             write(h.installed() + u"/service.d/watchdog.conf"_s, "[Service]\nWatchdogSec=0\n");
             write(h.user() + u"/service.d/notes.txt"_s);
         }, {u"config/systemd/user/service.d/restart.conf"_s, u"data/systemd/user/service.d/watchdog.conf"_s},
         {u"config/systemd/user/service.d/restart.conf.inkfence-off"_s,
          u"data/systemd/user/service.d/watchdog.conf.inkfence-off"_s, u"config/systemd/user/service.d/notes.txt"_s}},
        {"drop-ins for every socket", [](const Home &h) {
             write(h.user() + u"/socket.d/override.conf"_s);
         }, {}, {u"config/systemd/user/socket.d/override.conf"_s}},
        {"another unit's mask and drop-ins", [](const Home &h) {
             link(u"/dev/null"_s, h.user() + u"/other.service"_s);
             write(h.user() + u"/other.service.d/override.conf"_s);
         }, {}, {u"config/systemd/user/other.service"_s, u"config/systemd/user/other.service.d/override.conf"_s}},
    };
    return table;
}

} // namespace

class TestUnitGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoesOnlyWhatOverridesTheUnit_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows().at(i).name) << i;
    }

    void undoesOnlyWhatOverridesTheUnit()
    {
        QFETCH(int, row);
        const Row &r = rows().at(row);
        Home home;
        QVERIFY(home.dir.isValid());
        r.make(home);
        if (QTest::currentTestFailed())
            return;

        // No manager to reach: its reload is asked and not waited for.
        UnitGuard guard(QDBusConnection(u"no manager"_s), unit, home.folders());
        for (const QString &path : r.gone)
            QVERIFY2(!present(home.dir.filePath(path)), qPrintable(path));
        for (const QString &path : r.kept)
            QVERIFY2(present(home.dir.filePath(path)), qPrintable(path));
    }

    // Written while the guard runs, in folders that did not exist when it
    // started, as `systemctl --user mask` and `edit` make them.
    void undoesWhatAppearsLater()
    {
        Home home;
        write(home.installed() + u'/' + unit, "[Service]\n");
        UnitGuard guard(QDBusConnection(u"no manager"_s), unit, home.folders());
        QSignalSpy reverted(&guard, &UnitGuard::reverted);

        link(u"/dev/null"_s, home.user() + u'/' + unit);
        QTRY_VERIFY(!present(home.user() + u'/' + unit));
        QCOMPARE(reverted.size(), 1);

        write(home.user() + u"/inkfence.service.d/override.conf"_s);
        QTRY_VERIFY(!present(home.user() + u"/inkfence.service.d"_s));
        QTRY_COMPARE(reverted.size(), 2);

        write(home.user() + u"/service.d/override.conf"_s);
        QTRY_VERIFY(!present(home.user() + u"/service.d/override.conf"_s));
        QTRY_COMPARE(reverted.size(), 3);
        QVERIFY(present(home.installed() + u'/' + unit));
    }
};

QTEST_GUILESS_MAIN(TestUnitGuard)
#include "tst_unitguard.moc"
