#pragma once

#include "FocusServer.h"
#include "Sprint.h"
#include "status/WordStatus.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// Where a blocked tab is sent: the writing service's blocked page, or the
// extension's own copy of it while this computer is offline, with the day's
// figures in the query and the tab's host appended by whoever redirects.
namespace BlockedRedirect {

// The service's page online; offline, the copy inside the Inkfence
// extension (BrowserExtensions::localPagePrefix + "blocked.html").
QUrl page(bool online, const FocusServer &server);

// The page's address up to "&site=": the figures of `progress` (with the
// other goal when there is one) when there is progress to show; otherwise
// the minutes left of a clock sprint (never less than 1).
QString prefix(const QUrl &page, const std::optional<Progress> &progress, const std::optional<OtherGoal> &other,
               const std::optional<Sprint> &activeSprint, const QDateTime &now);

} // namespace BlockedRedirect
