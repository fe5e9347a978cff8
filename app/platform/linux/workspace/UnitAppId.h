#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The app a systemd unit was started for, read from the unit's name the way
// desktops name them: app[-<launcher>]-<id>-<random>.scope,
// app[-<launcher>]-<id>[@<random>].service, Flatpak's
// app-flatpak-<id>-<n>.scope, Snap's snap.<snap>.<app>-<uuid>.scope, and
// dbus-broker's dbus-:<bus>-<name>@<n>.service for apps D-Bus started.
namespace UnitAppId {

enum class Source {
    Flatpak,  // a Flatpak sandbox
    Snap,     // a Snap's confinement
    Launcher, // a desktop's launcher, systemd's autostart
    DBus,     // a D-Bus activation: an app only if a desktop entry has that id
};

struct UnitApp {
    Source source = Source::Launcher;
    // Raw ids, most likely first: a launcher the list below does not know
    // leaves two readings, with and without its first word.
    QStringList ids;
    QString unit;
};

// The unit path of a process: the unified hierarchy's line of
// /proc/PID/cgroup, else the one systemd keeps in a hybrid layout.
QString cgroupPath(const QByteArray &cgroupFile);

// The app a unit name carries; nothing for units that are not apps.
std::optional<UnitApp> fromUnit(const QString &unit);

// The deepest unit of a cgroup path that names an app: an app may start
// sub-cgroups of its own inside its scope.
std::optional<UnitApp> fromPath(const QString &cgroupPath);

// systemd's unit-name escapes undone ("\x2d" is "-"); malformed escapes
// are kept as written.
QString unescape(const QString &name);

} // namespace UnitAppId
