/*
 * Turns the current state of status, configuration and clock into the short title and the full
 * menu. Nothing here changes that state: a chosen command leaves as a signal. rebuild() makes a
 * fresh menu and keeps pointers to the few items that need new text later, which the two update
 * methods rewrite in place. While the menu is open it is kept and a flag is set instead; closing
 * it then queues the rebuild and hands the new menu out through rebuilt().
 */
#include "shell/StatusMenu.h"

#include "config/ConfigStore.h"
#include "status/WordStatus.h"
#include "time/Clock.h"
#include "updates/UpdateController.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

StatusMenu::StatusMenu(const WordStatus &status, const ConfigStore &config, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_config(config)
    , m_clock(clock)
{
}

StatusMenu::~StatusMenu()
{
    // The menu is made without a parent, so this class has to delete it; before the first
    // rebuild() the pointer is null and this does nothing.
    delete m_menu;
}

StatusTitle StatusMenu::title() const
{
    const QDateTime now = m_clock.now();
    // The order of the cases is the priority: a running sprint shows even when setup is unfinished
    // or today is off.
    if (const auto sprint = m_status.activeSprint()) {
        const QString text = QLatin1Char(' ') + sprint->menuBarText(m_status.todayWords(), m_status.todayMinutes(), now);
        return {sprint->isClock() ? QStringLiteral("timer") : QStringLiteral("lock.fill"), text};
    }
    if (!m_config.config().setupComplete)
        return {QStringLiteral("square.and.pencil"), QStringLiteral(" Set up")};
    if (m_config.isActiveToday()) {
        const GoalStage stage = m_status.stage();
        if (!stage.isMet())
            return {QStringLiteral("lock.fill"), QLatin1Char(' ') + stage.menuBarText()};
        // With a words goal the met title counts words, otherwise minutes: goal 500 and 620 words
        // written gives " 620", goal 0 and 25 minutes gives " 25m".
        if (m_status.goal() >= 1)
            return {QStringLiteral("checkmark.seal.fill"), QLatin1Char(' ') + QString::number(m_status.todayWords())};
        return {QStringLiteral("checkmark.seal.fill"),
                QLatin1Char(' ') + QString::number(m_status.todayMinutes()) + QLatin1Char('m')};
    }
    return {QStringLiteral("square.and.pencil"), QString()};
}

// A disabled action serves as a plain line of text that can't be chosen.
QAction *StatusMenu::addInfo(const QString &text)
{
    QAction *action = m_menu->addAction(text);
    action->setEnabled(false);
    return action;
}

// The action's trigger is connected straight to one of this class's signals. A key such as "S"
// becomes Ctrl+S, and an empty key leaves the item without a shortcut.
QAction *StatusMenu::addCommand(const QString &text, void (StatusMenu::*signal)(), const QString &key)
{
    QAction *action = m_menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + key));
    connect(action, &QAction::triggered, this, signal);
    return action;
}

