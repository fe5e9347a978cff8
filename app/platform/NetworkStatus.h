#pragma once

// Whether the machine can reach any network at all; cheap enough to ask often.
class NetworkStatus {
public:
    virtual ~NetworkStatus() = default;
    virtual bool isOnline() const = 0;
};
