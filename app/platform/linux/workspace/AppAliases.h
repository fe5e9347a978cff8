#pragma once

#include <QString>

// The one table that maps the many names a Linux app goes by (its desktop
// entry id in a distribution, as a Flatpak, as a Snap) onto the single id
// block rules and the user's list use for it. The ids kept are the ones the
// core's browser tables know, so a browser blocked or scanned on one system
// is the same browser here.
namespace AppAliases {

// The canonical id of an app id; an id the table does not know is its own.
QString canonical(const QString &id);

} // namespace AppAliases
