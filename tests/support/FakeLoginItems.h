#pragma once

#include "platform/LoginItems.h"

// Start at login as a flag, for the application's tests; the real autostart
// folder is tested on its own and under the windows.
class FakeLoginItems final : public LoginItems {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on) override
    {
        enabled = on;
        return true;
    }

    bool enabled = false;
};
