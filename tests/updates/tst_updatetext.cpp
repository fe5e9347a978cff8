/*
 * Compares the functions that build update texts with the exact strings people see. Plain values
 * go in and one string comes out, with no controller, service or window involved. The exception is
 * the compiled version, which is checked against the value the build passes in.
 */
#include "updates/BuildInfo.h"
#include "updates/UpdateCardText.h"
#include "updates/UpdateText.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

// The texts of updates that people read, from plain values.
class TestUpdateText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionLabel_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << u"0.1.0"_s << u"17"_s << u"Version 0.1.0 (17)"_s;
        QTest::newRow("no build") << u"0.1.0"_s << QString() << u"Version 0.1.0 (\u2014)"_s;
        QTest::newRow("no version") << QString() << u"17"_s << u"Version \u2014 (17)"_s;
    }
    void versionLabel()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, label);
        QCOMPARE(BuildInfo::versionLabel(shortVersion, build), label);
    }

    void compiledVersionIsTheProjects()
    {
        QCOMPARE(BuildInfo::compiled().shortVersion, QStringLiteral(INKFENCE_PROJECT_VERSION));
        // The build has no fixed value to compare with, so it is only required not to be empty.
        QVERIFY(!BuildInfo::compiled().build.isEmpty());
    }

    // The button depends only on the known version and the note only on blocking: the last two
    // rows share a button and differ in their note.
    void card_data()
    {
        QTest::addColumn<std::optional<QString>>("available");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("note");
        const QString free = u"Updates install only when you choose."_s;
        const QString waiting =
            u"Finish your goal or sprint to update. Updates will be available here when blocking ends."_s;
        QTest::newRow("nothing known") << std::optional<QString>() << false << u"Check for Updates\u2026"_s << free;
        QTest::newRow("update known") << std::optional<QString>(u"0.2"_s) << false << u"View update 0.2\u2026"_s
                                      << free;
        QTest::newRow("while blocking") << std::optional<QString>(u"0.2"_s) << true << u"View update 0.2\u2026"_s
                                        << waiting;
    }
    void card()
    {
        QFETCH(std::optional<QString>, available);
        QFETCH(bool, blocking);
        QFETCH(QString, button);
        QFETCH(QString, note);
        QCOMPARE(UpdateCardText::checkButton(available), button);
        QCOMPARE(UpdateCardText::note(blocking), note);
    }

    // A given reason passes through unchanged; the general sentence is used only when there is
    // none.
    void unavailable()
    {
        QCOMPARE(UpdateCardText::unavailable(std::nullopt), u"Updates are unavailable."_s);
        QCOMPARE(UpdateCardText::unavailable(u"Updates are not configured in this local build."_s),
                 u"Updates are not configured in this local build."_s);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // Units are decimal and rounded to one place: 4481516 bytes are 4.48 million and read as
        // 4.5 MB, and half of that, 2240758, reads as 2.2 MB.
        QTest::newRow("start") << qint64(0) << qint64(4481516) << u"0 bytes of 4.5 MB"_s;
        QTest::newRow("half") << qint64(2240758) << qint64(4481516) << u"2.2 MB of 4.5 MB"_s;
        // A total of -1 means the size is not known. The "of" part is then left out, and 1500
        // bytes alone read as 1.5 kB.
        QTest::newRow("size unknown") << qint64(1500) << qint64(-1) << u"1.5 kB"_s;
    }
    void progress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(UpdateText::progress(received, total), text);
    }
};

// These functions need no application object, so none is created.
QTEST_APPLESS_MAIN(TestUpdateText)
#include "tst_updatetext.moc"
