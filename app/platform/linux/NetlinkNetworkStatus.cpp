#include "NetlinkNetworkStatus.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// Larger than any single message the kernel sends for a route dump.
constexpr std::size_t kBufferSize = 64 * 1024;

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// A default route in the main table that could carry traffic: unreachable,
// blackhole and prohibit defaults don't, nor does one whose link has no carrier.
bool isUsableDefaultRoute(const nlmsghdr *message)
{
    if (message->nlmsg_type != RTM_NEWROUTE || message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return false;
    const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(message));
    // Table ids above 255 arrive as RT_TABLE_COMPAT, so rtm_table alone tells main apart.
    return (route->rtm_family == AF_INET || route->rtm_family == AF_INET6) && route->rtm_dst_len == 0
        && route->rtm_table == RT_TABLE_MAIN && route->rtm_type == RTN_UNICAST
        && !(route->rtm_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN));
}

// One full dump of the routing table, both families. A socket of its own
// keeps the replies apart from change notices. Nothing when the kernel could
// not give a complete answer.
std::optional<bool> hasUsableDefaultRoute()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return std::nullopt;
    const Descriptor guard{fd};
    // The kernel answers at once; the timeout only keeps a broken answer from
    // holding the thread, and with it the destructor, forever.
    const timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1; // rtm_family stays 0: every family at once
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    std::vector<nlmsghdr> buffer(kBufferSize / sizeof(nlmsghdr)); // aligned for the headers
    const std::size_t capacity = buffer.size() * sizeof(nlmsghdr);
    bool found = false;
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), capacity, MSG_TRUNC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0 || std::size_t(received) > capacity)
            return std::nullopt;
        int remaining = int(received);
        for (const nlmsghdr *message = buffer.data(); NLMSG_OK(message, remaining);
             message = NLMSG_NEXT(message, remaining)) {
            // An interrupted dump may miss routes; its change notice brings a new one.
            if (message->nlmsg_type == NLMSG_ERROR || (message->nlmsg_flags & NLM_F_DUMP_INTR))
                return std::nullopt;
            if (message->nlmsg_type == NLMSG_DONE)
                return found;
            found = found || isUsableDefaultRoute(message);
        }
    }
}

// Notices only say that something changed; the dump that follows says what
// the table holds now, so their content is dropped, overruns included.
void drain(int fd)
{
    char scrap[8192];
    for (;;) {
        const ssize_t received = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == ENOBUFS))
            continue;
        if (received <= 0)
            return;
    }
}

} // namespace

NetlinkNetworkStatus::NetlinkNetworkStatus()
{
    m_changes = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Links too: losing carrier marks routes unusable without a route notice.
    local.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK;
    if (m_changes < 0 || m_stop < 0
        || ::bind(m_changes, reinterpret_cast<const sockaddr *>(&local), sizeof local) < 0) {
        closeDescriptors();
        return;
    }
    try {
        m_thread = std::thread(&NetlinkNetworkStatus::run, this);
    } catch (const std::system_error &) {
        closeDescriptors();
    }
}

NetlinkNetworkStatus::~NetlinkNetworkStatus()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    closeDescriptors();
}

bool NetlinkNetworkStatus::isOnline() const
{
    const std::lock_guard lock(m_mutex);
    return m_online;
}

void NetlinkNetworkStatus::run()
{
    pollfd watched[] = {{m_stop, POLLIN, 0}, {m_changes, POLLIN, 0}};
    // Subscribed before the first dump, so no change can fall between the two.
    for (;;) {
        drain(m_changes);
        if (const std::optional<bool> online = hasUsableDefaultRoute()) {
            const std::lock_guard lock(m_mutex);
            m_online = *online;
        }
        int ready;
        do
            ready = ::poll(watched, 2, -1);
        while (ready < 0 && errno == EINTR);
        if (ready < 0 || watched[0].revents != 0)
            return;
    }
}

void NetlinkNetworkStatus::closeDescriptors()
{
    if (m_changes >= 0)
        ::close(m_changes);
    if (m_stop >= 0)
        ::close(m_stop);
    m_changes = m_stop = -1;
}
