#pragma once

#include "shell/MenuText.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

class Clock;
class ConfigStore;
class UpdateController;
class WordStatus;

// The status item's menu, rebuilt from scratch at every change, and the
// status title. Commands leave through signals; the application wires them.
class StatusMenu : public QObject {
    Q_OBJECT
public:
    StatusMenu(const WordStatus &status, const ConfigStore &config, const Clock &clock, QObject *parent = nullptr);
    ~StatusMenu() override;

    StatusTitle title() const;
    // A new menu with the items of the current state; the old one is deleted.
    QMenu *rebuild();
    QMenu *menu() const { return m_menu; }

    // Live retitling while the menu is open.
    void updateRefreshTitle();
    void updateSprintTitle();
    QAction *refreshItem() const { return m_refreshItem; }
    QAction *sprintItem() const { return m_sprintItem; }

    // Windows that do not exist yet leave their items disabled.
    void setSetupAvailable(bool available) { m_setupAvailable = available; }
    void setSettingsAvailable(bool available) { m_settingsAvailable = available; }
    // The update item follows this controller; without one there is none.
    void setUpdates(const UpdateController *updates) { m_updates = updates; }
    QAction *updateItem() const { return m_updateItem; }

Q_SIGNALS:
    void startTodayRequested();
    void stopTodayRequested();
    void openSprintRequested();
    void stopSprintRequested();
    void signInRequested();
    void refreshRequested();
    void openQuillstreakRequested();
    void openSettingsRequested();
    void openSetupRequested();
    void checkForUpdatesRequested();
    void quitRequested();

    void opened();
    void closed();
    // A rebuild that waited for the menu to close has happened.
    void rebuilt(QMenu *menu);

private:
    QAction *addInfo(const QString &text);
    QAction *addCommand(const QString &text, void (StatusMenu::*signal)(), const QString &key = {});

    const WordStatus &m_status;
    const ConfigStore &m_config;
    const Clock &m_clock;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_refreshItem;
    QPointer<QAction> m_sprintItem;
    QPointer<QAction> m_updateItem;
    const UpdateController *m_updates = nullptr;
    bool m_setupAvailable = false;
    bool m_settingsAvailable = false;
    bool m_rebuildWhenClosed = false;
};
