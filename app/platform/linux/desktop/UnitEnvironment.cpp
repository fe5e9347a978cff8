#include "platform/linux/desktop/UnitEnvironment.h"

#include "platform/linux/desktop/UnitKeptState.h"
#include "platform/linux/desktop/UserUnit.h"

#include <QFileInfo>

#include <unistd.h>

extern char **environ;

namespace UnitEnvironment {

const QByteArrayList &guarded()
{
    static const QByteArrayList names{
        // Where the configuration, today's rules and the desktop entries are.
        "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
        "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR",
        // What day it is: today's rules and counts hold for the day they were
        // kept on, and another zone would make it another day.
        "TZ", "TZDIR",
        // Where the warnings show, and the session bus.
        "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
        "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH",
        // What is loaded into Inkfence; the unit unsets them too, as they
        // act before this code runs.
        "LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT"};
    return names;
}

const Variables &startedWith()
{
    static const Variables variables = [] {
        Variables v;
        for (const QByteArray &name : guarded())
            v.insert(name, qEnvironmentVariableIsSet(name.constData()) ? std::optional<QByteArray>(qgetenv(name.constData()))
                                                                      : std::optional<QByteArray>());
        return v;
    }();
    return variables;
}

bool displayExists(const QByteArray &name, const QByteArray &value, const Variables &kept)
{
    if (name == "DISPLAY") {
        // ":1" or ":1.0" is a local server with its socket; a host's can't
        // be told, and is taken to be there.
        if (!value.startsWith(':'))
            return true;
        const QByteArray number = value.mid(1).split('.').value(0);
        return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number));
    }
    if (name == "WAYLAND_DISPLAY") {
        if (value.startsWith('/'))
            return QFileInfo::exists(QString::fromLocal8Bit(value));
        const std::optional<QByteArray> runtime = kept.value("XDG_RUNTIME_DIR");
        return runtime && QFileInfo::exists(QString::fromLocal8Bit(*runtime + '/' + value));
    }
    return true;
}

std::optional<QByteArrayList> corrected(const QByteArrayList &environment, const Variables &kept,
                                        const DisplayExists &exists)
{
    Variables now;
    QByteArrayList others;
    for (const QByteArray &entry : environment) {
        const QByteArray name = entry.left(entry.indexOf('='));
        if (kept.contains(name))
            now.insert(name, entry.mid(name.size() + 1));
        else
            others << entry;
    }
    bool differs = false;
    QByteArrayList result = others;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        std::optional<QByteArray> value = it.value();
        const std::optional<QByteArray> current = now.value(it.key());
        // The kept display is gone: this session has a new one.
        if (value && current && value != current && !exists(it.key(), *value, kept))
            value = current;
        differs |= value != current;
        if (value)
            result << it.key() + '=' + *value;
    }
    if (!differs)
        return std::nullopt;
    return result;
}

void hold(char *argv[])
{
    startedWith(); // as this process started, before anything changes it
    if (!UserUnit::runningUnderUnit())
        return;
    const std::optional<UnitKeptState::Snapshot> snapshot = UnitKeptState::handedOver();
    if (!snapshot || snapshot->environment.isEmpty())
        return;
    QByteArrayList environment;
    for (char **entry = environ; *entry; ++entry)
        environment << QByteArray(*entry);
    const std::optional<QByteArrayList> fixed = corrected(environment, snapshot->environment);
    if (!fixed)
        return;
    // The same process again: what the manager handed over stays open and
    // named for it (LISTEN_PID is still this process's).
    std::vector<char *> pointers;
    for (const QByteArray &entry : *fixed)
        pointers.push_back(const_cast<char *>(entry.constData()));
    pointers.push_back(nullptr);
    ::execve("/proc/self/exe", argv, pointers.data());
}

} // namespace UnitEnvironment
