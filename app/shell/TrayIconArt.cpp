/*
 * Draws the symbol and bar in one ink, then stamps a tinted copy of that drawing around it as a
 * one-pixel halo. The outermost pixels are left free of ink so that the halo is not cut off.
 * icon() repeats the work for each of its sizes, so the layout is fitted to each one.
 */
#include "shell/TrayIconArt.h"

#include "kit/Symbols.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace TrayIconArt {

namespace {

QColor inkFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(0xf5, 0xf5, 0xf7) : QColor(0x1d, 0x1d, 0x1f);
}

QColor haloFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 190);
}

// The symbol and the bar in one colour.
QImage drawing(const QString &symbol, std::optional<double> progress, const QColor &ink, int size)
{
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const int halo = 1;
    const int bar = progress ? std::max(2, size / 10) : 0;
    // At size 22 with progress the bar is 2 high and the glyph 22 - 2 - 4 = 16. The glyph takes
    // rows 1 to 16 and the bar rows 19 and 20, so both halos fit in the two rows between.
    const int glyph = size - 2 * halo - (progress ? bar + halo + 1 : 0);
    p.drawPixmap(QRect((size - glyph) / 2, halo, glyph, glyph), Symbols::pixmap(symbol, ink, glyph));
    if (progress) {
        const QRectF track(1 + halo, size - bar - halo, size - 2 - 2 * halo, bar);
        QColor faint = ink;
        faint.setAlphaF(0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        p.drawRoundedRect(track, bar / 2.0, bar / 2.0);
        p.setBrush(ink);
        // Progress of 1.3 fills the track and no more.
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * std::clamp(*progress, 0.0, 1.0), bar),
                          bar / 2.0, bar / 2.0);
    }
    return out;
}

} // namespace

QImage image(const QString &symbol, std::optional<double> progress, Appearance appearance, int size)
{
    const QImage ink = drawing(symbol, progress, inkFor(appearance), size);
    QImage halo = ink;
    {
        QPainter tint(&halo);
        // SourceIn keeps the drawing's alpha and replaces its colour, so the halo has the ink's
        // shape.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(halo.rect(), haloFor(appearance));
    }
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx || dy)
                p.drawImage(dx, dy, halo);
        }
    }
    p.drawImage(0, 0, ink);
    return out;
}

QIcon icon(const QString &symbol, std::optional<double> progress, Appearance appearance)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(image(symbol, progress, appearance, size)));
    return icon;
}

} // namespace TrayIconArt
