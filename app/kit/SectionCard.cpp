/*
 * Builds a card with a header of icon, title and optional subtitle above an initially empty
 * content layout. The subtitle label always exists and its visibility records whether there is
 * one, which setSubtitle() and subtitle() both rely on. The widget paints its own background, and
 * a graphics effect adds the shadow.
 */
#include "kit/SectionCard.h"

#include "kit/ClickToResign.h"
#include "kit/Fonts.h"
#include "kit/IconTile.h"
#include "kit/Shadow.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kCorner = 12;
} // namespace

SectionCard::SectionCard(const QString &icon, const QString &title, const std::optional<QString> &subtitle, bool large,
                         QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(large ? 20 : 16);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new IconTile(icon, ThemeColor::Secondary, large ? 44 : 36), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // The icon is aligned to the top, so in the small form 7 pixels bring the 17 pixel title near
    // the middle of the 36 pixel tile.
    texts->setContentsMargins(0, large ? 0 : 7, 0, 0);
    texts->addWidget(new ThemedLabel(title, Fonts::system(large ? 22 : 17, QFont::Bold), ThemeColor::TextBody));
    m_subtitle = new WrappedText(subtitle.value_or(QString()), Fonts::system(large ? 15 : 14), ThemeColor::TextMuted, 4);
    // Hidden, the label takes no room in the layout, whereas an empty visible one still would.
    m_subtitle->setVisible(subtitle.has_value());
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    card->addLayout(header);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    card->addLayout(m_content);

    // The widget takes ownership of the effect. It is given the same corner radius as paintEvent()
    // uses, so the two must change together.
    setGraphicsEffect(new ShadowEffect(Shadow{QColor(0, 0, 0, 20), 6, QPointF(0, 2)}, kCorner, this));
    clickToResign(this);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SectionCard::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

std::optional<QString> SectionCard::subtitle() const
{
    // Asks whether the label itself is hidden, not whether the card is on screen, so the answer
    // holds before the card is first shown.
    return m_subtitle->isVisibleTo(this) ? std::optional(m_subtitle->text()) : std::nullopt;
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(ThemeColor::Border), 1));
    p.setBrush(Theme::color(ThemeColor::SurfaceCard));
    // Moved in by half the pen's width so that the outline is not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
}
