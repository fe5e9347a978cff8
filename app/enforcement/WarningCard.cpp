/*
 * Builds and paints the card of one notice: header, optional detail, optional figures, then the
 * buttons. The constructor lays everything out once, and pointers to parts the notice lacks stay
 * null, which the later calls check. The seconds text and the bar along the bottom edge run
 * separately: setRemaining() changes the first, while runTimerBar() animates a fraction that
 * paintEvent() draws.
 */
#include "enforcement/WarningCard.h"

#include "kit/BarView.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/IconTile.h"
#include "kit/KPIView.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The grey box behind the day's figures.
class ProgressBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(ThemeColor::SurfaceApp));
        p.drawRoundedRect(rect(), 4, 4);
    }
};

QString grouped(Count n)
{
    return QLocale().toString(n);
}

} // namespace

WarningCard::WarningCard(const PanelContent &content, const std::optional<Progress> &progress,
                         const std::optional<QString> &otherLine, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setFixedWidth(cardWidth);
    auto *card = new QVBoxLayout(this);
    // With a countdown the bottom margin grows from 16 to 19, so the painted bar takes nothing
    // from the space under the buttons.
    card->setContentsMargins(16, 16, 16, 16 + (content.countdown ? timerBarHeight : 0));
    card->setSpacing(16);
    card->addWidget(header());
    if (content.detail)
        card->addWidget(new WrappedText(*content.detail, Fonts::system(14), ThemeColor::TextBody, 4));
    if (content.showProgress && progress) {
        // The other goal's line sits closer to the box than the card's spacing.
        auto *figures = new QVBoxLayout;
        figures->setSpacing(8);
        figures->addWidget(progressBox(*progress));
        if (otherLine) {
            m_otherLine = new WrappedText(*otherLine, Fonts::system(13), ThemeColor::TextMuted);
            figures->addWidget(m_otherLine);
        }
        // The inner layout was made without a parent, so its widgets become the card's children
        // only here.
        card->addLayout(figures);
    }
    card->addWidget(buttonRow());
    // Has to come after header(), which creates the countdown label without text.
    setRemaining(content.countdown.value_or(0));
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

int WarningCard::percent(const std::optional<Progress> &progress)
{
    // Also keeps a zero target out of the division below.
    if (!progress || progress->target < 1)
        return 0;
    // 996 of 1000 is 99.6 and shows as 100 although 4 are left; 1200 of 1000 is 120 and is capped
    // at 100. The cap comes before the conversion, so a huge share can't overflow the int.
    const double share = double(progress->done) / double(progress->target) * 100.0;
    return int(std::min(std::round(share), 100.0));
}

QWidget *WarningCard::header()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconTile(m_content.icon, m_content.tint, 36), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(m_content.title, Fonts::system(15, QFont::Bold), ThemeColor::TextBody));
    texts->addWidget(new WrappedText(m_content.subtitle, Fonts::system(14), ThemeColor::TextMuted));
    // The stretch gives the texts all spare width, which keeps the countdown at the right edge.
    row->addLayout(texts, 1);
    if (m_content.countdown) {
        m_countdown = new ThemedLabel(QString(), Fonts::system(13), ThemeColor::TextMuted);
        row->addWidget(m_countdown, 0, Qt::AlignTop);
    }
    return box;
}

