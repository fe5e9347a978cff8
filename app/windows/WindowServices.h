#pragma once

#include "windows/BrowserAccessList.h"

class AppPicker;
class BrowserAccess;
class BrowserExtensions;
class ConfigStore;
class LoginItems;
class Scheduler;
class WordStatus;
class Workspace;

// What the setup assistant and the settings window work with; the
// composition root fills it, tests fill it with doubles.
struct WindowServices {
    ConfigStore &config;
    WordStatus &status;
    Workspace &workspace;
    BrowserExtensions &extensions;
    BrowserAccess &access;
    AppPicker &picker;
    Scheduler &scheduler;
    LoginItems &loginItems;

    BrowserAccessList::Services browserAccess() const { return {access, workspace, extensions, scheduler}; }
};
