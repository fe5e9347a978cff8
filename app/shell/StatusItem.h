#pragma once

#include "shell/MenuText.h"

#include <QIcon>
#include <QObject>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The tray icon. A tray shows no text beside its icon, so the symbol (with a
// progress bar under it while there is progress to show) is drawn into the
// icon and the title goes into the tooltip. Qt's tray icon looks for a tray
// only when it is made, so it is made at the first show(), which waits for a
// tray to exist; until then the item keeps what it is told.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void setTitle(const StatusTitle &title, std::optional<double> progress);
    void setMenu(QMenu *menu);
    // Makes the tray icon, if not yet made, and shows it.
    void show();

    const StatusTitle &title() const { return m_title; }
    QIcon icon() const;
    QString toolTip() const;
    bool isVisible() const;

private:
    void redraw();

    QSystemTrayIcon *m_tray = nullptr;
    QIcon m_icon;
    QMenu *m_menu = nullptr;
    StatusTitle m_title;
    std::optional<double> m_progress;
};
