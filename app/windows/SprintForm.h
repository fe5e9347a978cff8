#pragma once

#include <QList>
#include <QString>

#include <optional>

// The kinds of sprint, in the order the form offers them.
enum class SprintMode { Words, Minutes, WritingTime };

// The sprint form's rules and texts, apart from its widgets.
namespace SprintForm {
QList<SprintMode> modes();
QString label(SprintMode mode);
// Also the text the field starts with.
QString placeholder(SprintMode mode);
QString unit(SprintMode mode);
int limit(SprintMode mode);

// The number typed, or none when it is empty, not a whole decimal number or
// not above 0; larger numbers are reduced to the kind's limit.
std::optional<int> value(SprintMode mode, const QString &text);
// The sentence under the field; a missing value reads as 0.
QString explanation(SprintMode mode, std::optional<int> value);
} // namespace SprintForm
