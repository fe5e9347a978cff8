/*
 * Runs a headless Chromium on a temporary profile and drives its tabs over DevTools. start()
 * launches the process, learns the port and stores it in m_port, which later requests build their
 * addresses from, so it has to succeed first. Listing, opening and closing tabs go through HTTP in
 * devTools(), while work inside a page goes through a WebSocket in call(). Both wait with the
 * event loop running and give nothing on failure.
 */
#include "ChromiumSession.h"

#include "EventWait.h"

#include "platform/linux/browser/NativeHostManifests.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Bounds one HTTP transfer, and in call() the connecting and the answering separately, so a call
// can take about 20 seconds.
constexpr int answerMs = 10000;

} // namespace

ChromiumSession::ChromiumSession(Options options)
    : m_options(std::move(options))
{
    m_process.setProgram(u"/usr/lib/chromium/chromium"_s);
    // Output goes to the null device because nothing here reads it, and QProcess would otherwise
    // keep it in memory.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
}

ChromiumSession::~ChromiumSession()
{
    // Chromium has to be gone before the profile is removed, or it would go on writing there. The
    // removal below sleeps for at most 50 times 100 ms, about five seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Chromium's helpers may still be writing into the profile for a moment.
    for (int tries = 0; tries < 50 && !QDir(m_profile.path()).removeRecursively(); ++tries)
        QThread::msleep(100);
}

bool ChromiumSession::start()
{
    if (!m_profile.isValid()) {
        m_error = u"no temporary profile"_s;
        return false;
    }
    // The manifest has to be in place before Chromium starts an extension that asks for the host.
    if (!m_options.host.isEmpty()) {
        // Chromium reads a profile's own NativeMessagingHosts folder first.
        const NativeHostManifests::Outcome written
            = NativeHostManifests::write({{m_profile.filePath(u"NativeMessagingHosts"_s), {}}}, m_options.host);
        if (!written.failed.isEmpty()) {
            m_error = u"cannot write the host manifest"_s;
            return false;
        }
    }
    QStringList args{u"--headless=new"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--no-first-run"_s,
                     u"--disable-background-networking"_s, u"--disable-component-update"_s, u"--disable-sync"_s,
                     u"--user-data-dir="_s + m_profile.path(), u"--remote-debugging-port=0"_s,
                     u"--host-resolver-rules=MAP * 127.0.0.1"_s,
                     // A page may open many tabs at once: one DevTools call per
                     // tab costs a tenth of a second or more.
                     u"--disable-popup-blocking"_s};
    if (!m_options.extension.isEmpty())
        args << u"--load-extension="_s + m_options.extension;
    if (m_options.incognito)
        args << u"--incognito"_s;
    args << u"about:blank"_s;
    // A file left by an earlier run in this profile would end the wait below at once and give a
    // port nobody listens on.
    QFile::remove(m_profile.filePath(u"DevToolsActivePort"_s));
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = u"Chromium did not start: "_s + m_process.errorString();
        return false;
    }
    // With port 0 Chromium picks one and writes it into the profile.
    QFile portFile(m_profile.filePath(u"DevToolsActivePort"_s));
    // The file can exist before its content does, hence the size check.
    if (!waitFor([&] { return portFile.exists() && portFile.size() > 0; }, 20000)
        || !portFile.open(QIODevice::ReadOnly)) {
        m_error = u"Chromium's DevTools did not come up"_s;
        return false;
    }
    // Only the first line is the port: "45123" and a line break become 45123. Another line follows
    // it in the file.
    m_port = portFile.readLine().trimmed().toInt();
    // A known port does not yet mean an answer, so a cheap request is repeated until one succeeds.
    if (!waitFor([&] { return devTools("GET", u"/json/version"_s).has_value(); }, 10000)) {
        m_error = u"Chromium's DevTools do not answer"_s;
        return false;
    }
    return true;
}

