#pragma once

#include "platform/AppInstance.h"
#include "platform/Platform.h"

#include <QByteArray>

#include <memory>
#include <optional>

// The one place that chooses the Linux implementation of each platform
// service; the rest of the application sees the interfaces only.
namespace LinuxPlatform {

// Before the application object exists.
std::unique_ptr<AppInstance> appInstance();

// Before the application object exists: the Qt platform plugin to ask for
// in this session, or nothing to leave Qt's own choice.
std::optional<QByteArray> qtPlatform();

// Needs the application object (D-Bus, the session manager, signals).
Platform services();

} // namespace LinuxPlatform
