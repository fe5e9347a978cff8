/*
 * Holds back an action until a sentence built from today's progress has been typed, and supplies
 * the text rules that decide when it has. require() stores the action and opens a PhraseView; the
 * view's accepted or rejected signal leads to finish(), which closes the window and runs or drops
 * the action. The static text functions keep no state, and PhraseView calls them too.
 */
#include "phrase/PhraseGate.h"

#include "config/ConfigStore.h"
#include "phrase/PhraseView.h"
#include "status/WordStatus.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

PhraseGate::PhraseGate(const WordStatus &status, const ConfigStore &config, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_config(config)
{
}

PhraseGate::~PhraseGate()
{
    // The view is created without a parent, so it is deleted here; if it is already gone the
    // pointer is null and this does nothing.
    delete m_window.data();
}

QWidget *PhraseGate::window() const
{
    return m_window.data();
}

void PhraseGate::require(const QString &action, std::function<void()> onSuccess)
{
    if (m_window) {
        // The older window goes without a word: its action is forgotten.
        m_window->disconnect(this);
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
    m_onSuccess = std::move(onSuccess);

    const QString phrase = sentence(m_status.stage(), m_status.goal(), m_status.todayWords(),
                                    m_config.config().minutesGoal, m_status.todayMinutes(), action);
    m_window = new PhraseView(phrase);
    connect(m_window, &PhraseView::accepted, this, [this] { finish(true); });
    connect(m_window, &PhraseView::rejected, this, [this] { finish(false); });
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PhraseGate::finish(bool success)
{
    // Moved to a local first, so that an action calling require() again can store a new one
    // without finish() wiping it.
    std::function<void()> action;
    if (success)
        action = std::move(m_onSuccess);
    m_onSuccess = nullptr;
    if (m_window) {
        m_window->disconnect(this);
        m_window->hide();
        // finish() runs inside a signal of this very view, so the view must outlive the call.
        m_window->deleteLater();
        m_window = nullptr;
    }
    // Last, so that the action may open another window or quit.
    if (action)
        action();
}

QString PhraseGate::soFar(const GoalStage &stage, Count wordsGoal, Count wordsToday, Count minutesGoal,
                          Count minutesToday)
{
    switch (stage.kind) {
    case GoalStage::Kind::Words:
        return u"%1 of my %2 words"_s.arg(stage.done).arg(stage.target);
    case GoalStage::Kind::Minutes:
        return u"%1 of my %2 minutes"_s.arg(stage.done).arg(stage.target);
    case GoalStage::Kind::Met:
        break;
    }
    // With the stage met, the words goal is quoted if there is one: a goal of 500 with 620 written
    // gives "620 of my 500 words".
    if (wordsGoal >= 1)
        return u"%1 of my %2 words"_s.arg(wordsToday).arg(wordsGoal);
    return u"%1 of my %2 minutes"_s.arg(minutesToday).arg(minutesGoal);
}

QString PhraseGate::sentence(const GoalStage &stage, Count wordsGoal, Count wordsToday, Count minutesGoal,
                             Count minutesToday, const QString &action)
{
    // Both places are filled in one call, so a "%1" inside the action's text stays as it is.
    return u"I am choosing short-term entertainment over the book I said I wanted to write. "
           u"I have written %1 today, and I am deciding that %2 matters more than my story."_s
        .arg(soFar(stage, wordsGoal, wordsToday, minutesGoal, minutesToday), action);
}

QString PhraseGate::normalize(const QString &text)
{
    // simplified() trims and turns every run of Unicode whitespace,
    // line breaks included, into one space.
    return text.toLower().simplified();
}

namespace {

// Splits text into user-perceived characters, so that an accented letter
// typed as letter plus combining mark counts once.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The first boundary found is the end of the first character; empty text yields an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

} // namespace

qsizetype PhraseGate::characterCount(const QString &text)
{
    return graphemes(text).size();
}

qsizetype PhraseGate::correctPrefix(const QString &typed, const QString &phrase)
{
    const QStringList a = graphemes(normalize(typed));
    const QStringList b = graphemes(normalize(phrase));
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

bool PhraseGate::hasTypo(const QString &typed, const QString &phrase)
{
    return correctPrefix(typed, phrase) < characterCount(normalize(typed));
}

bool PhraseGate::matches(const QString &typed, const QString &phrase)
{
    return normalize(typed) == normalize(phrase);
}
