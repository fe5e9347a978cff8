#pragma once

#include "enforcement/BrowserAccess.h"
#include "time/Scheduler.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class BrowserExtensions;
class KitButton;
class QVBoxLayout;
class Workspace;

// One row per installed browser that Inkfence can read, with whether it
// may, and the way to fix it: ask (the extension's help page), show how
// again, or start the browser to find out. Knows nothing until its first
// refresh, which runs when it is shown.
class BrowserAccessList final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        BrowserAccess &access;
        Workspace &workspace;
        BrowserExtensions &extensions;
        Scheduler &scheduler;
    };

    // After "Open", the browser has a moment to start and connect its
    // extension before the list looks again.
    static constexpr qint64 launchSettleMsecs = 1500;

    explicit BrowserAccessList(Services services, QWidget *parent = nullptr);
    ~BrowserAccessList() override;

    // The ids of the rows, in table order.
    QStringList listed() const;
    // What the row shows: the last state known, or not asked.
    BrowserAccess::State shownState(const QString &browserId) const;
    QString stateText(const QString &browserId) const;
    // The row's button; null when its state has none or there is no row.
    KitButton *button(const QString &browserId) const;

    // Looks at every listed browser again, without asking any.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ask(const QString &browserId);
    void launch(const QString &browserId);
    void refreshLater(qint64 msecs);
    void rebuildRows();
    QWidget *row(const QString &browserId, const QString &name);

    Services m_s;
    QHash<QString, BrowserAccess::State> m_states;
    QVBoxLayout *m_rows = nullptr;
    QHash<QString, QPointer<KitButton>> m_buttons;
    QHash<QString, QString> m_texts;
    QSet<Scheduler::TimerId> m_timers;
};
