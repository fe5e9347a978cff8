#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// org.freedesktop.Application on the session bus, under the desktop entry's
// name: desktops, gio and xdg-open hand Inkfence an address this way (and
// start it for that when it is not running), so the address never shows in
// a command line, and the app menu's entry activates it. Only callers of
// our own user are heard.
class DBusApplication final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static constexpr char serviceName[] = "com.quillstreak.inkfence";
    static constexpr char objectPath[] = "/com/quillstreak/inkfence";

    explicit DBusApplication(QObject *parent = nullptr);

    // Exports the object and takes the name; false when either fails.
    bool registerOn(QDBusConnection bus);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

Q_SIGNALS:
    void urlsReceived(const QStringList &urls);
    // Activate: the desktop started Inkfence from its menu entry.
    void activated();

private:
    bool callerIsOurUser();
};