void ChromiumSession::quit()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The wait runs the event loop, through which QProcess notices the exit. After 15 seconds
    // Chromium is killed instead.
    if (!waitFor([&] { return m_process.state() == QProcess::NotRunning; }, 15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QByteArray> ChromiumSession::devTools(const QByteArray &method, const QString &path)
{
    // The port is filled in before the path is added, so percent escapes in the path, such as %20,
    // are not taken for placeholders.
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1"_s.arg(m_port) + path));
    request.setTransferTimeout(answerMs);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method);
    // One second longer than the transfer timeout, so that Qt normally ends a stalled request
    // itself before this wait gives up.
    waitFor([reply] { return reply->isFinished(); }, answerMs + 1000);
    std::optional<QByteArray> body;
    // An HTTP error status also sets error(), so a refused request gives nothing rather than the
    // text of the refusal.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    reply->abort();
    reply->deleteLater();
    return body;
}

std::optional<QString> ChromiumSession::open(const QString &url)
{
    // Chromium wants PUT for opening a tab; it refuses GET on this endpoint.
    const std::optional<QByteArray> body = devTools("PUT", u"/json/new?"_s + url);
    if (!body)
        return std::nullopt;
    const QString id = QJsonDocument::fromJson(*body).object().value(u"id"_s).toString();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

bool ChromiumSession::close(const QString &id)
{
    if (!devTools("GET", u"/json/close/"_s + id))
        return false;
    // Chromium answers before the tab is gone: a list read straight after
    // would still show it.
    return waitFor([&] { return !tab(id); }, 5000);
}

QList<ChromiumSession::Tab> ChromiumSession::tabs()
{
    // An empty list also stands for a request that failed.
    QList<Tab> result;
    const std::optional<QByteArray> body = devTools("GET", u"/json/list"_s);
    if (!body)
        return result;
    for (const QJsonValue &target : QJsonDocument::fromJson(*body).array()) {
        // DevTools lists other targets too, such as an extension's service worker; only pages are
        // tabs.
        if (target[u"type"_s].toString() == u"page")
            result << Tab{target[u"id"_s].toString(), target[u"url"_s].toString(), target[u"title"_s].toString()};
    }
    return result;
}

std::optional<ChromiumSession::Tab> ChromiumSession::tab(const QString &id)
{
    for (const Tab &tab : tabs()) {
        if (tab.id == id)
            return tab;
    }
    return std::nullopt;
}

std::optional<QJsonValue> ChromiumSession::evaluate(const QString &id, const QString &expression, bool asUser)
{
    const std::optional<QJsonObject> result
        = call(id, u"Runtime.evaluate"_s,
               {{u"expression"_s, expression}, {u"returnByValue"_s, true}, {u"userGesture"_s, asUser}});
    // Runtime.evaluate wraps its value once more: for 1 + 1, call() returns {"result": {"type":
    // "number", "value": 2}}. An expression that yields undefined has no "value" and gives
    // nothing, while null gives a JSON null.
    const QJsonObject value = result ? result->value(u"result"_s).toObject() : QJsonObject();
    if (!value.contains(u"value"_s))
        return std::nullopt;
    return value.value(u"value"_s);
}

std::optional<QString> ChromiumSession::browserContext(const QString &id)
{
    const std::optional<QJsonObject> result = call(id, u"Target.getTargetInfo"_s, {});
    const QString context = result ? result->value(u"targetInfo"_s)[u"browserContextId"_s].toString() : QString();
    return context.isEmpty() ? std::nullopt : std::optional(context);
}

bool ChromiumSession::allowInIncognito(const QString &extensionId)
{
    const std::optional<QString> page = open(u"chrome://extensions"_s);
    if (!page)
        return false;
    // The extensions page's own calls behind its switches: Developer mode
    // first (Chromium disables an unpacked extension it reloads without
    // it), then the extension's "Allow in Incognito".
    const QString expression = uR"((async () => {
        const d = chrome.developerPrivate;
        await d.updateProfileConfiguration({inDeveloperMode: true});
        await d.updateExtensionConfiguration({extensionId: "%1", incognitoAccess: true});
        return (await d.getExtensionInfo("%1")).incognitoAccess.isEnabled;
    })())"_s.arg(extensionId);
    std::optional<QJsonObject> result;
    for (int tries = 0; tries < 50 && !result; ++tries) {
        // Without awaitPromise the answer would describe the promise of the async function, not
        // the boolean it resolves to.
        result = call(*page, u"Runtime.evaluate"_s,
                      {{u"expression"_s, expression}, {u"returnByValue"_s, true}, {u"awaitPromise"_s, true}});
        if (result && !result->value(u"result"_s).toObject().value(u"value"_s).toBool())
            result.reset(); // the page was not ready yet
        // The condition never holds, so this is a plain pause of 100 ms with the event loop
        // running.
        if (!result)
            waitFor([] { return false; }, 100);
    }
    close(*page);
    return result.has_value();
}

void ChromiumSession::navigate(const QString &id, const QString &url)
{
    call(id, u"Page.navigate"_s, {{u"url"_s, url}});
}

std::optional<QJsonObject> ChromiumSession::call(const QString &id, const QString &method, const QJsonObject &params)
{
    // Each call has a socket of its own and sends one message, so the fixed id 1 is enough to
    // recognise the answer.
    QWebSocket socket;
    std::optional<QJsonObject> result;
    bool answered = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Events carry no id, which reads as 0, and are passed over.
        if (message.value(u"id"_s).toInt() != 1)
            return;
        // Kept apart from the result, so that an error answer ends the wait at once instead of
        // running into the timeout.
        answered = true;
        if (!message.contains(u"error"_s))
            result = message.value(u"result"_s).toObject();
    });
    socket.open(QUrl(u"ws://127.0.0.1:%1/devtools/page/%2"_s.arg(m_port).arg(id)));
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, answerMs))
        return std::nullopt;
    const QJsonObject message{{u"id"_s, 1}, {u"method"_s, method}, {u"params"_s, params}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    waitFor([&] { return answered; }, answerMs);
    return result;
}

QList<qint64> ChromiumSession::hosts() const
{
    QList<qint64> found;
    const qint64 browser = m_process.processId();
    // /proc/<pid>/exe names the resolved file, so a host given through a symbolic link has to be
    // resolved before comparing.
    const QString program = QFileInfo(m_options.host).canonicalFilePath();
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        // A process can end between the listing and this read; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid …; comm may hold spaces, so read after its ")".
        const QByteArray line = stat.readAll();
        // From "812 (my host) S 640 …" this leaves "S 640 …", so field 1 is the parent, 640. The
        // last ")" is searched for because the name may contain one itself.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == browser
            && QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s) == program)
            found << pid;
    }
    return found;
}
