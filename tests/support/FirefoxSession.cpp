/*
 * Runs one headless Firefox on a throw-away profile and drives its tabs over a WebSocket that
 * speaks WebDriver BiDi. start() writes the profile, launches the process, reads the port Firefox
 * chose from a file in that profile and opens the session, which the tab methods need before they
 * can work. Those methods go through call(), which numbers its command; the socket's message
 * handler files the answer under the same number in m_answers, where call() collects it. Answers
 * arrive as Qt signals, so the event loop has to run while a call waits.
 */
#include "FirefoxSession.h"

#include "EventWait.h"

#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/NativeHostManifests.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A short write counts as a failure too. Missing parent folders are not created, and an existing
// file is replaced.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A profile that takes an unsigned extension from its own folder, runs it
// at once, and starts quietly: no first-run pages, nothing fetched from
// Mozilla (every name resolves to this machine anyway).
const char userJs[] = R"(user_pref("xpinstall.signatures.required", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("network.dns.forceResolve", "127.0.0.1");
user_pref("network.proxy.type", 0);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("app.normandy.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("dom.disable_open_during_load", false);
)";

} // namespace

FirefoxSession::FirefoxSession(Options options)
    : m_options(std::move(options))
{
    m_process.setProgram(u"/usr/lib/firefox-esr/firefox-esr"_s);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // Events carry no id and are dropped; only answers to commands are kept. Ids start at 1, so an
    // answer whose id is null is filed under 0, where no call looks.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(u"id"_s))
            m_answers.insert(message.value(u"id"_s).toInteger(), message);
    });
}

FirefoxSession::~FirefoxSession()
{
    m_socket.abort();
    if (m_process.state() != QProcess::NotRunning) {
        // The process must be gone before the profile is removed, or it would go on writing files
        // into the folder being emptied.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    for (int tries = 0; tries < 50 && !QDir(m_profile.path()).removeRecursively(); ++tries)
        QThread::msleep(100);
}

bool FirefoxSession::writeProfile()
{
    const QDir profile(m_profile.path());
    QByteArray prefs = userJs;
    // Firefox applies user.js at every start, so this makes each window private from the first one
    // on.
    if (m_options.privateOnly)
        prefs += "user_pref(\"browser.privatebrowsing.autostart\", true);\n";
    if (!writeFile(profile.filePath(u"user.js"_s), prefs))
        return false;
    if (!m_options.extension.isEmpty()) {
        // A proxy file: named after the add-on id, holding the folder.
        const QString id = QLatin1StringView(BridgePaths::firefoxId);
        // QFile does not create folders, so extensions has to exist before the proxy file is
        // written. Firefox matches the file's name to the add-on's id.
        if (!profile.mkpath(u"extensions"_s)
            || !writeFile(profile.filePath(u"extensions/"_s + id), QFile::encodeName(m_options.extension)))
            return false;
        // What about:addons writes when "Run in Private Windows" is set to
        // Allow.
        if (m_options.privateAccess) {
            const QJsonObject granted{
                {id, QJsonObject{{u"permissions"_s, QJsonArray{u"internal:privateBrowsingAllowed"_s}},
                                 {u"origins"_s, QJsonArray{}}}}};
            if (!writeFile(profile.filePath(u"extension-preferences.json"_s), QJsonDocument(granted).toJson()))
                return false;
        }
    }
    if (!m_options.host.isEmpty()) {
        // This goes under the home folder, not the profile, because Firefox looks for a user's
        // native hosts there. It therefore follows $HOME, and stays behind when the profile is
        // removed.
        const NativeHostManifests::Folder folder{QDir::homePath() + u"/.mozilla/native-messaging-hosts"_s, {}};
        const NativeHostManifests::Outcome written
            = NativeHostManifests::write({folder}, m_options.host, NativeHostManifests::Family::Firefox);
        if (!written.failed.isEmpty())
            return false;
    }
    return true;
}

bool FirefoxSession::start()
{
    if (!m_profile.isValid() || !writeProfile()) {
        m_error = u"cannot write the profile"_s;
        return false;
    }
    // --no-remote keeps this launch from being handed to a Firefox that is already running.
    m_process.setArguments({u"--headless"_s, u"--no-remote"_s, u"--profile"_s, m_profile.path(),
                            u"--remote-debugging-port"_s, u"0"_s, u"about:blank"_s});
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = u"Firefox did not start: "_s + m_process.errorString();
        return false;
    }
    // With port 0 Firefox picks one and writes it into the profile.
    QFile portFile(m_profile.filePath(u"WebDriverBiDiServer.json"_s));
    int port = 0;
    // The file appears some time after the process starts. While it is absent or only half
    // written, the port stays 0 and the wait goes on; {"ws_port": 41234} ends it with 41234. A
    // process that has exited ends it early, instead of using up the 30 s.
    waitFor(
        [&] {
            if (portFile.open(QIODevice::ReadOnly)) {
                port = QJsonDocument::fromJson(portFile.readAll()).object().value(u"ws_port"_s).toInt();
                portFile.close();
            }
            return port > 0 || m_process.state() == QProcess::NotRunning;
        },
        30000);
    if (port <= 0) {
        m_error = u"Firefox's WebDriver BiDi did not come up"_s;
        return false;
    }
    // A Firefox that is still starting on a loaded machine may take its
    // time over the first session; it takes only one, so it is asked once.
    m_socket.open(QUrl(u"ws://127.0.0.1:%1/session"_s.arg(port)));
    // The order matters: call() gives up at once on a socket that is not connected, and the tab
    // commands need the session that session.new creates.
    if (!waitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 30000)
        || !call(u"session.new"_s, {{u"capabilities"_s, QJsonObject{}}}, 60000)) {
        m_error = u"Firefox's WebDriver BiDi does not answer"_s;
        return false;
    }
    return true;
}

