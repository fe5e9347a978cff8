/*
 * Checks the window that starts a sprint of words, minutes or writing time: how its text is read,
 * what it explains and what it signals. Each test builds an EngineFixture first and gives the
 * window its status, so a sign-in on the fixture reaches a window that already exists. One typed
 * text decides the value, the explanation and whether Start is enabled. The window reports a
 * choice through startRequested or cancelled, which the tests count with signal spies.
 */
#include "EngineFixture.h"
#include "windows/SprintWindow.h"
#include "kit/Buttons.h"
#include "kit/SegmentedControl.h"
#include "kit/WrappedText.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Test data is stored and fetched by meta-type, so the optional must be known there before it can
// be a column.
Q_DECLARE_METATYPE(std::optional<int>)

class TestSprintWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<SprintMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("value");
        // A named empty optional gives the rows a value of exactly the column's type; a bare
        // std::nullopt has a type of its own and would not match.
        const std::optional<int> none;
        QTest::newRow("empty") << SprintMode::Words << QString() << none;
        QTest::newRow("only spaces and tabs") << SprintMode::Words << u" \t "_s << none;
        QTest::newRow("spaces and tabs trimmed") << SprintMode::Words << u"\t 12  "_s << std::optional(12);
        // Only spaces and tabs are trimmed from the ends. Other white space makes the text
        // invalid, like a letter would.
        QTest::newRow("a line break is not trimmed") << SprintMode::Words << u"12\n"_s << none;
        QTest::newRow("plus sign") << SprintMode::Words << u"+12"_s << std::optional(12);
        QTest::newRow("a sign alone") << SprintMode::Words << u"+"_s << none;
        QTest::newRow("negative") << SprintMode::Words << u"-3"_s << none;
        QTest::newRow("zero") << SprintMode::Minutes << u"0"_s << none;
        QTest::newRow("trailing letter") << SprintMode::Words << u"12a"_s << none;
        QTest::newRow("decimal point") << SprintMode::Minutes << u"2.5"_s << none;
        QTest::newRow("inner space") << SprintMode::Words << u"1 000"_s << none;
        // Too large to read at all is different from too large to allow: this text gives no value,
        // while 1000000 words in the next row is read and lowered to the limit.
        QTest::newRow("too large for any number") << SprintMode::Words << u"99999999999999999999"_s << none;
        // The limits are 100000 for words and 600 for both kinds of time. A number above them is
        // lowered and still starts a sprint; only unreadable text and numbers below 1 are refused.
        QTest::newRow("words capped") << SprintMode::Words << u"1000000"_s << std::optional(100000);
        QTest::newRow("minutes capped") << SprintMode::Minutes << u"999"_s << std::optional(600);
        QTest::newRow("writing time capped") << SprintMode::WritingTime << u"601"_s << std::optional(600);
        QTest::newRow("at the limit") << SprintMode::Minutes << u"600"_s << std::optional(600);
    }
    // The same row is put to the parsing function alone and then to a window, so a failure shows
    // whether the reading or the window's use of it is wrong.
    void validation()
    {
        QFETCH(SprintMode, mode);
        QFETCH(QString, text);
        QFETCH(std::optional<int>, value);
        QCOMPARE(SprintForm::value(mode, text), value);

        EngineFixture f;
        SprintWindow window(*f.status, mode);
        // setText() emits textChanged but not textEdited, so the Start button has to follow
        // changes made by the program as well as typing.
        window.field()->setText(text);
        QCOMPARE(window.value(), value);
        QCOMPARE(window.startButton()->isEnabled(), value.has_value());
    }

    void explanations_data()
    {
        QTest::addColumn<SprintMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("explanation");
        // The sentence uses the value after the limit: 1000000 is typed, and 100000 is promised.
        QTest::newRow("words, capped") << SprintMode::Words << u"1000000"_s
                                       << u"Starts at 0 and ends once you've written 100000 more words in Quillstreak."_s;
        // Text without a value still needs a complete sentence, so the number shown is 0 although
        // no such sprint can be started.
        QTest::newRow("minutes, invalid reads 0")
            << SprintMode::Minutes << u"abc"_s
            << u"A plain clock: blocks for 0 minutes, however much you write. The tray icon counts down."_s;
        QTest::newRow("writing time")
            << SprintMode::WritingTime << u"30"_s
            << u"Ends once you've spent 30 more minutes writing in Quillstreak. Time away from the page doesn't count, "
               u"so this one waits for you to write. It can finish a minute or so late, because Quillstreak counts "
               u"your time as it saves."_s;
    }
    void explanations()
    {
        QFETCH(SprintMode, mode);
        QFETCH(QString, text);
        QFETCH(QString, explanation);
        EngineFixture f;
        SprintWindow window(*f.status, mode);
        window.field()->setText(text);
        QCOMPARE(window.explanation(), explanation);
    }

    // Each kind remembers its own text while the window is open. Minutes and writing time both
    // begin at 25, so changing one to 30 and finding 25 in the other shows that they don't share
    // it.
    void opensOnWordsAndKeepsEachKindsText()
    {
        EngineFixture f;
        SprintWindow window(*f.status);
        QCOMPARE(window.windowTitle(), u"Start a Sprint"_s);
        QCOMPARE(window.size(), QSize(560, 470));
        QCOMPARE(window.mode(), SprintMode::Words);
        QCOMPARE(window.field()->text(), u"250"_s);

        window.field()->setText(u"400"_s);
        // The first change goes through the picker and the later ones through setMode(), so both
        // ways have to store the old text and bring back the new kind's.
        QTest::mouseClick(window.modePicker(), Qt::LeftButton, {}, window.modePicker()->segmentRect(1).center());
        QCOMPARE(window.mode(), SprintMode::Minutes);
        QCOMPARE(window.field()->text(), u"25"_s);
        window.field()->setText(u"30"_s);
        window.setMode(SprintMode::WritingTime);
        QCOMPARE(window.field()->text(), u"25"_s);
        window.setMode(SprintMode::Words);
        QCOMPARE(window.field()->text(), u"400"_s);
        window.setMode(SprintMode::Minutes);
        QCOMPARE(window.field()->text(), u"30"_s);
    }

    void signInNote_data()
    {
        QTest::addColumn<SprintMode>("mode");
        QTest::addColumn<bool>("signedOutNote");
        QTest::newRow("words") << SprintMode::Words << true;
        QTest::newRow("a clock sprint ends by itself") << SprintMode::Minutes << false;
        QTest::newRow("writing time") << SprintMode::WritingTime << true;
    }
    // A clock sprint doesn't depend on counts from the account, so it needs no note. The window is
    // never shown here, so showsSignInNote() can't rest on the visibility of a widget, which is
    // false until then.
    void signInNote()
    {
        QFETCH(SprintMode, mode);
        QFETCH(bool, signedOutNote);
        EngineFixture f;
        SprintWindow window(*f.status, mode);
        QCOMPARE(window.showsSignInNote(), signedOutNote);
        // The note has to go when the status changes, not just be right when a window is built.
        f.signInWithCounts(0, 0); // while the window is open
        QVERIFY(f.status->isSignedIn());
        QVERIFY(!window.showsSignInNote());
    }

    // Writing time has the longest explanation of the three, and being signed out adds the note,
    // so this is the tallest form. The width stays fixed and the height may grow.
    void longestFormIsNotCut()
    {
        EngineFixture f; // signed out: the note shows too
        SprintWindow window(*f.status, SprintMode::WritingTime);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.width(), 560);
        QVERIFY(window.height() >= 470);
        for (const WrappedText *text : window.findChildren<WrappedText *>()) {
            // Wrapped text is cut when its height is less than its width calls for. The next check
            // makes sure that the extra height doesn't push a text into the row of buttons.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(text->text()));
            QVERIFY(text->mapTo(&window, QPoint(0, text->height())).y() <= window.cancelButton()->parentWidget()->y());
        }
    }

    // Return follows the same rule as the Start button: with 0 minutes it sends nothing, with 45
    // it sends one request. Escape cancels whatever the field holds.
    void keys()
    {
        EngineFixture f;
        SprintWindow window(*f.status, SprintMode::Minutes);
        QSignalSpy started(&window, &SprintWindow::startRequested);
        QSignalSpy cancelled(&window, &SprintWindow::cancelled);

        window.field()->setText(u"0"_s);
        QTest::keyClick(window.field(), Qt::Key_Return);
        QCOMPARE(started.count(), 0);

        window.field()->setText(u"45"_s);
        QTest::keyClick(window.field(), Qt::Key_Return);
        QCOMPARE(started.count(), 1);
        // The signal carries the kind first and then the number read from the field, so a receiver
        // doesn't have to parse the text again.
        QCOMPARE(started.at(0).at(0).value<SprintMode>(), SprintMode::Minutes);
        QCOMPARE(started.at(0).at(1).toInt(), 45);
        QCOMPARE(cancelled.count(), 0);

        QTest::keyClick(window.field(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(started.count(), 1);
    }

    // An untouched window is ready to start, with 250 words already filled in. Cancel still
    // signals after Start, which shows that starting doesn't switch off the window's own buttons.
    void buttons()
    {
        EngineFixture f;
        SprintWindow window(*f.status);
        QSignalSpy started(&window, &SprintWindow::startRequested);
        QSignalSpy cancelled(&window, &SprintWindow::cancelled);
        QTest::mouseClick(window.startButton(), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(1).toInt(), 250);
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
    }
};

QTEST_MAIN(TestSprintWindow)
#include "tst_sprintwindow.moc"
