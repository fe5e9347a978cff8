#include "platform/linux/workspace/SessionPrograms.h"

#include "platform/linux/workspace/ProcFs.h"

#include <QByteArrayList>

#include <algorithm>
#include <iterator>

namespace SessionPrograms {

namespace {

// The kernel keeps this many bytes of a program's name as its comm.
constexpr qsizetype commLength = 15;

// Whole program names.
constexpr const char *programs[] = {
    // compositors, window managers and X servers
    "gnome-shell", "mutter", "kwin_x11", "kwin_wayland", "kwin_wayland_wrapper", "sway", "weston", "labwc",
    "wayfire", "Hyprland", "river", "niri", "cage", "Xwayland", "Xorg", "X", "Xvfb", "openbox", "xfwm4", "marco",
    "metacity", "muffin", "cinnamon",
    // shells, panels and their helpers
    "plasmashell", "gnome-panel", "xfce4-panel", "mate-panel", "lxpanel", "lxqt-panel", "waybar", "swaybar",
    "swaybg", "weston-desktop-shell", "weston-keyboard", "kded5", "kded6", "kglobalaccel", "kglobalacceld",
    // session managers and what starts them
    "gnome-session", "gnome-session-binary", "gnome-session-ctl", "gnome-session-service", "ksmserver",
    "plasma_session", "startplasma-wayland", "startplasma-x11", "xfce4-session", "lxsession", "lxqt-session",
    "mate-session", "gdm-wayland-session", "gdm-x-session",
    // the user's service manager and the message bus
    "systemd", "dbus-daemon", "dbus-broker", "dbus-broker-launch",
    // keyrings and wallets
    "gnome-keyring-daemon", "kwalletd5", "kwalletd6", "ksecretd",
    // sound and input, which every app of the session relies on
    "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio", "ibus-daemon", "fcitx5",
};

// Families named by their first words: the portals and their back ends,
// GNOME's settings daemons, the accessibility bus.
constexpr const char *prefixes[] = {
    "xdg-desktop-portal", "xdg-document-portal", "xdg-permission-store", "gsd-", "at-spi",
};

bool startsWithPrefix(const QByteArray &name)
{
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&name](const char *prefix) {
        const QByteArray family(prefix);
        // A comm holds the first 15 bytes of a longer name only.
        return name.startsWith(family) || (name.size() == commLength && family.startsWith(name));
    });
}

bool isProgram(const QByteArray &name, bool cut)
{
    return std::any_of(std::begin(programs), std::end(programs), [&](const char *program) {
        const QByteArray full(program);
        return name == full || (cut && full.size() > commLength && name == full.left(commLength));
    });
}

} // namespace

bool contains(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    return isProgram(name, name.size() == commLength) || startsWithPrefix(name);
}

bool isSystemFile(const QByteArray &realPath, std::optional<uint> owner)
{
    static const QByteArrayList systemFolders{"/usr/", "/bin/", "/sbin/", "/lib", "/opt/"};
    if (!owner || *owner != 0 || realPath.contains("/../"))
        return false;
    return std::any_of(systemFolders.cbegin(), systemFolders.cend(),
                       [&realPath](const QByteArray &folder) { return realPath.startsWith(folder); });
}

bool isSessionProgram(const QByteArray &realPath, std::optional<uint> owner)
{
    return contains(realPath.mid(realPath.lastIndexOf('/') + 1)) && isSystemFile(realPath, owner);
}

bool isSessionProcess(const QString &procRoot, qint64 pid, const QByteArray &exe, const QByteArray &comm)
{
    if (exe.isEmpty())
        return contains(comm);
    // The owner is asked only of a program named like one: one stat().
    const QByteArray file = exe.mid(exe.lastIndexOf('/') + 1);
    return contains(file) && isSessionProgram(exe, ProcFs::exeOwner(procRoot, pid));
}

} // namespace SessionPrograms
