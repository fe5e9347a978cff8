/*
 * Sends one datagram to a Unix socket, given by path or by abstract name, and can pass a file
 * descriptor along. Each call opens and closes its own socket, so no state is kept between
 * messages.
 */
#include "platform/linux/desktop/NotifySocket.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace NotifySocket {

bool send(const QByteArray &socket, const QByteArray &state, int fd)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name must leave room for the closing zero byte that the zeroed address provides, so one
    // that fills sun_path is refused.
    if (socket.isEmpty() || socket.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0'; // an abstract socket
    const int out = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (out < 0)
        return false;
    iovec text{const_cast<char *>(state.constData()), size_t(state.size())};
    msghdr message{};
    message.msg_name = &address;
    // The length covers just the bytes of the name. In an abstract name trailing zeros would count
    // as part of it and address another socket: "@abc" has to end after four bytes of sun_path.
    message.msg_namelen = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(socket.size()));
    message.msg_iov = &text;
    message.msg_iovlen = 1;
    // Aligned for cmsghdr, since the header is written straight into this buffer.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr *rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        // The receiver gets its own duplicate of the descriptor; the caller's stays open and
        // remains the caller's to close.
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof(int));
    }
    // A datagram goes out whole or not at all, and -1 never equals the size. MSG_NOSIGNAL turns a
    // broken connection into an error instead of a SIGPIPE.
    const bool sent = ::sendmsg(out, &message, MSG_NOSIGNAL) == state.size();
    ::close(out);
    return sent;
}

} // namespace NotifySocket
