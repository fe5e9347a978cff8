#pragma once

#include <QIcon>
#include <QString>

// The icon a desktop entry names: a theme icon name, or a file path.
namespace AppIcon {

// The placeholder when the entry names none, or one that can't be found.
QIcon of(const QString &iconField);
QIcon placeholder();

} // namespace AppIcon
