#pragma once

#include "DailyGoal.h"

#include <QString>

#include <optional>

// How the goal fields of the setup assistant and the settings window read
// what was typed.
namespace GoalInput {

// The minutes of a day: no minutes goal is larger.
constexpr Count minutesCap = 1440;

// The text without spaces and tabs at either end; line breaks stay.
QString trimmed(const QString &text);
// A decimal whole number with an optional sign and nothing else around it
// but spaces and tabs; nothing for any other text, for empty text, and for
// a number beyond 64 bits.
std::optional<Count> wholeNumber(const QString &text);
// The setup assistant's reading: empty text is 0, a negative number or
// anything else is nothing; minutes above a day read as a day.
std::optional<Count> words(const QString &text);
std::optional<Count> minutes(const QString &text);

} // namespace GoalInput
