#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

class QPainter;
class QRectF;

// Every symbol name the windows use, resolved to a single-colour icon in the
// tint asked for: the desktop's symbolic icon where a fitting one exists and
// renders, otherwise our own drawing.
namespace Symbols {
bool has(const QString &name);
QStringList names();

// Paints the symbol centred in `box` (its larger side fits); false for an
// unknown name.
bool paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &tint);

// A null icon or pixmap for an unknown name. The icon paints at any size;
// its disabled mode is the tint at 40 %.
QIcon icon(const QString &name, const QColor &tint);
QPixmap pixmap(const QString &name, const QColor &tint, int size, qreal devicePixelRatio = 1.0);
} // namespace Symbols
