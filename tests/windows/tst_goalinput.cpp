/*
 * Checks how typed goals become numbers by running three readers, wholeNumber(), words() and
 * minutes(), over one table of texts. An empty optional means that the text was refused, which is
 * different from a zero. The readers agree on what counts as a number and differ on blank,
 * negative and large input. Nothing is shared between rows, so they can be added or moved freely.
 */
#include "windows/GoalInput.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Value = std::optional<Count>;
// Lets the test table hold optional numbers, so that a refusal can be an expected value like the
// others.
Q_DECLARE_METATYPE(std::optional<Count>)

// How typed goals are read: the same table for the setup assistant's words
// and minutes and the settings window's whole numbers.
class TestGoalInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Value>("number"); // settings: a whole number, or nothing
        QTest::addColumn<Value>("words");  // setup
        QTest::addColumn<Value>("minutes");
        const Value none;
        // Blank input is where the readers differ first: the settings reader gives nothing, while
        // the setup readers take it as a goal of zero.
        QTest::newRow("empty") << QString() << none << Value(0) << Value(0);
        QTest::newRow("spaces and tabs only") << u" \t "_s << none << Value(0) << Value(0);
        QTest::newRow("spaces around") << u"  750 "_s << Value(750) << Value(750) << Value(750);
        QTest::newRow("tabs around") << u"\t30\t"_s << Value(30) << Value(30) << Value(30);
        // Only spaces and tabs are trimmed, so the line break stays in the text and makes it
        // invalid.
        QTest::newRow("a line break is no space") << u"750\n"_s << none << none << none;
        QTest::newRow("zero") << u"0"_s << Value(0) << Value(0) << Value(0);
        QTest::newRow("plus sign") << u"+40"_s << Value(40) << Value(40) << Value(40);
        // The setup readers refuse values below zero, not the minus sign itself: "-0" is read as 0
        // and accepted.
        QTest::newRow("minus zero") << u"-0"_s << Value(0) << Value(0) << Value(0);
        // The settings reader passes -5 on as a number, so limiting the range is left to its
        // caller.
        QTest::newRow("negative") << u"-5"_s << Value(-5) << none << none;
        QTest::newRow("a sign alone") << u"-"_s << none << none << none;
        QTest::newRow("two signs") << u"+-5"_s << none << none << none;
        QTest::newRow("space after the sign") << u"+ 5"_s << none << none << none;
        QTest::newRow("inner space") << u"1 000"_s << none << none << none;
        QTest::newRow("decimal fraction") << u"2.5"_s << none << none << none;
        QTest::newRow("letters") << u"abc"_s << none << none << none;
        QTest::newRow("digits then letters") << u"12abc"_s << none << none << none;
        QTest::newRow("thousands separator") << u"1,000"_s << none << none << none;
        // These are digits in Unicode, but just the ASCII digits 0 to 9 are accepted.
        QTest::newRow("Arabic-Indic digits") << u"\u0665\u0660\u0660"_s << none << none << none;
        QTest::newRow("full-width digits") << u"\uFF15\uFF10\uFF10"_s << none << none << none;
        QTest::newRow("right-to-left mark") << u"\u200F500"_s << none << none << none;
        // A no-break space looks like a blank but isn't trimmed, unlike the ordinary spaces in the
        // rows above.
        QTest::newRow("no-break space") << u"\u00A0500"_s << none << none << none;
        // Minutes are cut down to the 1440 in a day, 24 times 60, instead of being refused; words
        // have no such cap.
        QTest::newRow("minutes above a day") << u"2000"_s << Value(2000) << Value(2000) << Value(1440);
        QTest::newRow("a day exactly") << u"1440"_s << Value(1440) << Value(1440) << Value(1440);
        QTest::newRow("largest 64-bit") << u"9223372036854775807"_s << Value(9223372036854775807LL)
                                        << Value(9223372036854775807LL) << Value(1440);
        // Overflow is refused before the cap is applied: the largest 64-bit number gives 1440
        // minutes, but one more gives nothing.
        QTest::newRow("one more overflows") << u"9223372036854775808"_s << none << none << none;
        QTest::newRow("huge") << u"99999999999999999999999999"_s << none << none << none;
        // The smallest value is taken from numeric_limits because C++ reads -9223372036854775808
        // as a minus applied to a number too large for the type.
        QTest::newRow("smallest 64-bit") << u"-9223372036854775808"_s
                                         << Value(std::numeric_limits<Count>::min()) << none << none;
        QTest::newRow("below the smallest") << u"-9223372036854775809"_s << none << none << none;
        // Leading zeros don't switch to octal: "000500" is 500.
        QTest::newRow("leading zeros") << u"000500"_s << Value(500) << Value(500) << Value(500);
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(Value, number);
        QFETCH(Value, words);
        QFETCH(Value, minutes);
        QCOMPARE(GoalInput::wholeNumber(text), number);
        QCOMPARE(GoalInput::words(text), words);
        QCOMPARE(GoalInput::minutes(text), minutes);
    }

    // Blanks inside the text are kept, which is why "1 000" is refused above and not read as 1000.
    void trimming()
    {
        QCOMPARE(GoalInput::trimmed(u" \t a b \t "_s), u"a b"_s);
        QCOMPARE(GoalInput::trimmed(u"\n5\n"_s), u"\n5\n"_s);
    }
};

// Parsing needs no windows, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TestGoalInput)
#include "tst_goalinput.moc"
