#pragma once

#include "platform/NetworkStatus.h"

#include <mutex>
#include <thread>

// Follows the kernel's routing table over rtnetlink on a thread of its own.
// Online while the main table holds a usable default route, IPv4 or IPv6.
// Reads true until the first look at the table, and for good if the kernel
// cannot be asked: blocking is never caused by a monitor that cannot see.
class NetlinkNetworkStatus final : public NetworkStatus {
public:
    NetlinkNetworkStatus();
    ~NetlinkNetworkStatus() override;
    NetlinkNetworkStatus(const NetlinkNetworkStatus &) = delete;
    NetlinkNetworkStatus &operator=(const NetlinkNetworkStatus &) = delete;

    bool isOnline() const override;

private:
    void run();
    void closeDescriptors();

    int m_changes = -1; // rtnetlink socket subscribed to route and link changes
    int m_stop = -1;    // eventfd the destructor writes to end the thread
    mutable std::mutex m_mutex;
    bool m_online = true;
    std::thread m_thread;
};
