/*
 * Keeps the title, progress, icon and menu of the tray entry, whether or not the tray icon exists
 * yet. Setters store their value and pass it on only once show() has created the icon, so they may
 * be called before it. A theme change redraws from the stored title and progress.
 */
#include "shell/StatusItem.h"

#include "shell/TrayIconArt.h"
#include "kit/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
{
    // The ink follows light and dark, so a flip redraws the icon.
    connect(Theme::notifier(), &Theme::changed, this, &StatusItem::redraw);
}

StatusItem::~StatusItem() = default;

void StatusItem::setTitle(const StatusTitle &title, std::optional<double> progress)
{
    // An unchanged title and progress cost no redraw. The null test lets the first call draw even
    // when its values equal the initial ones.
    if (title == m_title && progress == m_progress && !m_icon.isNull())
        return;
    m_title = title;
    m_progress = progress;
    redraw();
    if (m_tray)
        m_tray->setToolTip(toolTip());
}

void StatusItem::redraw()
{
    m_icon = TrayIconArt::icon(m_title.symbol, m_progress, Theme::appearance());
    if (m_tray)
        m_tray->setIcon(m_icon);
}

QIcon StatusItem::icon() const
{
    return m_icon;
}

QString StatusItem::toolTip() const
{
    const QString text = m_title.text.trimmed();
    return text.isEmpty() ? QStringLiteral("Inkfence") : QStringLiteral("Inkfence \u2014 ") + text;
}

void StatusItem::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_tray)
        m_tray->setContextMenu(menu);
}

void StatusItem::show()
{
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        // A left click opens the same menu as a right click.
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_menu)
                m_menu->popup(QCursor::pos());
        });
        // Catches up with what was set before the tray icon existed; later changes reach it
        // through the setters and redraw().
        m_tray->setIcon(m_icon);
        m_tray->setToolTip(toolTip());
        m_tray->setContextMenu(m_menu);
    }
    m_tray->show();
}

bool StatusItem::isVisible() const
{
    return m_tray && m_tray->isVisible();
}
