#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the modal dialogs a test is about to open, one step per dialog,
// in order, from inside each dialog's own event loop, as a person would.
// A step must close its dialog. Steps left over at the end show in
// `pending()`.
class ModalDriver {
public:
    using Step = std::function<void(QWidget *dialog)>;

    ModalDriver()
        : m_state(std::make_shared<State>())
    {
        auto state = m_state;
        m_state->timer.setInterval(0);
        QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer, [state] { state->poll(); });
    }
    ~ModalDriver() { m_state->timer.stop(); }

    // The step for the next modal dialog that is not yet answered.
    ModalDriver &then(Step step)
    {
        m_state->steps.push_back(std::move(step));
        m_state->timer.start();
        return *this;
    }
    qsizetype pending() const { return qsizetype(m_state->steps.size()); }
    // The dialogs answered so far, in order, by their class.
    QStringList seen() const { return m_state->seen; }

private:
    struct State {
        void poll()
        {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == answered || steps.empty())
                return;
            answered = modal;
            seen << QString::fromLatin1(modal->metaObject()->className());
            Step step = std::move(steps.front());
            steps.erase(steps.begin());
            if (steps.empty())
                timer.stop();
            step(modal);
        }

        QTimer timer;
        std::vector<Step> steps;
        QPointer<QWidget> answered;
        QStringList seen;
    };
    std::shared_ptr<State> m_state;
};
