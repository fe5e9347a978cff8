#include "shell/StatusItem.h"

#include "windows/kit/Symbols.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

QIcon drawIcon(const QString &symbol, std::optional<double> progress)
{
    QIcon icon;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const int bar = progress ? std::max(2, size / 10) : 0;
        const int glyph = size - bar * 2;
        p.drawPixmap(QRect((size - glyph) / 2, 0, glyph, glyph), Symbols::pixmap(symbol, ink, glyph));
        if (progress) {
            const QRectF track(1, size - bar, size - 2, bar);
            QColor faint = ink;
            faint.setAlphaF(0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(faint);
            p.drawRoundedRect(track, bar / 2.0, bar / 2.0);
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * std::clamp(*progress, 0.0, 1.0), bar),
                              bar / 2.0, bar / 2.0);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
{
    // A left click opens the same menu as a right click.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
}

StatusItem::~StatusItem() = default;

void StatusItem::setTitle(const StatusTitle &title, std::optional<double> progress)
{
    if (title == m_title && progress == m_progress && !m_tray->icon().isNull())
        return;
    m_title = title;
    m_progress = progress;
    m_tray->setIcon(drawIcon(title.symbol, progress));
    m_tray->setToolTip(toolTip());
}

QString StatusItem::toolTip() const
{
    const QString text = m_title.text.trimmed();
    return text.isEmpty() ? QStringLiteral("Inkfence") : QStringLiteral("Inkfence \u2014 ") + text;
}

void StatusItem::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_tray->setContextMenu(menu);
}

void StatusItem::show()
{
    m_tray->show();
}

bool StatusItem::isVisible() const
{
    return m_tray->isVisible();
}
