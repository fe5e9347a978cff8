#pragma once

#include "DailyGoal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

// One extra round of blocking for one day. Answers every question from plain
// inputs (today's counts, the instant, today's key); it never reads a clock.
struct Sprint {
    struct Words {
        Count target = 1;
        Count baseline = 0;
        bool operator==(const Words &) const = default;
    };
    struct Minutes {
        Count total = 1;
        QDateTime endsAt;
        bool operator==(const Minutes &) const = default;
    };
    struct WritingMinutes {
        Count target = 1;
        std::optional<Count> baseline;
        bool operator==(const WritingMinutes &) const = default;
    };
    using Kind = std::variant<Words, Minutes, WritingMinutes>;

    QString day;
    Kind kind;

    static Sprint words(Count target, Count startingFrom, const QString &day);
    static Sprint minutes(Count total, const QDateTime &from, const QString &day);
    static Sprint writingMinutes(Count target, const QString &day);

    bool isWords() const { return std::holds_alternative<Words>(kind); }
    bool isClock() const { return std::holds_alternative<Minutes>(kind); }
    bool needsCount() const { return !isClock(); }
    bool needsMinutes() const { return std::holds_alternative<WritingMinutes>(kind); }

    Sprint settingBaseline(Count minutes) const;
    Count written(Count today, Count minutes) const;
    qint64 secondsLeft(const QDateTime &at) const;
    bool isDone(Count today, Count minutes, const QDateTime &at, const QString &todayKey) const;
    QString menuBarText(Count today, Count minutes, const QDateTime &at) const;

    QJsonObject toJson() const;
    // Nothing when `day` or `kind` is missing, `kind` does not hold exactly one
    // known case, a required inner key is missing or a value has the wrong type.
    static std::optional<Sprint> fromJson(const QJsonValue &value);

    bool operator==(const Sprint &) const = default;
};
