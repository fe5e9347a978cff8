#pragma once

#include "platform/AppInstance.h"
#include "platform/Platform.h"

#include <memory>

// The one place that chooses the Linux implementation of each platform
// service; the rest of the application sees the interfaces only.
namespace LinuxPlatform {

// Before the application object exists.
std::unique_ptr<AppInstance> appInstance();

// Needs the application object (D-Bus, the session manager, signals).
Platform services();

} // namespace LinuxPlatform
