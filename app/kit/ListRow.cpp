/*
 * Builds a row from a text column that takes the spare width and an optional trailing widget, and
 * paints the line below. The detail label always exists and is hidden when there is no detail, so
 * setDetail() can bring it back without touching the layout.
 */
#include "kit/ListRow.h"

#include "kit/Fonts.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QHBoxLayout>
#include <QPainter>

ListRow::ListRow(const QString &title, const std::optional<QString> &detail, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new ThemedLabel(title, Fonts::system(15), ThemeColor::TextBody));
    m_detail = new WrappedText(detail.value_or(QString()), Fonts::system(13), ThemeColor::TextMuted);
    m_detail->setVisible(detail.has_value());
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

std::optional<QString> ListRow::detail() const
{
    // isVisibleTo() tells whether the label was hidden on purpose, so this also works before the
    // window is shown. An empty but present detail comes back as an empty string, not nullopt.
    return m_detail->isVisibleTo(this) ? std::optional(m_detail->text()) : std::nullopt;
}

void ListRow::setDetail(const std::optional<QString> &detail)
{
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
}

void ListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(ThemeColor::Border, 0.5));
}
