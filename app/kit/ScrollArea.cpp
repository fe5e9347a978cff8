#include "kit/ScrollArea.h"

#include "kit/Theme.h"

#include <QScrollBar>

using namespace Qt::StringLiterals;

ScrollArea::ScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Tab goes from field to field; the wheel and the bar scroll.
    setFocusPolicy(Qt::NoFocus);
    restyle();
    connect(Theme::notifier(), &Theme::changed, this, &ScrollArea::restyle);
}

void ScrollArea::restyle()
{
    // Only the bar is styled; the style sheet reaches nothing else.
    const QString handle = Theme::color(ThemeColor::TextMuted, 0.5).name(QColor::HexArgb);
    verticalScrollBar()->setStyleSheet(
        u"QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        u"QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; margin: 2px; }"
        u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s.arg(handle));
}
