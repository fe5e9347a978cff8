// The watch on program files with real files and real execs: an exec of a
// watched program is told, as is one of the new file that replaced it; a
// read of another file, or an exec of one no longer watched, is not.

#include "platform/linux/workspace/ProgramOpenWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool copyProgram(const QString &to)
{
    QFile::remove(to);
    return QFile::copy(u"/bin/true"_s, to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool run(const QString &program)
{
    return QProcess::execute(program, {}) == 0;
}

} // namespace

class TestProgramOpenWatch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(copyProgram(path(u"notes"_s)));
        QVERIFY(copyProgram(path(u"other"_s)));
    }

    void anExecOfAWatchedProgramIsToldAndNothingElse()
    {
        ProgramOpenWatch watch;
        QSignalSpy opened(&watch, &ProgramOpenWatch::opened);
        watch.watch({QFile::encodeName(path(u"notes"_s))});

        QVERIFY(run(path(u"other"_s)));
        QFile other(path(u"other"_s));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QTest::qWait(100);
        QCOMPARE(opened.count(), 0);

        QVERIFY(run(path(u"notes"_s)));
        QVERIFY(opened.wait(2000));

        // Watched in place of the first: the first is let go.
        watch.watch({QFile::encodeName(path(u"other"_s))});
        opened.clear();
        QVERIFY(run(path(u"notes"_s)));
        QTest::qWait(100);
        QCOMPARE(opened.count(), 0);
    }

    void aProgramReplacedAtItsPathIsWatchedAgain()
    {
        ProgramOpenWatch watch;
        QSignalSpy opened(&watch, &ProgramOpenWatch::opened);
        const QString notes = path(u"notes"_s);
        watch.watch({QFile::encodeName(notes)});

        // As a package upgrade does: the new file written beside, renamed over.
        QVERIFY(copyProgram(notes + u".new"_s));
        QVERIFY(::rename(QFile::encodeName(notes + u".new"_s).constData(), QFile::encodeName(notes).constData()) == 0);
        QTest::qWait(100); // the replacement's events are read
        opened.clear();
        QVERIFY(run(notes));
        QVERIFY(opened.wait(2000));
    }

    void aProgramRemovedAndPutBackIsWatchedAgain()
    {
        ProgramOpenWatch watch;
        QSignalSpy opened(&watch, &ProgramOpenWatch::opened);
        const QString notes = path(u"notes"_s);
        watch.watch({QFile::encodeName(notes)});

        QVERIFY(QFile::remove(notes));
        QTest::qWait(100);
        QVERIFY(copyProgram(notes));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isWatching(QFile::encodeName(notes)), 3 * ProgramOpenWatch::rewatchMs);
        opened.clear();
        QVERIFY(run(notes));
        QVERIFY(opened.wait(2000));
    }
};

QTEST_GUILESS_MAIN(TestProgramOpenWatch)
#include "tst_programopenwatch.moc"
