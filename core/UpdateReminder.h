#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An update that was found and not installed, kept across restarts (under
// "InkfenceUpdateReminder") so that one found while blocking is offered later.
namespace UpdateReminder {

inline constexpr char key[] = "InkfenceUpdateReminder";

// What is stored: {"build": the release's version, "version": its display version}.
QVariant stored(const QString &build, const QString &version);

struct Reading {
    bool stands = false;                  // false: remove the stored value
    std::optional<QString> version;       // what to offer while it stands
    bool operator==(const Reading &) const = default;
};

// The stored value stands while its "build" is text that ranks above the
// running build; anything missing or of the wrong type counts as no reminder.
Reading read(const QVariant &stored, const QString &runningBuild);

} // namespace UpdateReminder
