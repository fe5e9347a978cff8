#include "platform/linux/desktop/DesktopUrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The processes this one has started and not yet reaped.
QStringList childProcesses()
{
    QStringList pids;
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(u"/proc/self/task/%1/children"_s.arg(task));
        if (list.open(QIODevice::ReadOnly))
            pids << QString::fromLatin1(list.readAll()).split(u' ', Qt::SkipEmptyParts);
    }
    return pids;
}

} // namespace

// The sign-in page goes through xdg-open as the user's PATH finds it: here
// a stand-in that ends as xdg-open does when it handed the address to a
// browser (0) or found none (3), is killed, cannot be run, is not there, or
// runs on as long as the browser it started.
class TestDesktopUrlOpener : public QObject {
    Q_OBJECT
    QByteArray m_path;

private Q_SLOTS:
    void initTestCase() { m_path = qgetenv("PATH"); }
    void cleanup() { qputenv("PATH", m_path); }

    void opensThroughXdgOpen_data()
    {
        QTest::addColumn<QByteArray>("body"); // the stand-in after it noted its arguments; null: none there
        QTest::addColumn<QByteArray>("shell");
        QTest::addColumn<int>("settleMsecs");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("opened");
        const QByteArray sh = "/bin/sh";
        QTest::newRow("a browser took it") << QByteArray("exit 0") << sh << 10000 << true << true;
        QTest::newRow("no browser found") << QByteArray("exit 3") << sh << 10000 << true << false;
        QTest::newRow("killed") << QByteArray("kill -9 $$") << sh << 10000 << true << false;
        QTest::newRow("cannot be run") << QByteArray("exit 0") << QByteArray("/no/such/shell") << 10000 << true
                                       << false;
        QTest::newRow("not there") << QByteArray() << sh << 10000 << false << false;
        // Gives up only once the settle time is over: that says nothing.
        QTest::newRow("runs on with the browser")
            << QByteArray("read go <\"${0%/*}/go\"; exit 3") << sh << 200 << true << true;
    }
    void opensThroughXdgOpen()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, shell);
        QFETCH(int, settleMsecs);
        QFETCH(bool, starts);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        const QString go = bin.filePath(u"go"_s);
        QCOMPARE(mkfifo(QFile::encodeName(go).constData(), 0600), 0);
        if (!body.isNull()) {
            QFile standIn(bin.filePath(u"xdg-open"_s));
            QVERIFY(standIn.open(QIODevice::WriteOnly));
            standIn.write("#!" + shell + "\nprintf '%s\\n' \"$@\" >\"${0%/*}/asked\"\n" + body + "\n");
            standIn.close();
            QVERIFY(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        qputenv("PATH", QFile::encodeName(bin.path()));

        DesktopUrlOpener opener(settleMsecs);
        const QUrl page(u"https://studio.example/focus-auth?device=Writer%27s%20Desk"_s);
        QList<bool> told;
        QCOMPARE(opener.open(page, [&](bool result) { told << result; }), starts);
        if (starts)
            QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
        QCOMPARE(told, starts ? QList<bool>{opened} : QList<bool>{});
        if (!body.isNull() && shell == "/bin/sh") {
            // The address as it is, alone.
            QTRY_VERIFY(QFileInfo::exists(bin.filePath(u"asked"_s)));
            QFile asked(bin.filePath(u"asked"_s));
            QVERIFY(asked.open(QIODevice::ReadOnly));
            QCOMPARE(asked.readAll(), page.toEncoded() + '\n');
        }

        // What the stand-in does after it settled changes nothing.
        if (body.contains("go")) {
            QFile release(go);
            QVERIFY(release.open(QIODevice::WriteOnly));
            release.write("\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 10000);
        QCOMPARE(told, starts ? QList<bool>{opened} : QList<bool>{});
    }
};

QTEST_GUILESS_MAIN(TestDesktopUrlOpener)
#include "tst_desktopurlopener.moc"