QMenu *StatusMenu::rebuild()
{
    const Config &c = m_config.config();
    const bool active = m_config.isActiveToday();
    const GoalStage stage = m_status.stage();
    // Negative goals in the configuration count as 0 here, meaning they are clamped before the
    // description is made.
    const QString goalDescription = DailyGoal(std::max<Count>(c.goal, 0), std::max<Count>(c.minutesGoal, 0)).description();

    // Never pull an open menu from under the user: rebuild once it closes.
    if (m_menu && m_menu->isVisible()) {
        // The items stay as they are until closing, but the two texts that depend on the time are
        // brought up to date now. The caller gets the open menu back, not a new one.
        m_rebuildWhenClosed = true;
        updateRefreshTitle();
        updateSprintTitle();
        return m_menu;
    }
    m_rebuildWhenClosed = false;
    // Deletion waits for the event loop, since this call may come from a handler of the old menu
    // or of one of its actions.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu;
    connect(m_menu, &QMenu::aboutToShow, this, &StatusMenu::opened);
    // The rebuild is queued so that the menu isn't replaced from inside its own hide signal.
    // Whoever holds the old pointer must take the new one from rebuilt().
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        Q_EMIT closed();
        if (m_rebuildWhenClosed)
            QMetaObject::invokeMethod(this, [this] { Q_EMIT rebuilt(rebuild()); }, Qt::QueuedConnection);
    });
    // The old actions live on until the deferred deletion, so these pointers would not be null by
    // themselves yet. Uncleared, a later retitling could write to an item of the discarded menu.
    m_refreshItem = nullptr;
    m_sprintItem = nullptr;
    m_updateItem = nullptr;

    if (!c.setupComplete) {
        addInfo(QStringLiteral("Inkfence isn't set up yet"));
        addCommand(QStringLiteral("Set Up Inkfence\u2026"), &StatusMenu::openSetupRequested)->setEnabled(m_setupAvailable);
    } else if (!active) {
        addInfo(QStringLiteral("Off today: nothing is blocked"));
        addCommand(QStringLiteral("Start Blocking Until %1").arg(goalDescription), &StatusMenu::startTodayRequested,
                   QStringLiteral("S"));
    }
    if (active && stage.isMet())
        addInfo(QStringLiteral("Goal met: %1 today").arg(goalDescription));
    if (active && !stage.isMet()) {
        addInfo(MenuText::todayLine(stage, m_status.goal(), c.minutesGoal));
        addInfo(c.blocking.alwaysOn ? QStringLiteral("Blocking (Always on)")
                                    : QStringLiteral("Blocking until the goal or midnight"));
    }
    // An error is shown on active days alone; on a day off it stays out of the menu even if one is
    // stored.
    if (active && m_status.lastError())
        addInfo(QStringLiteral("\u26a0\ufe0e ") + *m_status.lastError());
    if (active && !stage.isMet())
        addCommand(QStringLiteral("Stop Blocking Today\u2026"), &StatusMenu::stopTodayRequested);
    if (c.pendingGoal)
        addInfo(QStringLiteral("Words goal changes to %1 tomorrow").arg(*c.pendingGoal));
    if (c.pendingMinutesGoal)
        addInfo(QStringLiteral("Minutes goal changes to %1 tomorrow").arg(*c.pendingMinutesGoal));

    const auto sprint = m_status.activeSprint();
    if (c.setupComplete) {
        m_menu->addSeparator();
        if (sprint) {
            // Added empty and filled at once by updateSprintTitle(), so the first text and the
            // later live ones come from the same place.
            m_sprintItem = addInfo(QString());
            updateSprintTitle();
            addCommand(QStringLiteral("Stop Sprint\u2026"), &StatusMenu::stopSprintRequested);
        } else {
            addCommand(QStringLiteral("Start a Sprint\u2026"), &StatusMenu::openSprintRequested);
        }
    }

    m_menu->addSeparator();
    if (!m_status.isSignedIn())
        addCommand(QStringLiteral("Sign in to Quillstreak\u2026"), &StatusMenu::signInRequested);
    // Refreshing is offered when signed in and the count has a use: the day is active, or the
    // sprint depends on it. A sprint that needs no count on a day off gives no such item.
    if (m_status.isSignedIn() && (active || (sprint && sprint->needsCount())))
        m_refreshItem = addCommand(QStringLiteral("Refresh Now"), &StatusMenu::refreshRequested, QStringLiteral("R"));
    addCommand(QStringLiteral("Open Quillstreak"), &StatusMenu::openQuillstreakRequested);
    addCommand(QStringLiteral("Settings\u2026"), &StatusMenu::openSettingsRequested, QStringLiteral(","))
        ->setEnabled(m_settingsAvailable);
    if (m_updates && m_updates->isConfigured()) {
        m_updateItem = addCommand(MenuText::updateTitle(m_status.blocking(), m_updates->availableVersion()),
                                  &StatusMenu::checkForUpdatesRequested);
        m_updateItem->setEnabled(m_updates->validateMenuItem());
    }
    m_menu->addSeparator();
    addCommand(MenuText::quitTitle(m_status.blocking()), &StatusMenu::quitRequested, QStringLiteral("Q"));

    // Replaces the plain "Refresh Now" with the text for the pending check; without a refresh item
    // it does nothing.
    updateRefreshTitle();
    return m_menu;
}

void StatusMenu::updateRefreshTitle()
{
    if (m_refreshItem)
        m_refreshItem->setText(MenuText::refreshTitle(m_status.deferredUntil(), m_status.timerFire(), m_clock.now(),
                                                      m_clock.timeZone()));
}

void StatusMenu::updateSprintTitle()
{
    if (m_sprintItem)
        m_sprintItem->setText(MenuText::sprintStatus(m_status.activeSprint(), m_status.todayWords(),
                                                     m_status.todayMinutes(), m_clock.now()));
}
