#pragma once

#include <QString>
#include <QtGlobal>

// Counts are 64-bit everywhere so that differences of any two stored counts
// never overflow.
using Count = qint64;

// How far today's goal is: the words part first, then the minutes part.
struct GoalStage {
    enum class Kind { Words, Minutes, Met };
    Kind kind = Kind::Met;
    Count done = 0;
    Count target = 0;

    static GoalStage words(Count done, Count target) { return {Kind::Words, done, target}; }
    static GoalStage minutes(Count done, Count target) { return {Kind::Minutes, done, target}; }
    static GoalStage met() { return {}; }

    bool isMet() const { return kind == Kind::Met; }
    QString menuBarText() const;
    QString unit() const;

    bool operator==(const GoalStage &) const = default;
};

struct DailyGoal {
    using Stage = GoalStage;

    Count words = 0;   // 0: the words part is off
    Count minutes = 0; // 0: the minutes part is off

    DailyGoal() = default;
    DailyGoal(Count words, Count minutes);

    bool isEmpty() const { return words == 0 && minutes == 0; }
    Stage stage(Count wordsWritten, Count minutesWritten) const;
    QString description() const;

    bool operator==(const DailyGoal &) const = default;
};
