#include "shell/QuitGuard.h"

#include "phrase/PhraseGate.h"
#include "status/WordStatus.h"

#include <QPointer>

QuitGuard::QuitGuard(const WordStatus &status, PhraseGate &gate, std::function<void()> terminate, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_gate(gate)
    , m_terminate(std::move(terminate))
{
}

bool QuitGuard::shouldTerminate()
{
    if (m_allowQuit)
        return true;
    if (m_status.blocking()) {
        quitWithPhrase();
        return false;
    }
    return true;
}

void QuitGuard::requestTermination()
{
    if (shouldTerminate())
        m_terminate();
}

void QuitGuard::quitWithPhrase()
{
    if (!m_status.blocking()) {
        m_allowQuit = true;
        requestTermination();
        return;
    }
    QPointer<QuitGuard> self(this);
    m_gate.require(QStringLiteral("quitting Inkfence"), [self] {
        if (!self)
            return;
        self->m_allowQuit = true;
        self->requestTermination();
    });
}

void QuitGuard::powerOff()
{
    m_allowQuit = true;
}
