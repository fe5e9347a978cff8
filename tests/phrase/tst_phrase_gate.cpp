/*
 * Drives the phrase gate through its real window: a request opens a view with a sentence to copy,
 * typing updates the status and the Confirm button, and only a confirmed match runs the callback.
 * Each test gets a new fixture signed in with 120 words, which is the count quitPhrase spells out.
 * The sentence test builds its own fixture per row instead, because the goals and counts vary
 * there.
 */
#include "../status/EngineFixture.h"
#include "phrase/NoPasteTextEdit.h"
#include "phrase/PhraseGate.h"
#include "phrase/PhraseView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
enum class Leave { Cancel, Escape, CloseButton };

// 120 of 500 words, quitting.
const QString quitPhrase = u"I am choosing short-term entertainment over the book I said I wanted to write. "
                           u"I have written 120 of my 500 words today, and I am deciding that quitting Inkfence "
                           u"matters more than my story."_s;

// Builds the expected sentence around its two variable parts, so a row states just the progress,
// such as "12 of my 30 minutes", and the action. The fixed wording has to stay equal to that in
// quitPhrase.
QString said(const QString &soFar, const QString &action)
{
    return u"I am choosing short-term entertainment over the book I said I wanted to write. I have written "_s + soFar
        + u" today, and I am deciding that "_s + action + u" matters more than my story."_s;
}

// Gives null both when the gate has no window and when the window is of another type, so callers
// verify the result before using it.
PhraseView *viewOf(const PhraseGate &gate)
{
    return qobject_cast<PhraseView *>(gate.window());
}
} // namespace

// Lets Leave be a test data column. The macro specialises a template of the global namespace, so
// it stands outside the anonymous one.
Q_DECLARE_METATYPE(Leave)

class TestPhraseGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sentenceStatesTodaysProgress_data();
    void sentenceStatesTodaysProgress();
    void opensOnTopWithTheInputFocused();
    void followsTheTyping_data();
    void followsTheTyping();
    void confirmRunsTheActionAfterTheWindowIsGone();
    void returnConfirmsWhereverTheFocusIs();
    void closingRunsNothing_data();
    void closingRunsNothing();
    void newerRequestReplacesTheWindow();

private:
    // The window of a new request; null if none opened.
    PhraseView *open(const QString &action, std::function<void()> onSuccess = {});

    std::unique_ptr<EngineFixture> m_f;
    // Built from the fixture's status and config, so it is declared after the fixture and is
    // destroyed before it.
    std::unique_ptr<PhraseGate> m_gate;
};

void TestPhraseGate::init()
{
    m_f = std::make_unique<EngineFixture>();
    m_f->signInWithCounts(120, 0);
    m_gate = std::make_unique<PhraseGate>(*m_f->status, m_f->config);
}

// The gate goes first, while the status and config it was given still exist.
void TestPhraseGate::cleanup()
{
    m_gate.reset();
    m_f.reset();
}

// Checks isOpen() right after require(), so the window has to open within that call, without a
// turn of the event loop.
PhraseView *TestPhraseGate::open(const QString &action, std::function<void()> onSuccess)
{
    m_gate->require(action, std::move(onSuccess));
    return m_gate->isOpen() ? viewOf(*m_gate) : nullptr;
}

