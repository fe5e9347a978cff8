/*
 * Runs the emulator as a child process, learns its addresses from one JSON line on its standard
 * output, and then talks to it over HTTP. The constructor blocks through start and ready line; on
 * failure it leaves m_error set and isReady() false. The admin calls go through admin() to
 * exchange(), which waits in a local event loop, so a test can use them like plain functions.
 */
#include "EmulatorProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {
constexpr int startLimitMs = 10000;
constexpr int requestLimitMs = 10000;
constexpr int stopLimitMs = 5000;
} // namespace

QByteArray EmulatorProcess::Reply::header(const QByteArray &name) const
{
    // HTTP header names ignore case. The first match wins, and a missing header looks the same as
    // an empty one.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject EmulatorProcess::Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

EmulatorProcess::EmulatorProcess()
{
    m_process.setProgram(QStringLiteral(INKFENCE_EMULATOR_PATH));
    // Port 0 lets several tests run side by side; the ports really taken come back in the ready
    // line.
    m_process.setArguments({u"--functions-port"_s, u"0"_s, u"--studio-port"_s, u"0"_s});
    // Whatever the emulator says on stderr shows up in the test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = u"Cannot start %1: %2"_s.arg(m_process.program(), m_process.errorString());
        return;
    }
    waitForReadyLine();
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

bool EmulatorProcess::stop()
{
    // An emulator that has already ended is judged by its exit status alone, so the destructor may
    // call this again after a test did.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(stopLimitMs)) {
            // Having to kill it counts as a failed stop, even though the process is gone
            // afterwards.
            m_process.kill();
            m_process.waitForFinished(stopLimitMs);
            return false;
        }
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void EmulatorProcess::waitForReadyLine()
{
    const QDeadlineTimer deadline(startLimitMs);
    // The line may arrive in pieces. One deadline covers all rounds: if the first piece takes 3
    // seconds, the next wait gets at most 7.
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = u"No ready line from the emulator (its errors are above)."_s;
            return;
        }
    }
    const QByteArray line = m_process.readLine();
    const QJsonObject ready = QJsonDocument::fromJson(line).object();
    m_functionsBase = QUrl(ready.value(u"functions"_s).toString());
    m_studio = QUrl(ready.value(u"studio"_s).toString());
    // A missing key gives an empty, invalid URL. port() is -1 when the URL names no port, which
    // isValid() alone would let through.
    if (!m_functionsBase.isValid() || m_functionsBase.port() <= 0 || !m_studio.isValid() || m_studio.port() <= 0) {
        m_error = u"Unreadable ready line: %1"_s.arg(QString::fromUtf8(line));
        return;
    }
    m_ready = true;
}

QUrl EmulatorProcess::function(const QString &name) const
{
    QUrl url = m_functionsBase;
    // Appends to the base path: /quillstreak-dev/us-central1 and "hello" give
    // /quillstreak-dev/us-central1/hello.
    url.setPath(url.path() + u'/' + name);
    return url;
}

QUrl EmulatorProcess::adminUrl(const QString &name) const
{
    QUrl url = m_functionsBase;
    // Replaces the whole path, so the admin calls share the host and port of the functions but not
    // their prefix.
    url.setPath(u"/admin/"_s + name);
    return url;
}

EmulatorProcess::Reply EmulatorProcess::exchange(const QByteArray &method, const QUrl &url, const QByteArray &body,
                                                 const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy); // loopback only, whatever the environment says
    QNetworkRequest request(url);
    // A test can then look at a 3xx status and its Location header itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(requestLimitMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // JSON is a default for requests with a body; a caller's own Content-Type stays.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Had the reply finished already, its signal would be past and the loop would never quit. A
    // server that stalls is ended by the transfer timeout.
    if (!reply->isFinished())
        loop.exec();

    Reply result;
    result.error = reply->error();
    // Without an HTTP answer the attribute is unset and converts to 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.body = reply->readAll();
    delete reply;
    return result;
}

EmulatorProcess::Reply EmulatorProcess::admin(const QByteArray &method, const QString &name, const QJsonObject &body)
{
    // A POST without arguments still sends an empty JSON object, so it gets the JSON content type
    // as well.
    return exchange(method, adminUrl(name), method == "POST" ? QJsonDocument(body).toJson() : QByteArray());
}

QString EmulatorProcess::newToken()
{
    // Empty when the request failed or the answer held no token.
    return admin("POST", u"token"_s).json().value(u"token"_s).toString();
}

bool EmulatorProcess::setCounts(const QJsonObject &counts)
{
    return admin("POST", u"counts"_s, counts).status == 200;
}

bool EmulatorProcess::setFault(const QJsonObject &fault)
{
    return admin("POST", u"fault"_s, fault).status == 200;
}

QJsonArray EmulatorProcess::requests()
{
    return QJsonDocument::fromJson(admin("GET", u"requests"_s).body).array();
}

bool EmulatorProcess::reset()
{
    return admin("POST", u"reset"_s).status == 200;
}
