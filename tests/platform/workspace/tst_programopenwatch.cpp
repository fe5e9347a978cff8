// The watch on program files with real files and real execs: an exec of a
// watched program is told, as is one of the new file that replaced it; a
// read of another file, or an exec of one no longer watched, is not.

#include "platform/linux/workspace/ProgramOpenWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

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

    // As `mv notes notes.old` and a new `notes` do: the watched file goes on
    // under another name, and its path is watched again, whether the new
    // file is there before the move is read or comes a while later.
    void aProgramMovedAwayIsWatchedAgainAtItsPath_data()
    {
        QTest::addColumn<bool>("newFileAtOnce");
        QTest::newRow("new file at once") << true;
        QTest::newRow("new file later") << false;
    }
    void aProgramMovedAwayIsWatchedAgainAtItsPath()
    {
        QFETCH(bool, newFileAtOnce);
        ProgramOpenWatch watch;
        QSignalSpy opened(&watch, &ProgramOpenWatch::opened);
        const QString notes = path(u"notes"_s);
        const QString old = path(u"notes.old"_s);
        // The later tests want it, whatever happens here.
        auto putBack = qScopeGuard([&] {
            if (!QFile::exists(notes))
                copyProgram(notes);
        });
        watch.watch({QFile::encodeName(notes)});

        QFile::remove(old);
        QVERIFY(::rename(QFile::encodeName(notes).constData(), QFile::encodeName(old).constData()) == 0);
        if (!newFileAtOnce)
            QTRY_VERIFY(!watch.isWatching(QFile::encodeName(notes))); // the move is read
        QVERIFY(copyProgram(notes));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isWatching(QFile::encodeName(notes)), 3 * ProgramOpenWatch::rewatchMs);
        QTest::qWait(100); // the new file's events are read
        opened.clear();
        QVERIFY(run(notes));
        QVERIFY(opened.wait(2000));
        // The old file is no program of the app's any more.
        opened.clear();
        QVERIFY(run(old));
        QTest::qWait(100);
        QCOMPARE(opened.count(), 0);
    }

    // More events than the kernel keeps for the reader (a busy build opening
    // the programs while the event loop was held up): the move among them is
    // lost, yet the paths are watched anew and a look is asked for.
    void aProgramMovedAmidLostEventsIsWatchedAgain()
    {
        QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_s);
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const int queued = limit.readAll().trimmed().toInt();
        if (queued <= 0 || queued > 1 << 20)
            QSKIP("the kernel keeps too many inotify events to overflow them here");
        ProgramOpenWatch watch;
        QSignalSpy opened(&watch, &ProgramOpenWatch::opened);
        const QString notes = path(u"notes"_s);
        const QString other = path(u"other"_s);
        const QString old = path(u"notes.old"_s);
        auto putBack = qScopeGuard([&] {
            if (!QFile::exists(notes))
                copyProgram(notes);
        });
        watch.watch({QFile::encodeName(notes), QFile::encodeName(other)});

        // By turns, so that the kernel can't merge them into one.
        for (int i = 0; i <= queued; ++i) {
            const int fd = ::open(QFile::encodeName(i % 2 ? other : notes).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        QFile::remove(old);
        QVERIFY(::rename(QFile::encodeName(notes).constData(), QFile::encodeName(old).constData()) == 0);
        QVERIFY(copyProgram(notes));
        QVERIFY(opened.wait(2000)); // the overflow's
        QTest::qWait(100); // whatever followed it is read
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
