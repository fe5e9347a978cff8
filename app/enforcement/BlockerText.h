#pragma once

#include "Sprint.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts of an app warning, built from plain values.
namespace BlockerText {

// "Slack is blocked"
QString title(const QString &app);

// "Words first, then Slack.", "Writing time first, then Slack.",
// "Sprint first: 4:05 left." or "Sprint first, then Slack."; `progressUnit`
// is the unit of the status engine's progress, when it has any.
QString firstThen(const QString &app, const std::optional<Sprint> &sprint, const std::optional<QString> &progressUnit,
                  const QDateTime &now);

// Why a browser whose tabs Inkfence can't read is closed whole, and how to
// keep writing in it: "Inkfence isn't allowed to see Firefox's tabs, …"
QString permissionDetail(const QString &app);

} // namespace BlockerText
