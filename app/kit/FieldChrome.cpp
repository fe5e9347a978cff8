/*
 * Draws the frame that the line edit itself gives up: the field loses its own frame and gets a
 * transparent base, so the fill painted here shows through. Focus stays with the field; an event
 * filter on it triggers the repaint, and paintEvent() then asks the field for its state. Theme
 * changes go through restyle(), since the field's palette holds copies of the colours.
 */
#include "kit/FieldChrome.h"

#include "kit/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

FieldChrome::FieldChrome(QLineEdit *field, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->addWidget(field);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->installEventFilter(this);
    restyle();
    connect(Theme::notifier(), &Theme::changed, this, &FieldChrome::restyle);
}

bool FieldChrome::isFocused() const
{
    return m_field->hasFocus();
}

bool FieldChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed; passing on the base result lets the field handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void FieldChrome::mousePressEvent(QMouseEvent *)
{
    // The padding belongs to the field.
    m_field->setFocus(Qt::MouseFocusReason);
}

void FieldChrome::restyle()
{
    // Starts from the field's current palette so that the roles not set here, such as the
    // selection colours, are kept.
    QPalette p = m_field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::color(ThemeColor::TextBody));
    p.setColor(QPalette::PlaceholderText, Theme::color(ThemeColor::TextMuted));
    m_field->setPalette(p);
    update();
}

void FieldChrome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = isFocused();
    const qreal line = focused ? 2 : 1;
    p.setPen(QPen(Theme::color(focused ? ThemeColor::Primary : ThemeColor::Border), line));
    p.setBrush(Theme::color(ThemeColor::SurfaceApp));
    // A pen is centred on its path, so half its width is taken off each side: 1 for the focus
    // ring, 0.5 for the plain outline, and neither is clipped.
    const qreal inset = line / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
}
