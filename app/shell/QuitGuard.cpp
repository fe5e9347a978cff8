/*
 * Decides whether the application may end, from the blocking state, a pending update and one flag,
 * m_allowQuit. Requests pass shouldTerminate(), and requestTermination() acts on a yes. Once set,
 * the flag stays set and overrides both other checks.
 */
#include "shell/QuitGuard.h"

#include "phrase/PhraseGate.h"
#include "status/WordStatus.h"
#include "updates/UpdateController.h"

#include "UpdatePolicy.h"

#include <QPointer>

QuitGuard::QuitGuard(const WordStatus &status, PhraseGate &gate, std::function<void()> terminate,
                     UpdateController *updates, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_gate(gate)
    , m_terminate(std::move(terminate))
    , m_updates(updates)
{
}

bool QuitGuard::shouldTerminate()
{
    if (m_allowQuit)
        return true;
    const bool updatePending = m_updates && m_updates->updateTerminationPending();
    if (UpdatePolicy::mustCancelTermination(m_status.blocking(), updatePending)) {
        m_updates->showBlockingNotice();
        return false;
    }
    if (m_status.blocking()) {
        quitWithPhrase();
        return false;
    }
    return true;
}

bool QuitGuard::requestTermination()
{
    if (!shouldTerminate())
        return false;
    m_terminate();
    return true;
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
        // Blocking still holds at this point. Without the flag, shouldTerminate() would call
        // quitWithPhrase() again and ask for the phrase a second time.
        self->m_allowQuit = true;
        self->requestTermination();
    });
}

void QuitGuard::powerOff()
{
    m_allowQuit = true;
}
