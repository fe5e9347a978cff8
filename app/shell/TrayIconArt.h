#pragma once

#include "kit/Theme.h"

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

// The tray icon's picture: the status symbol, with a progress bar under it
// while there is progress to show. The tray's panel may be light or dark
// whatever the desktop's own preference, so the ink follows the appearance
// and a thin halo of the opposite tone keeps it readable on either panel.
namespace TrayIconArt {

QImage image(const QString &symbol, std::optional<double> progress, Appearance appearance, int size);
QIcon icon(const QString &symbol, std::optional<double> progress, Appearance appearance);

} // namespace TrayIconArt
