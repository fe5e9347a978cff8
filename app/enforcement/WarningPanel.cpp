#include "enforcement/WarningPanel.h"

#include "enforcement/WarningCard.h"
#include "platform/UrlOpener.h"
#include "platform/WindowSystem.h"
#include "status/WordStatus.h"
#include "kit/Shadow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// The window around the card. With a compositor it leaves a transparent
// margin and paints the card's shadow there.
class PanelWindow final : public QWidget {
public:
    PanelWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        new QVBoxLayout(this);
        setComposited(true);
    }

    // Without a compositor every transparent pixel shows black: no margin,
    // no shadow, and the window is cut to the card's rounded outline.
    void setComposited(bool composited)
    {
        m_composited = composited;
        const int m = marginWidth();
        layout()->setContentsMargins(m, m, m, m);
    }
    int marginWidth() const { return m_composited ? WarningPanel::margin : 0; }

    // Where the layout puts the card, for the window's present size.
    QRect cardArea() const { return rect().marginsRemoved(layout()->contentsMargins()); }

    // Call once the window has its size.
    void fitMask()
    {
        if (m_composited) {
            clearMask();
            return;
        }
        QPainterPath outline;
        outline.addRoundedRect(QRectF(cardArea()), WarningCard::cornerRadius, WarningCard::cornerRadius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

    void setCard(WarningCard *card)
    {
        if (m_card) {
            layout()->removeWidget(m_card);
            m_card->hide();
            m_card->deleteLater();
        }
        m_card = card;
        layout()->addWidget(card);
        // Into a window already on screen a new child would only appear
        // later, and the window would be sized without it.
        card->show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_card || !m_composited)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Shadow{QColor(0, 0, 0, 89), 16, QPointF(0, 8)}.paint(p, m_card->geometry(), WarningCard::cornerRadius);
    }

private:
    QPointer<WarningCard> m_card;
    bool m_composited = true;
};

qint64 displayMsecs(double seconds)
{
    // Callers always give a positive time; anything else hides at once.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return std::llround(std::min(seconds, 1e9) * 1000.0);
}

} // namespace

WarningPanel::WarningPanel(const WordStatus &status, UrlOpener &opener, Scheduler &scheduler, WindowSystem &windows,
                           QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_opener(opener)
    , m_scheduler(scheduler)
    , m_windows(windows)
{
}

WarningPanel::~WarningPanel()
{
    m_scheduler.cancel(m_tick);
    m_scheduler.cancel(m_hide);
}

void WarningPanel::createWindow()
{
    m_window = std::make_unique<PanelWindow>();
}

void WarningPanel::show(const PanelContent &content, double durationSeconds)
{
    const int number = ++m_notice;
    if (!m_window)
        createWindow();

    auto *card = new WarningCard(content, m_status.progress(), m_status.otherGoalLine());
    connect(card, &WarningCard::dismissClicked, this, &WarningPanel::hide);
    connect(card, &WarningCard::writeClicked, this, [this] {
        m_opener.open(m_status.server().studio);
        hide();
    });
    auto *window = static_cast<PanelWindow *>(m_window.get());
    // A compositor may have started or stopped since the last notice.
    window->setComposited(m_windows.compositing());
    window->setCard(card);
    // Screen readers and desktop tools name the window by what it says.
    window->setWindowTitle(content.title);
    m_card = card;
    window->adjustSize();
    window->fitMask();
    // The margin is only there to be seen through: clicks in it belong to
    // whatever lies underneath.
    m_windows.setInputRegion(window, window->cardArea());

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(windowOrigin(screen->availableGeometry(), window->size(), window->marginWidth()));
    window->show();
    window->raise();

    m_scheduler.cancel(m_tick);
    m_tick = Scheduler::noTimer;
    if (content.countdown) {
        if (*content.countdown > 0)
            card->runTimerBar(*content.countdown * 1000);
        m_tick = m_scheduler.every(1000, [self = QPointer(this)] {
            if (self)
                self->tick();
        });
    }

    // Only the notice still showing may hide the panel; an earlier notice's
    // timer finds a newer number and leaves it alone.
    m_hide = m_scheduler.after(displayMsecs(durationSeconds), [self = QPointer(this), number] {
        if (self && self->m_notice == number)
            self->hide();
    });
}

void WarningPanel::tick()
{
    if (m_card && m_card->remaining() >= 1)
        m_card->setRemaining(m_card->remaining() - 1);
}

void WarningPanel::hide()
{
    m_scheduler.cancel(m_tick);
    m_tick = Scheduler::noTimer;
    if (m_window)
        m_window->hide();
}

bool WarningPanel::isShowing() const
{
    return m_window && m_window->isVisible();
}

QRect WarningPanel::cardGeometry() const
{
    if (!m_card)
        return {};
    return QRect(m_card->mapToGlobal(QPoint(0, 0)), m_card->size());
}

QPoint WarningPanel::windowOrigin(const QRect &available, const QSize &windowSize, int windowMargin)
{
    return {available.x() + available.width() - windowSize.width() + windowMargin - 16,
            available.y() - windowMargin + 8};
}
