#include "platform/linux/QtPlatformChoice.h"

using namespace Qt::StringLiterals;

namespace QtPlatformChoice {

std::optional<QByteArray> forSession(const QProcessEnvironment &env)
{
    // Qt takes an empty QT_QPA_PLATFORM as not given, and so do we.
    if (!env.value(u"QT_QPA_PLATFORM"_s).isEmpty())
        return std::nullopt;
    const bool wayland = !env.value(u"WAYLAND_DISPLAY"_s).isEmpty()
        || env.value(u"XDG_SESSION_TYPE"_s).compare(u"wayland"_s, Qt::CaseInsensitive) == 0;
    if (!wayland || env.value(u"DISPLAY"_s).isEmpty())
        return std::nullopt;
    return QByteArray("xcb");
}

} // namespace QtPlatformChoice