void FirefoxSession::quit()
{
    m_socket.abort();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asking first lets Firefox shut down in its own way; it is killed only if it is still running
    // after 20 s.
    m_process.terminate();
    if (!waitFor([&] { return m_process.state() == QProcess::NotRunning; }, 20000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QJsonObject> FirefoxSession::call(const QString &method, const QJsonObject &params, int ms)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    const qint64 id = ++m_nextId;
    const QJsonObject message{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // No answer in time gives nothing, though Firefox may still carry the command out. An error
    // answer and a closed socket look the same to the caller.
    if (!waitFor([&] { return m_answers.contains(id); }, ms))
        return std::nullopt;
    const QJsonObject answer = m_answers.take(id);
    if (answer.value(u"type"_s).toString() != u"success")
        return std::nullopt;
    return answer.value(u"result"_s).toObject();
}

std::optional<QString> FirefoxSession::open(const QString &url, bool wait)
{
    const std::optional<QJsonObject> created = call(u"browsingContext.create"_s, {{u"type"_s, u"tab"_s}});
    const QString id = created ? created->value(u"context"_s).toString() : QString();
    if (id.isEmpty())
        return std::nullopt;
    const QJsonObject params{{u"context"_s, id}, {u"url"_s, url}, {u"wait"_s, wait ? u"complete"_s : u"none"_s}};
    // With `wait`, a load that fails or takes over 20 s gives nothing. Without it the outcome is
    // ignored and the id returned anyway, so a tab whose page never arrives can still be followed.
    if (!call(u"browsingContext.navigate"_s, params, 20000) && wait)
        return std::nullopt;
    return id;
}

bool FirefoxSession::close(const QString &id)
{
    return call(u"browsingContext.close"_s, {{u"context"_s, id}}).has_value();
}

QList<FirefoxSession::Tab> FirefoxSession::tabs()
{
    QList<Tab> result;
    // Depth 0 lists the tabs alone, without the frames inside their pages. A failed call gives an
    // empty list, just as no tabs would.
    const std::optional<QJsonObject> tree = call(u"browsingContext.getTree"_s, {{u"maxDepth"_s, 0}});
    if (!tree)
        return result;
    for (const QJsonValue &context : tree->value(u"contexts"_s).toArray())
        result << Tab{context[u"context"_s].toString(), context[u"url"_s].toString()};
    return result;
}

std::optional<FirefoxSession::Tab> FirefoxSession::tab(const QString &id)
{
    for (const Tab &tab : tabs()) {
        if (tab.id == id)
            return tab;
    }
    return std::nullopt;
}

void FirefoxSession::navigate(const QString &id, const QString &url)
{
    // Waits for Firefox to acknowledge the command, within call()'s default 10 s, but not for the
    // page to load.
    call(u"browsingContext.navigate"_s, {{u"context"_s, id}, {u"url"_s, url}, {u"wait"_s, u"none"_s}});
}

std::optional<QJsonValue> FirefoxSession::evaluate(const QString &id, const QString &expression)
{
    const std::optional<QJsonObject> result = call(
        u"script.evaluate"_s,
        {{u"expression"_s, expression}, {u"target"_s, QJsonObject{{u"context"_s, id}}}, {u"awaitPromise"_s, false}});
    // Success is checked twice: call() covers the command itself, while this inner type tells a
    // finished script from one that threw.
    if (!result || result->value(u"type"_s).toString() != u"success")
        return std::nullopt;
    // BiDi wraps the value with its type: 1 + 1 comes back as {"type": "number", "value": 2} and
    // gives 2. For undefined or null there is no value member, so the optional is set but holds an
    // undefined QJsonValue.
    return result->value(u"result"_s).toObject().value(u"value"_s);
}
