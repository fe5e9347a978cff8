#pragma once

#include "platform/BrowserExtensions.h"
#include "platform/ColorSchemeSource.h"
#include "platform/Installation.h"
#include "platform/KeptState.h"
#include "platform/LoginItems.h"
#include "platform/NetworkStatus.h"
#include "platform/Notifications.h"
#include "platform/SessionEnd.h"
#include "platform/StatusPublisher.h"
#include "platform/SystemEvents.h"
#include "platform/TokenStore.h"
#include "platform/TrayHost.h"
#include "platform/UrlOpener.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <memory>

// Every service of the operating system that the application uses, each
// behind its interface. One factory per system fills it (the Linux one is
// LinuxPlatform::services()); tests fill it with doubles.
struct Platform {
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<SystemEvents> systemEvents;
    std::unique_ptr<UrlOpener> urls;
    std::unique_ptr<SessionEnd> sessionEnd;
    // May be null: the desktop states no light or dark preference.
    std::unique_ptr<ColorSchemeSource> colorScheme;
    std::unique_ptr<WindowSystem> windowSystem;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<BrowserExtensions> browserExtensions;
    std::unique_ptr<NetworkStatus> networkStatus;
    // May be null: then updates can be found but not installed.
    std::unique_ptr<Installation> installation;
    std::unique_ptr<LoginItems> loginItems;
    // May be null: a tray is taken to be there from the start.
    std::unique_ptr<TrayHost> trayHost;
    // Set where no window of ours can float above the others (a native
    // Wayland session): notices go to the desktop's notifications instead
    // of the floating panel.
    std::unique_ptr<Notifications> notifications;
    // May be null: where the status can be read by bars and scripts.
    std::unique_ptr<StatusPublisher> status;
    // May be null: where no copy of the state folder's files is kept apart
    // from them.
    std::unique_ptr<KeptState> keptState;
    // The computer's name, read each time it is asked.
    std::function<QString()> deviceName;
};
