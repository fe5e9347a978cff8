#pragma once

#include "DailyGoal.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ConfigStore;
class PhraseView;
class QWidget;
class WordStatus;

// Guards every way out of a commitment: before the caller's action runs,
// the user types a sentence naming what they are giving up, by hand.
// At most one phrase window exists; a newer request replaces it.
class PhraseGate : public QObject {
    Q_OBJECT
public:
    PhraseGate(const WordStatus &status, const ConfigStore &config, QObject *parent = nullptr);
    ~PhraseGate() override;

    // Opens the window with a sentence built from today's figures as they
    // are now, and returns at once. `action` completes "I am deciding that
    // … matters more than my story". `onSuccess` runs after the window has
    // closed, and only if the sentence was confirmed.
    void require(const QString &action, std::function<void()> onSuccess);

    QWidget *window() const;
    bool isOpen() const { return window() != nullptr; }

    // Today's progress as the sentence states it, e.g. "120 of my 500 words".
    static QString soFar(const GoalStage &stage, Count wordsGoal, Count wordsToday, Count minutesGoal,
                         Count minutesToday);
    static QString sentence(const GoalStage &stage, Count wordsGoal, Count wordsToday, Count minutesGoal,
                            Count minutesToday, const QString &action);

    // The form in which typed text and sentence are compared: lower case,
    // every run of whitespace a single space, no outer whitespace.
    static QString normalize(const QString &text);
    // Length in user-perceived characters.
    static qsizetype characterCount(const QString &text);
    // How many leading characters of both normal forms agree.
    static qsizetype correctPrefix(const QString &typed, const QString &phrase);
    static bool hasTypo(const QString &typed, const QString &phrase);
    static bool matches(const QString &typed, const QString &phrase);

private:
    void finish(bool success);

    const WordStatus &m_status;
    const ConfigStore &m_config;
    QPointer<PhraseView> m_window;
    std::function<void()> m_onSuccess;
};
