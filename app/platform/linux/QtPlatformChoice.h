#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <optional>

// Which of Qt's platform plugins Inkfence runs on, decided from the session
// before the application object exists.
namespace QtPlatformChoice {

// "xcb" in a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE
// "wayland") that has XWayland (DISPLAY set), unless the user named a
// platform in QT_QPA_PLATFORM; otherwise nothing, and Qt chooses. Only an X
// window can place itself and stay above full-screen windows there.
std::optional<QByteArray> forSession(const QProcessEnvironment &env);

} // namespace QtPlatformChoice
