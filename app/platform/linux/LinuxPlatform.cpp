#include "platform/linux/LinuxPlatform.h"

#include "platform/DeviceName.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/NetlinkNetworkStatus.h"
#include "platform/linux/SecretServiceTokenStore.h"
#include "platform/linux/desktop/DesktopUrlOpener.h"
#include "platform/linux/desktop/SessionEndWatcher.h"
#include "platform/linux/desktop/SingleInstance.h"
#include "platform/linux/gui/PortalColorScheme.h"
#include "platform/linux/gui/XcbWindowSystem.h"

namespace LinuxPlatform {

std::unique_ptr<AppInstance> appInstance()
{
    return std::make_unique<SingleInstance>();
}

Platform services()
{
    Platform p;
    p.tokens = std::make_unique<SecretServiceTokenStore>();
    p.systemEvents = std::make_unique<LinuxSystemEvents>();
    p.urls = std::make_unique<DesktopUrlOpener>();
    p.sessionEnd = std::make_unique<SessionEndWatcher>();
    p.colorScheme = std::make_unique<PortalColorScheme>();
    p.windowSystem = std::make_unique<XcbWindowSystem>();
    p.networkStatus = std::make_unique<NetlinkNetworkStatus>();
    p.deviceName = [] { return deviceName(); };
    return p;
}

} // namespace LinuxPlatform
