/*
 * Runs the helper as a child process and exchanges lines with it over a socket pair. The
 * constructor spawns it and reads until the first line, which must carry the address; after that
 * send() writes commands and waitFor() looks for events. Output comes in through readLines(),
 * which cuts it into m_seen, while m_consumed marks how far the waits have got, so one line
 * answers one wait. The destructor closes the socket, which tells the helper to end, and then
 * reaps it.
 */
#include "SessionManagerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int startLimitMs = 10000;
constexpr int waitLimitMs = 20000;
constexpr int stopLimitMs = 5000;
} // namespace

SessionManagerProcess::SessionManagerProcess()
{
    if (!m_dir.isValid()) {
        m_error = u"No temporary folder for the ICE cookies"_s;
        return;
    }
    // One socket carries both directions; unlike a pipe it lets a write to a
    // helper that has died fail instead of raising SIGPIPE.
    int ends[2];
    // Close-on-exec keeps our end out of the helper. If it held a copy, it would not see its input
    // end when the destructor closes ours. The copies made below on descriptors 0 and 1 do not
    // inherit the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        m_error = u"socketpair: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    QByteArray program = INKFENCE_MINI_SESSION_MANAGER_PATH;
    QByteArray authority = iceAuthority();
    char *argv[] = {program.data(), authority.data(), nullptr};
    const int spawned = posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the helper's end closed, the helper's exit shows up here as end of file.
    close(ends[1]);
    // Both fields hold the same descriptor, so the destructor closes it once, through m_input.
    m_input = m_output = ends[0];
    // posix_spawn returns its error number instead of setting errno. The -1 keeps the destructor
    // from waiting for a child that does not exist.
    if (spawned != 0) {
        m_pid = -1;
        m_error = u"Cannot start %1: %2"_s.arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(strerror(spawned)));
        return;
    }
    fcntl(m_output, F_SETFL, O_NONBLOCK);

    const QDeadlineTimer deadline(startLimitMs);
    while (m_seen.isEmpty() && !deadline.hasExpired()) {
        if (!readLines(int(deadline.remainingTime())))
            break;
    }
    if (m_seen.isEmpty() || !m_seen.first().startsWith("Listening ")) {
        m_error = u"No ready line from mini-session-manager (its errors are above)"_s;
        return;
    }
    // sizeof counts the closing null byte too: 11 - 1 = 10, the index at which the address begins.
    m_address = m_seen.first().mid(qsizetype(sizeof("Listening ") - 1));
    m_consumed = 1;
    m_ready = true;
}

SessionManagerProcess::~SessionManagerProcess()
{
    if (m_input >= 0)
        close(m_input); // the helper ends at the end of its input
    if (m_pid <= 0)
        return;
    const QDeadlineTimer deadline(stopLimitMs);
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            return;
        }
        usleep(10000);
    }
}

QByteArray SessionManagerProcess::iceAuthority() const
{
    return m_dir.filePath(u"iceauthority"_s).toLocal8Bit();
}

bool SessionManagerProcess::send(const QByteArray &command)
{
    const QByteArray line = command + '\n';
    return m_input >= 0 && ::send(m_input, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
}

bool SessionManagerProcess::waitFor(const QByteArray &event)
{
    const QDeadlineTimer deadline(waitLimitMs);
    for (;;) {
        for (qsizetype i = m_consumed; i < m_seen.size(); ++i) {
            const QByteArray &line = m_seen.at(i);
            // The added space makes the first word match whole: "Save" does not match
            // "SaveYourself Both".
            if (line == event || line.startsWith(event + ' ')) {
                // Lines passed over before the match are used up as well; a later wait does not
                // find them.
                m_consumed = i + 1;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        // The client under test lives in this thread: let it read and answer.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!readLines(10))
            return false;
    }
}

// Waits up to timeoutMs for output and splits what came into lines; false
// once the helper has closed its end.
bool SessionManagerProcess::readLines(int timeoutMs)
{
    pollfd fd{m_output, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) < 0)
        return errno == EINTR;
    if (!(fd.revents & (POLLIN | POLLHUP)))
        return true;
    char buffer[1024];
    const ssize_t n = read(m_output, buffer, sizeof buffer);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    m_pending.append(buffer, n);
    // An unfinished line stays in m_pending for the next read: "ab\ncd" adds "ab" to m_seen and
    // keeps "cd".
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, end + 1))
        m_seen.append(m_pending.left(end));
    return true;
}
