#pragma once

#include <QPainterPath>
#include <QString>

// Our own drawings of the symbols, each one filled shape in a 24 × 24 box.
namespace SymbolPaths {
// Empty when there is no drawing of that name.
QPainterPath path(const QString &name);
} // namespace SymbolPaths
