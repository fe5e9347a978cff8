/*
 * Tests the gate's static text functions without any window: whether typed text matches a phrase,
 * how many characters of it are right so far, whether it holds a typo, and how characters are
 * counted. Case and the amount of whitespace do not matter, while every other character does.
 */
#include "phrase/PhraseGate.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Holds a straight apostrophe, which the typographic row of match_data() swaps for a curly one.
const QString blockPhrase = u"I am choosing short-term entertainment over the book I said I wanted to write. "
                            u"I have written 120 of my 500 words today, and I am deciding that stopping today's "
                            u"block matters more than my story."_s;
}

class TestPhraseText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void match_data();
    void match();
    void correctPrefix_data();
    void correctPrefix();
    void characterCount();
};

void TestPhraseText::match_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    QString doubled = blockPhrase;
    doubled.replace(u" "_s, u"  "_s);
    QString broken = blockPhrase;
    // Swaps one space for a line break and another for a run of three whitespace characters; each
    // must count as a single space.
    broken.replace(u". I have"_s, u".\nI have"_s).replace(u"the book"_s, u"the\r\n\tbook"_s);
    QString curly = blockPhrase;
    curly.replace(u'\'', u'\u2019');

    QTest::newRow("exact") << blockPhrase << true;
    QTest::newRow("capitals") << blockPhrase.toUpper() << true;
    QTest::newRow("doubled spaces") << doubled << true;
    QTest::newRow("line breaks and tabs") << broken << true;
    QTest::newRow("outer whitespace") << u"\n  "_s + blockPhrase + u" \n"_s << true;
    QTest::newRow("no final full stop") << blockPhrase.chopped(1) << false;
    QTest::newRow("typographic apostrophe") << curly << false;
    // Whitespace is folded, not dropped, so an extra space within a word still breaks the match.
    QTest::newRow("space inside a word") << QString(blockPhrase).replace(u"story"_s, u"sto ry"_s) << false;
    QTest::newRow("nothing") << QString() << false;
}

void TestPhraseText::match()
{
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(PhraseGate::matches(typed, blockPhrase), matches);
}

void TestPhraseText::correctPrefix_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qsizetype>("prefix");
    QTest::addColumn<bool>("typo");

    const qsizetype whole = blockPhrase.size(); // ASCII with single spaces: one character per unit
    QTest::newRow("nothing typed") << blockPhrase << QString() << qsizetype(0) << false;
    QTest::newRow("correct so far") << blockPhrase << u"I am"_s << qsizetype(4) << false;
    QTest::newRow("wrong after 12") << blockPhrase << u"I am choosinx"_s << qsizetype(12) << true;
    // Counted in the phrase's terms: "i  AM" and the line break stand for its first 5 characters,
    // "choosin" for 7 more.
    QTest::newRow("case and spaces are not typos") << blockPhrase << u"i  AM\nchoosinx"_s << qsizetype(12) << true;
    // The space is right but not counted yet: the prefix stays at 4, not 5.
    QTest::newRow("trailing space is no typo") << blockPhrase << u"I am "_s << qsizetype(4) << false;
    QTest::newRow("whole phrase") << blockPhrase << blockPhrase << whole << false;
    // The extra space and x lie beyond the phrase, so the prefix stops at its full length and the
    // rest is a typo.
    QTest::newRow("past the end") << blockPhrase << blockPhrase + u" x"_s << whole << true;
    // An emoji with a skin tone is one character, four UTF-16 units.
    QTest::newRow("emoji counts once") << u"ok \U0001F44D\U0001F3FD done"_s << u"ok \U0001F44D\U0001F3FD x"_s
                                       << qsizetype(5) << true;
    // A letter with a combining accent is one character; the bare letter
    // is a different one.
    QTest::newRow("combining accent") << u"cafe\u0301 noir"_s << u"cafe\u0301 n"_s << qsizetype(6) << false;
    // Only "caf" is right: the bare e differs from the accented letter as a whole, so half of it
    // earns nothing.
    QTest::newRow("accent missing") << u"cafe\u0301 noir"_s << u"cafe n"_s << qsizetype(3) << true;
}

void TestPhraseText::correctPrefix()
{
    QFETCH(QString, phrase);
    QFETCH(QString, typed);
    QFETCH(qsizetype, prefix);
    QFETCH(bool, typo);
    QCOMPARE(PhraseGate::correctPrefix(typed, phrase), prefix);
    // Checked beside the prefix because the length alone cannot tell unfinished text from wrong
    // text.
    QCOMPARE(PhraseGate::hasTypo(typed, phrase), typo);
}

void TestPhraseText::characterCount()
{
    // 2 letters, a space, the emoji, a space and 4 letters.
    QCOMPARE(PhraseGate::characterCount(u"ok \U0001F44D\U0001F3FD done"_s), 9);
    QCOMPARE(PhraseGate::characterCount(u"cafe\u0301"_s), 4);
}

// Only static functions are called, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestPhraseText)
#include "tst_phrase_text.moc"
