#include "kit/ClickToResign.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class Resigner final : public QObject {
public:
    explicit Resigner(QWidget *background)
        : QObject(background)
        , m_background(background)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A press on a label or an empty container reaches the background
        // too, because those widgets leave presses unhandled.
        if (watched == m_background && event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (QWidget *focused = m_background->window()->focusWidget())
                focused->clearFocus();
        }
        return false;
    }

private:
    QWidget *m_background;
};

} // namespace

void clickToResign(QWidget *background)
{
    background->installEventFilter(new Resigner(background));
}