void TestPhraseGate::sentenceStatesTodaysProgress_data()
{
    QTest::addColumn<Count>("wordsGoal");
    QTest::addColumn<Count>("minutesGoal");
    QTest::addColumn<Count>("words");
    QTest::addColumn<Count>("minutes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("words stage") << Count(500) << Count(0) << Count(120) << Count(0) << u"quitting Inkfence"_s
                                 << quitPhrase;
    // The minutes goal is already met with 40 of 30, yet the sentence speaks of words, because 120
    // of 500 is still short: the words goal comes first.
    QTest::newRow("words before minutes") << Count(500) << Count(30) << Count(120) << Count(40)
                                          << u"stopping this sprint"_s
                                          << said(u"120 of my 500 words"_s, u"stopping this sprint"_s);
    // With 620 of 500 words done, the sentence moves on to the goal still open, 12 of 30 minutes.
    QTest::newRow("minutes stage") << Count(500) << Count(30) << Count(620) << Count(12)
                                   << u"unblocking example.com"_s
                                   << said(u"12 of my 30 minutes"_s, u"unblocking example.com"_s);
    // Once nothing is left to reach, the sentence falls back to the words goal and states the
    // count uncapped, 620 of 500.
    QTest::newRow("met, words goal") << Count(500) << Count(0) << Count(620) << Count(0)
                                     << u"stopping today's block"_s
                                     << said(u"620 of my 500 words"_s, u"stopping today's block"_s);
    // A words goal of 0 is off, so the 10 words are not mentioned and the met minutes goal is
    // stated instead.
    QTest::newRow("met, words goal off") << Count(0) << Count(30) << Count(10) << Count(45)
                                         << u"turning off Always on"_s
                                         << said(u"45 of my 30 minutes"_s, u"turning off Always on"_s);
}

void TestPhraseGate::sentenceStatesTodaysProgress()
{
    QFETCH(Count, wordsGoal);
    QFETCH(Count, minutesGoal);
    QFETCH(Count, words);
    QFETCH(Count, minutes);
    QFETCH(QString, action);
    QFETCH(QString, sentence);

    EngineFixture f;
    f.config.update([&](Config &c) {
        c.goal = wordsGoal;
        c.minutesGoal = minutesGoal;
    });
    // Goals are set before the sign-in and the gate comes last, so the request sees the row's
    // final numbers.
    f.signInWithCounts(words, minutes);
    PhraseGate gate(*f.status, f.config);
    gate.require(action, {});
    QVERIFY(viewOf(gate));
    QCOMPARE(viewOf(gate)->phrase(), sentence);
}

void TestPhraseGate::opensOnTopWithTheInputFocused()
{
    PhraseView *view = open(u"quitting Inkfence"_s);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), u"Inkfence"_s);
    QCOMPARE(view->size(), QSize(600, 560));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(view->minimumSize(), view->maximumSize());
    const Qt::WindowFlags flags = view->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // focusWidget() names the child that would have the focus in this window, so the check does
    // not depend on the platform activating the window.
    QCOMPARE(view->focusWidget(), view->input());
    // 120 for the text, with 6 of padding inside the outline.
    QCOMPARE(view->input()->height(), 120);
    // 120 for the input plus 6 above and 6 below.
    QCOMPARE(view->input()->parentWidget()->height(), 132);
}

void TestPhraseGate::returnConfirmsWhereverTheFocusIs()
{
    int runs = 0;
    // A QPointer, because confirming may delete the view; it then turns null instead of dangling.
    QPointer<PhraseView> view = open(u"quitting Inkfence"_s, [&] { ++runs; });
    QVERIFY(view);
    view->cancelButton()->setFocus();
    QTest::keyClick(view->cancelButton(), Qt::Key_Return); // not matched yet: nothing
    QCOMPARE(runs, 0);
    QVERIFY(m_gate->isOpen());

    QTest::keyClicks(view->input(), quitPhrase);
    // Typing moved nothing back to Cancel, so the focus is put there again: Return must now
    // confirm, not press the focused Cancel button.
    view->cancelButton()->setFocus();
    QTest::keyClick(view->cancelButton(), Qt::Key_Return);
    QCOMPARE(runs, 1);
    QVERIFY(!m_gate->isOpen());
}

void TestPhraseGate::followsTheTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("typo");
    QTest::addColumn<bool>("confirmable");

    // The phrase is plain ASCII with single spaces, so its size in UTF-16 units equals its count
    // of characters.
    const QString total = QString::number(quitPhrase.size());
    QTest::newRow("nothing") << QString() << u"0 of "_s + total + u" characters"_s << false << false;
    QTest::newRow("correct so far") << u"I am"_s << u"4 of "_s + total + u" characters"_s << false << false;
    QTest::newRow("typo after 12") << u"I am choosinx"_s << u"Typo after character 12"_s << true << false;
    QTest::newRow("no final stop") << quitPhrase.chopped(1) << QString::number(quitPhrase.size() - 1) + u" of "_s
            + total + u" characters"_s << false << false;
    QTest::newRow("matched") << quitPhrase << total + u" of "_s + total + u" characters"_s << false << true;
    // Capitals and a line break plus a space for each space still match, and the count stays at
    // the phrase's own length, not the longer typed one.
    QTest::newRow("matched loosely") << QString(quitPhrase).toUpper().replace(u" "_s, u"\n "_s)
                                     << total + u" of "_s + total + u" characters"_s << false << true;
    // Everything typed up to the end is right, so the typo is placed after the last character and
    // Confirm goes off again.
    QTest::newRow("past the end") << quitPhrase + u"!"_s << u"Typo after character "_s + total << true << false;
}

