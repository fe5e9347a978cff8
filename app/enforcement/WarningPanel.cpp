#include "enforcement/WarningPanel.h"

#include "enforcement/WarningCard.h"
#include "platform/UrlOpener.h"
#include "status/WordStatus.h"
#include "windows/kit/Shadow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// The transparent window around the card; it paints the card's shadow.
class PanelWindow final : public QWidget {
public:
    PanelWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(WarningPanel::margin, WarningPanel::margin, WarningPanel::margin,
                                   WarningPanel::margin);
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
        if (!m_card)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Shadow{QColor(0, 0, 0, 89), 16, QPointF(0, 8)}.paint(p, m_card->geometry(), 12);
    }

private:
    QPointer<WarningCard> m_card;
};

qint64 displayMsecs(double seconds)
{
    // Callers always give a positive time; anything else hides at once.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return std::llround(std::min(seconds, 1e9) * 1000.0);
}

} // namespace

WarningPanel::WarningPanel(const WordStatus &status, UrlOpener &opener, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_opener(opener)
    , m_scheduler(scheduler)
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
    static_cast<PanelWindow *>(m_window.get())->setCard(card);
    m_card = card;
    m_window->adjustSize();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->move(windowOrigin(screen->availableGeometry(), m_window->size()));
    m_window->show();
    m_window->raise();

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

QPoint WarningPanel::windowOrigin(const QRect &available, const QSize &windowSize)
{
    return {available.x() + available.width() - windowSize.width() + margin - 16, available.y() - margin + 8};
}
