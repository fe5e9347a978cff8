#pragma once

#include "enforcement/PanelContent.h"
#include "enforcement/WarningCard.h"
#include "time/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;
class UrlOpener;
class WindowSystem;
class WordStatus;

// The one floating notice: a card near the top-right corner of the primary
// screen, above everything, that never takes the focus. A newer notice
// replaces the one showing at once; each notice hides itself after its own
// display time unless a newer one has taken its place.
class WarningPanel final : public QObject, public PanelPresenter {
    Q_OBJECT
public:
    // Transparent room around the card for its shadow, when a compositor
    // runs; without one the window is the card alone.
    static constexpr int margin = 24;

    WarningPanel(const WordStatus &status, UrlOpener &opener, Scheduler &scheduler, WindowSystem &windows,
                 QObject *parent = nullptr);
    ~WarningPanel() override;

    void show(const PanelContent &content, double durationSeconds) override;
    void hide();

    bool isShowing() const;
    // Number of the latest notice; 0 before the first.
    int notice() const { return m_notice; }
    // The latest notice's card, or null before the first notice.
    WarningCard *card() const { return m_card; }
    // The panel window, or null before the first notice.
    QWidget *window() const { return m_window.get(); }
    // In global coordinates.
    QRect cardGeometry() const;

    // Where a window with `windowMargin` around the card goes so the card's
    // right edge ends 16 px from the available area's right and its top sits
    // 8 px below the area's top.
    static QPoint windowOrigin(const QRect &available, const QSize &windowSize, int windowMargin);

private:
    void createWindow();
    void tick();

    const WordStatus &m_status;
    UrlOpener &m_opener;
    Scheduler &m_scheduler;
    WindowSystem &m_windows;
    std::unique_ptr<QWidget> m_window;
    QPointer<WarningCard> m_card;
    int m_notice = 0;
    Scheduler::TimerId m_tick = Scheduler::noTimer;
    Scheduler::TimerId m_hide = Scheduler::noTimer;
};