void TestPhraseGate::followsTheTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(bool, typo);
    QFETCH(bool, confirmable);

    PhraseView *view = open(u"quitting Inkfence"_s);
    QVERIFY(view);
    // Sets the whole text without key events, so the line breaks in a row are not taken as presses
    // of Return.
    view->input()->setPlainText(typed);
    QCOMPARE(view->statusText(), status);
    QCOMPARE(view->statusColor(), typo ? ThemeColor::Error : ThemeColor::TextMuted);
    QCOMPARE(view->inputOutline(), typo ? ThemeColor::Error : ThemeColor::Primary);
    QCOMPARE(view->confirmButton()->isEnabled(), confirmable);
}

void TestPhraseGate::confirmRunsTheActionAfterTheWindowIsGone()
{
    int runs = 0;
    // Both start as true, so they end up false only if the callback ran and found the window gone.
    bool openDuringAction = true;
    bool visibleDuringAction = true;
    QPointer<PhraseView> view = open(u"quitting Inkfence"_s, [&] {
        ++runs;
        openDuringAction = m_gate->isOpen();
        // The callback reads the view through the QPointer; a view already deleted counts as not
        // visible.
        visibleDuringAction = view && view->isVisible();
    });
    QVERIFY(view);

    // Typed by hand, all but the full stop: Confirm stays off.
    QTest::keyClicks(view->input(), quitPhrase.chopped(1));
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    QCOMPARE(runs, 0);
    QVERIFY(m_gate->isOpen());

    QTest::keyClicks(view->input(), u"."_s);
    QVERIFY(view->confirmButton()->isEnabled());
    // Return in the input presses Confirm once the phrase matches.
    QTest::keyClick(view->input(), Qt::Key_Return);
    QCOMPARE(runs, 1);
    QVERIFY(!openDuringAction);
    QVERIFY(!visibleDuringAction);
    QVERIFY(!m_gate->isOpen());
    QVERIFY(!view || !view->isVisible());
}

void TestPhraseGate::closingRunsNothing_data()
{
    QTest::addColumn<Leave>("how");
    QTest::newRow("Cancel") << Leave::Cancel;
    QTest::newRow("Escape") << Leave::Escape;
    QTest::newRow("close button") << Leave::CloseButton;
}

void TestPhraseGate::closingRunsNothing()
{
    QFETCH(Leave, how);
    int runs = 0;
    QPointer<PhraseView> view = open(u"quitting Inkfence"_s, [&] { ++runs; });
    QVERIFY(view);
    // The full phrase is typed first, so Confirm is available and the test shows that leaving
    // still runs nothing.
    QTest::keyClicks(view->input(), quitPhrase);
    switch (how) {
    case Leave::Cancel: QTest::mouseClick(view->cancelButton(), Qt::LeftButton); break;
    case Leave::Escape: QTest::keyClick(view->input(), Qt::Key_Escape); break;
    case Leave::CloseButton: view->close(); break;
    }
    QVERIFY(!m_gate->isOpen());
    QVERIFY(!view || !view->isVisible());
    QCOMPARE(runs, 0);

    // A later request starts afresh.
    PhraseView *fresh = open(u"quitting Inkfence"_s);
    // If the old view has been deleted, the QPointer is null and differs from the new one anyway.
    QVERIFY(fresh && fresh != view);
    QVERIFY(fresh->isVisible());
    QVERIFY(fresh->input()->toPlainText().isEmpty());
}

void TestPhraseGate::newerRequestReplacesTheWindow()
{
    QStringList ran;
    QPointer<PhraseView> first = open(u"quitting Inkfence"_s, [&] { ran << u"quit"_s; });
    PhraseView *second = open(u"stopping this sprint"_s, [&] { ran << u"sprint"_s; });
    // Also requires the first view to outlive the second request: had the gate deleted it at once,
    // the QPointer would be null here.
    QVERIFY(first && second && second != first);
    QVERIFY(!first || !first->isVisible());

    QTest::keyClicks(second->input(), said(u"120 of my 500 words"_s, u"stopping this sprint"_s));
    QTest::mouseClick(second->confirmButton(), Qt::LeftButton);
    // The replaced request's callback is dropped, neither run at the replacement nor along with
    // the second one.
    QCOMPARE(ran, QStringList{u"sprint"_s});
}

QTEST_MAIN(TestPhraseGate)
#include "tst_phrase_gate.moc"
