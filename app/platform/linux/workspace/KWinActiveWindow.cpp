/*
 * Learns of window activation by having KWin run a small script that calls back over D-Bus. The
 * constructor first exports this object, then writes the script with this connection's address in
 * it, and loads it whenever KWin has an owner on the bus. Each activation then arrives in
 * WindowActivated, which checks the caller and emits activated. An empty m_scriptPath means that
 * nothing was set up for KWin to load, and the destructor then has nothing to unload.
 */
#include "platform/linux/workspace/KWinActiveWindow.h"

#include "platform/linux/workspace/BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kwinName = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

QString jsString(const QString &text)
{
    QString quoted = text;
    // Backslashes go first: done second, the step would double those just added before the quotes
    // and the string would end early.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QDBusMessage scriptingCall(const QString &method, const QVariantList &args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kwinName, scriptingPath, scriptingInterface, method);
    call.setArguments(args);
    return call;
}

} // namespace

KWinActiveWindow::KWinActiveWindow(const QDBusConnection &bus, const QString &scriptFolder, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_kwin(new BusNameOwner(bus, kwinName, this))
{
    if (!m_bus.isConnected() || scriptFolder.isEmpty())
        return;
    // Exports just the slots marked Q_SCRIPTABLE, which here is WindowActivated, and not
    // deleteLater of QObject.
    m_registered = m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    if (!m_registered)
        return;
    // The folder is the user's alone (0700), so the script KWin reads is ours.
    QDir().mkpath(scriptFolder);
    // mkpath leaves the mode of a folder that already exists as it is, so the mode is set here
    // each time.
    QFile::setPermissions(scriptFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_scriptPath = scriptFolder + QStringLiteral("/kwin-activation.js");
    QSaveFile file(m_scriptPath);
    // baseService() is the unique name of this connection and can differ from run to run, so the
    // script is written anew each time.
    const QByteArray text = scriptText(m_bus.baseService(), QString::fromLatin1(objectPath),
                                       QStringLiteral("com.quillstreak.inkfence.KWinActivation"),
                                       QStringLiteral("WindowActivated"));
    // The file appears under its name only at commit(), so KWin cannot read half a script. On
    // failure no load is set up, though isRegistered() stays true.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_scriptPath.clear();
        return;
    }
    connect(m_kwin, &BusNameOwner::ownerChanged, this, [this](const QString &owner) {
        if (!owner.isEmpty())
            load();
    });
    if (!m_kwin->owner().isEmpty())
        load();
}

KWinActiveWindow::~KWinActiveWindow()
{
    // KWin keeps a script until told otherwise; this one would call nobody.
    if (!m_scriptPath.isEmpty() && !m_kwin->owner().isEmpty())
        m_bus.call(scriptingCall(QStringLiteral("unloadScript"), {QString::fromLatin1(pluginName)}), QDBus::NoBlock);
}

// arg() with several values fills %1 to %4 in one pass, so a percent sign inside a value is not
// taken for a marker.
QByteArray KWinActiveWindow::scriptText(const QString &service, const QString &path, const QString &interface,
                                        const QString &method)
{
    // Numbers reach callDBus as doubles or integers depending on the KWin
    // version, and the desktop file name is a byte array in KWin 5: both go
    // as text, which has one form everywhere.
    const QString text = QStringLiteral(
        "function text(value) {\n"
        "    if (value === undefined || value === null)\n"
        "        return \"\";\n"
        "    if (value instanceof ArrayBuffer)\n"
        "        return String.fromCharCode.apply(null, new Uint8Array(value));\n"
        "    return String(value);\n"
        "}\n"
        "function activated(window) {\n"
        "    if (!window)\n"
        "        return;\n"
        "    callDBus(%1, %2, %3, %4, text(window.pid), text(window.desktopFileName));\n"
        "}\n"
        "if (workspace.windowActivated)\n"
        "    workspace.windowActivated.connect(activated);\n"
        "else\n"
        "    workspace.clientActivated.connect(activated);\n")
                             .arg(jsString(service), jsString(path), jsString(interface), jsString(method));
    return text.toUtf8();
}

void KWinActiveWindow::load()
{
    // A script of that name left by an earlier run would make the load
    // fail: unload it first. KWin takes the calls in order.
    const QString plugin = QString::fromLatin1(pluginName);
    m_bus.call(scriptingCall(QStringLiteral("unloadScript"), {plugin}), QDBus::NoBlock);
    auto *load = new QDBusPendingCallWatcher(
        m_bus.asyncCall(scriptingCall(QStringLiteral("loadScript"), {m_scriptPath, plugin})), this);
    connect(load, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<int> id = *call;
        // Loading does not run the script, start does; it is sent once the reply holds an id that
        // is not negative.
        if (!id.isError() && id.value() >= 0)
            m_bus.call(scriptingCall(QStringLiteral("start")), QDBus::NoBlock);
    });
}

void KWinActiveWindow::WindowActivated(const QString &pid, const QString &desktopFile)
{
    if (!m_kwin->isOwner(message().service())) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only KWin may call this."));
        return;
    }
    bool ok = false;
    const qint64 number = pid.toLongLong(&ok);
    // The text 1234 gives 1234; empty, unreadable or negative text gives 0, and the signal still
    // goes out with the desktop file name.
    Q_EMIT activated(ok && number > 0 ? number : 0, desktopFile);
}
