/*
 * Compares the sentences built by SetupText and SettingsText with the expected English, mostly
 * word for word, so a change of wording has to be made here too. Most checks are plain calls with
 * counts, flags and DailyGoal values, and the data-driven tests pair each input with its full
 * sentence. The last test works on real files in a temporary directory and covers a usable, an
 * undecodable and a missing logo.
 */
#include "windows/SettingsText.h"
#include "windows/SetupText.h"
#include "windows/SetupView.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The texts the setup assistant and the settings window compute.
class TestWindowText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // DailyGoal takes words first and minutes second: (500, 0) reads as 500 words and (0, 30) as
    // 30 minutes. A half that is zero is left out of the sentence.
    void summary_data()
    {
        QTest::addColumn<int>("apps");
        QTest::addColumn<int>("sites");
        QTest::addColumn<DailyGoal>("goal");
        QTest::addColumn<QString>("text");
        QTest::newRow("one of each") << 1 << 1 << DailyGoal(500, 0)
                                     << u"Inkfence will block 1 app and 1 website until you've written 500 words today."_s;
        // Zero takes the plural, "0 apps"; the singular is for exactly one.
        QTest::newRow("none") << 0 << 0 << DailyGoal(0, 30)
                              << u"Inkfence will block 0 apps and 0 websites until you've written 30 minutes today."_s;
        QTest::newRow("both goals") << 2 << 5 << DailyGoal(750, 20)
                                    << u"Inkfence will block 2 apps and 5 websites until you've written 750 words and "
                                       u"20 minutes today."_s;
    }
    void summary()
    {
        QFETCH(int, apps);
        QFETCH(int, sites);
        QFETCH(DailyGoal, goal);
        QFETCH(QString, text);
        QCOMPARE(SetupText::summary(apps, sites, goal), text);
    }

    void headings()
    {
        // Steps are counted from 0 in the code and from 1 in the text, so the last of six steps is
        // index 5.
        QCOMPARE(SetupText::stepCounter(0, 6), u"Step 1 of 6"_s);
        QCOMPARE(SetupText::heading(0, false, {}).icon, u"person.crop.circle"_s);
        QCOMPARE(SetupText::heading(3, true, {}).subtitle,
                 u"Blocked sites are closed in Firefox, Chrome, Chromium, Brave, Edge, Vivaldi and Opera. Subdomains are "
                 u"included."_s);
        // At step 4 the flag picks the text: true asks for access to the browsers, false says that
        // it isn't needed.
        QCOMPARE(SetupText::heading(4, true, {}).subtitle,
                 u"To close a blocked site without closing the browser you write in, each browser has to let Inkfence "
                 u"read its tabs. Press Allow and add the Inkfence extension when the browser shows how."_s);
        QCOMPARE(SetupText::heading(4, false, {}).subtitle,
                 u"You're not blocking any websites, so Inkfence doesn't need to read your browsers."_s);
        // The summary passed in comes back as the subtitle. The whole Heading is compared here, so
        // icon and title are checked too.
        QCOMPARE(SetupText::heading(5, true, u"the summary"_s),
                 (SetupText::Heading{u"lock.fill"_s, u"Ready"_s, u"the summary"_s}));
    }

    void dailySubtitle_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("met");
        QTest::addColumn<DailyGoal>("goal");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << false << false << DailyGoal(500, 0) << u"Off today: nothing is blocked."_s;
        // Being off outranks having met the goal: both rows with active false expect the same
        // sentence.
        QTest::newRow("off, though met") << false << true << DailyGoal(500, 0) << u"Off today: nothing is blocked."_s;
        QTest::newRow("met") << true << true << DailyGoal(500, 0) << u"Met today: unblocked until tomorrow."_s;
        QTest::newRow("blocking") << true << false << DailyGoal(500, 20)
                                  << u"Blocking until you write 500 words and 20 minutes today."_s;
        // A goal of -5 words is treated like 0 and drops out, which leaves the 20 minutes alone.
        QTest::newRow("a negative goal reads 0") << true << false << DailyGoal(-5, 20)
                                                 << u"Blocking until you write 20 minutes today."_s;
    }
    void dailySubtitle()
    {
        QFETCH(bool, active);
        QFETCH(bool, met);
        QFETCH(DailyGoal, goal);
        QFETCH(QString, text);
        QCOMPARE(SettingsText::dailySubtitle(active, met, goal), text);
    }

    void settingsLines()
    {
        QCOMPARE(SettingsText::pendingWords(300), u"Words change to 300 tomorrow."_s);
        QCOMPARE(SettingsText::pendingMinutes(15), u"Minutes change to 15 tomorrow."_s);
        QCOMPARE(SettingsText::forceQuit(10), u"Force quit a blocked app after 10 seconds"_s);
        QCOMPARE(SettingsText::unblocking(u"Slack"_s), u"unblocking Slack"_s);
        QCOMPARE(SettingsText::alwaysOnNote(true),
                 u"Raising the minimum takes effect now. While blocking is on, lowering it waits until tomorrow."_s);
        // Just the opening words are compared, so the rest of this note can be reworded without
        // touching the test.
        QVERIFY(SettingsText::alwaysOnNote(false).startsWith(u"Without Always on, press Start each day;"_s));
    }

    void theLogoIsLeftOutWithoutAnImage()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(u"logo.png"_s);
        // Larger than either side of the expected result, so the size check below also shows that
        // the image was scaled.
        QImage square(64, 64, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        QVERIFY(square.save(png));
        const QString text = dir.filePath(u"text.png"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This file exists and has an image's suffix but can't be decoded, a different failure
        // from a missing file.
        file.write("no image");
        // Closing flushes the buffered text to disk before roundedLogo() opens the file by its
        // path.
        file.close();

        // Both failures give a null pixmap, which the caller can test for.
        QVERIFY(SetupView::roundedLogo(dir.filePath(u"missing.png"_s), 1).isNull());
        QVERIFY(SetupView::roundedLogo(text, 1).isNull());
        // The second argument is the scale: 28 points at a scale of 2 make 56 pixels a side.
        const QImage logo = SetupView::roundedLogo(png, 2).toImage();
        QCOMPARE(logo.size(), QSize(56, 56)); // 28 by 28 points
        // The middle lies far from the corners and must keep the plain fill colour, while pixel
        // (0, 0) lies outside the rounding and must be fully transparent.
        QCOMPARE(logo.pixelColor(28, 28), QColor(Qt::blue));
        QCOMPARE(logo.pixelColor(0, 0).alpha(), 0); // rounded corners
    }
};

QTEST_MAIN(TestWindowText)
#include "tst_windowtext.moc"
