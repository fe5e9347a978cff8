#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

class BusNameOwner;

// Follows which window KWin makes active, on Wayland too, through a KWin
// script: KWin loads it over D-Bus (org.kde.KWin /Scripting), and its
// handler of windowActivated (KWin 6) or clientActivated (KWin 5) calls back
// the object this registers on the session bus with the window's process
// and desktop file name. Only calls from the connection that owns
// org.kde.KWin are taken. The script is loaded again whenever KWin starts
// anew; without KWin it stays idle.
class KWinActiveWindow final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillstreak.inkfence.KWinActivation")
public:
    static constexpr const char *objectPath = "/com/quillstreak/inkfence/KWinActivation";
    static constexpr const char *pluginName = "inkfence-activation";

    // The script is written into `scriptFolder` (Inkfence's runtime folder).
    KWinActiveWindow(const QDBusConnection &bus, const QString &scriptFolder, QObject *parent = nullptr);
    ~KWinActiveWindow() override;

    // Whether the callback object is on the bus.
    bool isRegistered() const { return m_registered; }

    // The script's text: its handler calls `method` of `interface` at
    // `path` of `service` with the window's process number and desktop file
    // name, both as text.
    static QByteArray scriptText(const QString &service, const QString &path, const QString &interface,
                                 const QString &method);

Q_SIGNALS:
    // `desktopFile` is KWin's desktop file name of the window, often empty.
    void activated(qint64 pid, const QString &desktopFile);

public Q_SLOTS:
    // What the script calls; refused for any caller but KWin.
    Q_SCRIPTABLE void WindowActivated(const QString &pid, const QString &desktopFile);

private:
    void load();

    QDBusConnection m_bus;
    QString m_scriptPath;
    BusNameOwner *m_kwin = nullptr;
    bool m_registered = false;
};
