/*
 * Stacks two themed labels, with nothing to paint itself. The value has no separate copy: value()
 * reads it back from the label that shows it.
 */
#include "kit/KPIView.h"

#include "kit/Fonts.h"
#include "kit/ThemedLabel.h"

#include <QVBoxLayout>

KPIView::KPIView(const QString &label, const QString &value, bool highlight, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_highlight(highlight)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Upper-cased only for display; label() still returns the text as given. The layout makes both
    // labels children of this widget.
    layout->addWidget(new ThemedLabel(label.toUpper(), Fonts::system(13, QFont::Normal, 0.8), ThemeColor::TextMuted));
    m_value = new ThemedLabel(value, Fonts::system(20, QFont::Light),
                              highlight ? ThemeColor::Primary : ThemeColor::TextBody);
    layout->addWidget(m_value);
}

QString KPIView::value() const
{
    return m_value->text();
}
