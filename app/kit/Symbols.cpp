/*
 * Turns a symbol name and a tint into painted pixels, a pixmap or an icon. The drawing is done in
 * Symbols::paint, which recolours the desktop theme's icon if that renders at the needed size and
 * otherwise fills the path from SymbolPaths. A name counts as known only if SymbolPaths draws it,
 * so the theme alone cannot supply a symbol. Icons carry a SymbolEngine that keeps name and tint
 * and draws afresh for the size asked for.
 */
#include "kit/Symbols.h"

#include "kit/SymbolPaths.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Names with a good freedesktop symbolic counterpart; the rest are drawn.
const QHash<QString, QString> &themeNames()
{
    static const QHash<QString, QString> table{
        {u"checkmark"_s, u"object-select-symbolic"_s},
        {u"checkmark.circle.fill"_s, u"emblem-ok-symbolic"_s},
        {u"exclamationmark.triangle.fill"_s, u"dialog-warning-symbolic"_s},
        {u"lock.fill"_s, u"changes-prevent-symbolic"_s},
        {u"lock.open"_s, u"changes-allow-symbolic"_s},
        {u"square.and.pencil"_s, u"document-edit-symbolic"_s},
        {u"person.crop.circle"_s, u"avatar-default-symbolic"_s},
        {u"square.grid.2x2"_s, u"view-app-grid-symbolic"_s},
        {u"globe"_s, u"web-browser-symbolic"_s},
    };
    return table;
}

// The theme's icon recoloured, or a null image when the theme has none that
// renders (no icon theme, or no SVG support).
QImage themeImage(const QString &name, const QColor &tint, QSize pixels)
{
    const QString themeName = themeNames().value(name);
    if (themeName.isEmpty() || !QIcon::hasThemeIcon(themeName))
        return {};
    QImage image = QIcon::fromTheme(themeName).pixmap(pixels).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    // An icon of another size would have to be stretched to fill the box, so it counts as not
    // available.
    if (image.isNull() || image.size() != pixels)
        return {};
    QPainter p(&image);
    // Replaces the icon's colours with the tint but keeps its alpha, so only its shape matters.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
    return image;
}

class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, QColor tint)
        : m_name(std::move(name))
        , m_tint(tint)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        Symbols::paint(*painter, rect, m_name, tintFor(mode));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap pm = Symbols::pixmap(m_name, tintFor(mode), std::max(size.width(), size.height()), scale);
        return pm;
    }
    QIconEngine *clone() const override { return new SymbolEngine(m_name, m_tint); }
    QString key() const override { return u"InkfenceSymbol"_s; }

private:
    QColor tintFor(QIcon::Mode mode) const
    {
        QColor c = m_tint;
        // Scales the tint's alpha instead of setting it, so a tint at 0.5 goes to 0.2.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.4f);
        return c;
    }

    QString m_name;
    QColor m_tint;
};

} // namespace

bool Symbols::has(const QString &name)
{
    return !SymbolPaths::path(name).isEmpty();
}

QStringList Symbols::names()
{
    // Kept by hand beside the table in SymbolPaths.cpp; a new drawing has to be entered in both to
    // be listed here.
    return {u"checkmark"_s,       u"checkmark.circle.fill"_s, u"checkmark.seal.fill"_s, u"exclamationmark.triangle.fill"_s,
            u"lock.fill"_s,       u"lock.open"_s,             u"timer"_s,               u"square.and.pencil"_s,
            u"arrow.down.circle"_s, u"person.crop.circle"_s,  u"square.grid.2x2"_s,     u"globe"_s,
            u"macwindow"_s,       u"target"_s};
}

bool Symbols::paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &tint)
{
    const QPainterPath drawn = SymbolPaths::path(name);
    if (drawn.isEmpty())
        return false;
    // The square takes the shorter side and is centred: a 30 by 20 box gives side 20, starting 5
    // in from the left.
    const qreal side = std::min(box.width(), box.height());
    const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));

    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The theme icon is fetched in device pixels: a side of 16 at a ratio of 1.5 asks for 24.
    const int pixels = int(std::lround(side * scale));
    const QImage themed = themeImage(name, tint, QSize(pixels, pixels));
    if (!themed.isNull()) {
        painter.drawImage(square, themed);
        return true;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // Drawings use 24 units, so a side of 48 scales by 2. The save and restore around this keep it
    // out of the caller's later painting.
    painter.scale(side / 24.0, side / 24.0);
    painter.fillPath(drawn, tint);
    painter.restore();
    return true;
}

QIcon Symbols::icon(const QString &name, const QColor &tint)
{
    // QIcon takes ownership of the engine.
    return has(name) ? QIcon(new SymbolEngine(name, tint)) : QIcon();
}

QPixmap Symbols::pixmap(const QString &name, const QColor &tint, int size, qreal devicePixelRatio)
{
    if (!has(name) || size <= 0)
        return {};
    const int pixels = int(std::lround(size * devicePixelRatio));
    QPixmap pm(pixels, pixels);
    // Set before the painter opens, so that painting runs in logical units from 0 to `size` and
    // not in pixels.
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), name, tint);
    return pm;
}
