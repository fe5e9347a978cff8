#include "platform/linux/browser/BrowserConnection.h"

#include "platform/linux/workspace/ProcFs.h"

#include <QJsonArray>
#include <QLocalSocket>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using Scan = BrowserExtensions::Scan;
using Link = BrowserExtensions::Link;

namespace {

// A scan's count as the extension sent it, when it is a whole number that
// fits an int.
std::optional<int> countOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double count = value.toDouble();
    if (count < 0 || count > std::numeric_limits<int>::max() || std::floor(count) != count)
        return std::nullopt;
    return int(count);
}

} // namespace

BrowserConnection::BrowserConnection(QLocalSocket *socket, qint64 peerPid, int scanTimeoutMs, const QString &procRoot,
                                     QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_peerPid(peerPid)
    , m_scanTimeoutMs(scanTimeoutMs)
    , m_procRoot(procRoot)
{
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &BrowserConnection::read);
    connect(m_socket, &QLocalSocket::disconnected, this, &BrowserConnection::close);
}

// Whoever destroys a connection no longer waits for its answers.
BrowserConnection::~BrowserConnection() = default;

BrowserExtensions::Profile BrowserConnection::profile(quint64 id) const
{
    return {id, m_browserId, m_mainPid, m_mainStart, m_profile, m_link, m_windows};
}

bool BrowserConnection::sameProfile(const BrowserConnection &other) const
{
    return m_mainPid != 0 && m_mainPid == other.m_mainPid && m_mainStart == other.m_mainStart
           && m_profile == other.m_profile;
}

void BrowserConnection::checkProcess(const QJsonValue &claimed)
{
    // The browser that started the host is its parent. Any process of the
    // user can reach the socket and name a browser; one that is not that
    // browser's child vouches for none.
    const auto host = ProcFs::stat(m_procRoot, m_peerPid);
    if (!host || host->ppid <= 1)
        return;
    const auto parent = ProcFs::stat(m_procRoot, host->ppid);
    if (!parent)
        return;
    const QJsonObject said = claimed.toObject();
    if (claimed.isObject()
        && (said.value(u"pid"_s).toDouble() != double(host->ppid)
            || said.value(u"startTime"_s).toDouble() != double(parent->startTime)))
        return;
    m_mainPid = host->ppid;
    m_mainStart = parent->startTime;
}

void BrowserConnection::readProfile(const QJsonObject &message)
{
    const QJsonValue windows = message.value(u"windows"_s);
    if (windows.isDouble() && windows.toDouble() >= 0 && windows.toDouble() < 1e6)
        m_windows = int(windows.toDouble());
    const QJsonValue profile = message.value(u"profile"_s);
    if (profile.isString() && profile.toString() != m_profile) {
        m_profile = profile.toString().left(128);
        Q_EMIT profileKnown();
    }
}

void BrowserConnection::scan(const QStringList &domains, const QString &redirect, Done done)
{
    const qint64 id = ++m_nextScan;
    const QJsonObject request{
        {u"op"_s, u"scan"_s},
        {u"id"_s, id},
        {u"domains"_s, QJsonArray::fromStringList(domains)},
        {u"redirect"_s, redirect},
    };
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { finish(id, {Scan::Outcome::Failed}); });
    m_pending.insert(id, Pending{std::move(done), timer});
    const std::optional<QByteArray> frame = MessageFrames::frame(request, MessageFrames::ByteOrder::BigEndian);
    // Too big to send, or no one to send it to: it fails, but after this
    // returns, as every answer does.
    timer->start(frame && !m_closed ? m_scanTimeoutMs : 0);
    if (frame && !m_closed)
        m_socket->write(*frame);
}

void BrowserConnection::release()
{
    const QJsonObject request{{u"op"_s, u"release"_s}, {u"id"_s, ++m_nextScan}};
    if (const std::optional<QByteArray> frame = MessageFrames::frame(request, MessageFrames::ByteOrder::BigEndian);
        frame && !m_closed)
        m_socket->write(*frame);
}

void BrowserConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_socket->abort();
    const QList<qint64> ids = m_pending.keys();
    for (qint64 id : ids)
        finish(id, {Scan::Outcome::Failed});
    setLink(Link::None);
    Q_EMIT closed();
}

void BrowserConnection::read()
{
    m_reader.append(m_socket->readAll());
    while (!m_closed) {
        MessageFrames::Reader::Next next = m_reader.next();
        if (std::holds_alternative<MessageFrames::Reader::NeedMore>(next))
            return;
        if (std::holds_alternative<MessageFrames::Reader::Garbage>(next)) {
            close();
            return;
        }
        receive(std::get<MessageFrames::Reader::Message>(next).object);
    }
}

void BrowserConnection::receive(const QJsonObject &message)
{
    const QString op = message.value(u"op"_s).toString();
    if (!m_greeted) {
        // The host speaks first and names its browser; empty when it could
        // not tell, and then the connection serves no browser.
        const QJsonValue browser = message.value(u"browser"_s);
        if (op != u"hello" || !browser.isString()) {
            close();
            return;
        }
        m_greeted = true;
        m_browserId = browser.toString();
        checkProcess(message.value(u"process"_s));
        Q_EMIT greetedNow();
        return;
    }
    if (op == u"ready" || op == u"scanned")
        readProfile(message);
    // Tabs the extension cannot see are tabs a blocked site stays open in:
    // an extension kept out of private windows reads nothing for us, and
    // one that does not say so is taken to be kept out.
    if (op == u"ready")
        setLink(message.value(u"canRead"_s).toBool() && message.value(u"privateWindows"_s).toBool()
                    ? Link::Reading
                    : Link::CannotRead);
    else if (op == u"scanned")
        answer(message);

    // Other kinds are for later versions; they do no harm.
}

void BrowserConnection::answer(const QJsonObject &message)
{
    const QJsonValue idValue = message.value(u"id"_s);
    if (!idValue.isDouble())
        return;
    const qint64 id = qint64(idValue.toDouble());
    if (!m_pending.contains(id))
        return; // too late: that scan has already failed
    // Private windows shut to it since the last word: the user took the
    // permission back.
    if (message.value(u"error"_s).toString() == u"cannot-read" || message.value(u"privateWindows"_s) == false) {
        setLink(Link::CannotRead);
        finish(id, {Scan::Outcome::CannotRead});
        return;
    }
    const std::optional<int> count = countOf(message.value(u"count"_s));
    if (message.contains(u"error"_s) || !count)
        finish(id, {Scan::Outcome::Failed});
    else
        finish(id, {Scan::Outcome::Redirected, *count, countOf(message.value(u"windows"_s)).value_or(-1)});
}

void BrowserConnection::finish(qint64 id, Scan result)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Pending pending = std::move(*it);
    m_pending.erase(it);
    pending.timer->deleteLater();
    pending.done(result);
}

void BrowserConnection::setLink(Link link)
{
    if (m_link == link)
        return;
    m_link = link;
    Q_EMIT linkChanged();
}
