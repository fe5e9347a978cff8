/*
 * Renders a blurred rounded rectangle as an alpha mask, tints it and draws it beneath a shape.
 * Shadow::paint builds the mask in device pixels, keeps it in a static cache and applies colour
 * and offset only afterwards, so shadows that differ in those alone share a mask. ShadowEffect
 * paints the shadow first and the widget over it, and widens its bounding rectangle by reach so
 * that the blur is not cut off.
 */
#include "kit/Shadow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>

#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over a row or column of alpha values.
void boxPass(std::vector<int> &values, int count, int stride, int start, int half)
{
    // The results overwrite `values`, so the window has to read from a copy of the untouched line.
    std::vector<int> line(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        line[std::size_t(i)] = values[std::size_t(start + i * stride)];
    const int width = 2 * half + 1;
    int sum = 0;
    // Cells beyond the ends count as transparent, yet the sum is still divided by the full width,
    // so the blur fades towards the border.
    for (int i = -half; i <= half; ++i)
        sum += (i >= 0 && i < count) ? line[std::size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        values[std::size_t(start + i * stride)] = sum / width;
        const int out = i - half;
        const int in = i + half + 1;
        sum += (in < count ? line[std::size_t(in)] : 0) - (out >= 0 ? line[std::size_t(out)] : 0);
    }
}

// Three box passes each way come close to a Gaussian of deviation `sigma`.
QImage blurredMask(QSize size, const QRectF &shape, qreal cornerRadius, qreal sigma)
{
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }
    // Three boxes of width w have a combined variance of (w² - 1) / 4; setting that to sigma²
    // gives w = sqrt(4 sigma² + 1). For sigma 4 this is 8.06, so half rounds to 4 and each box is
    // 9 wide.
    const int half = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    if (half == 0)
        return mask;
    const int w = size.width();
    const int h = size.height();
    std::vector<int> a(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[std::size_t(y * w + x)] = mask.constScanLine(y)[x];
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(a, w, 1, y * w, half);
        for (int x = 0; x < w; ++x)
            boxPass(a, h, w, x, half);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.scanLine(y)[x] = uchar(a[std::size_t(y * w + x)]);
    return mask;
}

} // namespace

qreal Shadow::reach() const
{
    return std::ceil(radius * 1.5 + std::max(std::abs(offset.x()), std::abs(offset.y())));
}

void Shadow::paint(QPainter &painter, const QRectF &shape, qreal cornerRadius) const
{
    if (radius <= 0 || color.alpha() == 0 || shape.isEmpty())
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At scale 1 a radius of 8 gives half 4, whose three passes spread 12 pixels, exactly this
    // margin. The offset is left out because it moves the finished image instead.
    const qreal margin = std::ceil(radius * 1.5);
    const QSize pixels = (shape.size() + QSizeF(2 * margin, 2 * margin)).toSize() * scale;
    const QRectF local(QPointF(margin, margin) * scale, shape.size() * scale);

    // Windows repaint often and the shapes rarely change size: keep the masks.
    static QHash<QString, QImage> cache;
    // The key holds all that shapes the mask, in device pixels.
    const QString key = QString::number(pixels.width()) + QLatin1Char(',') + QString::number(pixels.height())
        + QLatin1Char(',') + QString::number(cornerRadius * scale) + QLatin1Char(',') + QString::number(radius * scale);
    // Emptied before the lookup, since clearing later would invalidate `it`.
    if (cache.size() > 32)
        cache.clear();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, blurredMask(pixels, local, cornerRadius * scale, radius * scale / 2));

    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, *it);
        // Keeps the mask's alpha as the shape and multiplies it by the shadow colour's own.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    tinted.setDevicePixelRatio(scale);
    painter.drawImage(shape.topLeft() + offset - QPointF(margin, margin), tinted);
}

ShadowEffect::ShadowEffect(Shadow shadow, qreal cornerRadius, QObject *parent)
    : QGraphicsEffect(parent)
    , m_shadow(std::move(shadow))
    , m_cornerRadius(cornerRadius)
{
}

QRectF ShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const qreal r = m_shadow.reach();
    return rect.adjusted(-r, -r, r, r);
}

void ShadowEffect::draw(QPainter *painter)
{
    m_shadow.paint(*painter, sourceBoundingRect(Qt::LogicalCoordinates), m_cornerRadius);
    drawSource(painter);
}