QWidget *WarningCard::progressBox(const Progress &progress)
{
    m_progressBox = new ProgressBox;
    auto *box = new QVBoxLayout(m_progressBox);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(10);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(24);
    // Goes negative once the target is passed: 1200 of 1000 leaves -200, shown as "Done" like an
    // exact 0.
    const Count left = progress.target - progress.done;
    figures->addWidget(new KPIView(progress.doneLabel, grouped(progress.done)), 0, Qt::AlignBottom);
    figures->addWidget(new KPIView(progress.targetLabel, grouped(progress.target)), 0, Qt::AlignBottom);
    figures->addWidget(new KPIView(u"Left"_s, left >= 1 ? grouped(left) : u"Done"_s, true), 0, Qt::AlignBottom);
    figures->addStretch(1);
    const int pct = percent(progress);
    m_percent = new ThemedLabel(u"%1%"_s.arg(pct), Fonts::system(17, QFont::Light), ThemeColor::TextBody);
    figures->addWidget(m_percent, 0, Qt::AlignBottom);
    box->addLayout(figures);
    // Drawn from the capped whole percent, so the bar agrees with the label and ends at 1.0.
    box->addWidget(new BarView(pct / 100.0, ThemeColor::Tier1, 6));
    return m_progressBox;
}

QWidget *WarningCard::buttonRow()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    m_dismiss = new TextButton(u"Dismiss"_s);
    auto *write = new ContainedButton(u"Open Quillstreak"_s);
    write->setSymbol(u"square.and.pencil"_s);
    // The local pointer is needed for setSymbol(); the field holds only the base class.
    m_write = write;
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    row->addWidget(m_write, 0, Qt::AlignVCenter);
    // Clicks are only passed on: hiding the panel or opening anything is up to whoever connects to
    // these signals.
    connect(m_dismiss, &QAbstractButton::clicked, this, &WarningCard::dismissClicked);
    connect(m_write, &QAbstractButton::clicked, this, &WarningCard::writeClicked);
    return box;
}

void WarningCard::setRemaining(int seconds)
{
    // The number is kept even when there is no label to show it.
    m_remaining = std::max(seconds, 0);
    if (m_countdown)
        m_countdown->setText(u"%1s"_s.arg(m_remaining));
}

void WarningCard::runTimerBar(int msecs)
{
    // Created once and reused, so a second run doesn't connect the handler twice.
    if (!m_timerBar) {
        m_timerBar = new QVariantAnimation(this);
        connect(m_timerBar, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_timerFraction = value.toReal();
            // Repaints just the strip of the bar, not the whole card at every step.
            update(0, height() - timerBarHeight, cardWidth, timerBarHeight);
        });
    }
    // A run still under way is dropped, and the bar starts again from full.
    m_timerBar->stop();
    m_timerBar->setStartValue(1.0);
    m_timerBar->setEndValue(0.0);
    // Zero or less becomes 1 ms, as Qt refuses a negative duration.
    m_timerBar->setDuration(std::max(msecs, 1));
    m_timerBar->start();
}

QString WarningCard::countdownText() const
{
    return m_countdown ? m_countdown->text() : QString();
}

QList<KPIView *> WarningCard::figures() const
{
    return m_progressBox ? m_progressBox->findChildren<KPIView *>() : QList<KPIView *>();
}

QString WarningCard::percentText() const
{
    return m_percent ? m_percent->text() : QString();
}

std::optional<QString> WarningCard::otherLineText() const
{
    if (!m_otherLine)
        return std::nullopt;
    return m_otherLine->text();
}

void WarningCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 px border covers whole pixels: across the 360 px width the
    // outline runs from 0.5 to 359.5.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, cornerRadius, cornerRadius);
    // Cuts the background and the bar's square ends to the rounded corners.
    p.setClipPath(shape);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceCard));
    if (m_content.countdown) {
        const QRectF bar(0, height() - timerBarHeight, cardWidth, timerBarHeight);
        p.fillRect(bar, Theme::color(ThemeColor::Track, 0.6));
        // Anchored at the left, so the bar empties from the right: at 0.5 it fills 180 of 360 px.
        p.fillRect(QRectF(bar.topLeft(), QSizeF(bar.width() * m_timerFraction, bar.height())),
                   Theme::color(ThemeColor::Secondary));
    }
    // The border is centred on the clip path, so clipping would cut away its outer half.
    p.setClipping(false);
    p.setPen(QPen(Theme::color(ThemeColor::Border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
