#pragma once

#include <QByteArray>

// The service manager's notification socket (NOTIFY_SOCKET): one datagram
// per message, with a file descriptor for the manager to keep where given.
namespace NotifySocket {

// False when `socket` is empty or the manager could not be reached.
bool send(const QByteArray &socket, const QByteArray &state, int fd = -1);

} // namespace NotifySocket
