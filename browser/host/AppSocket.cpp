/*
 * Keeps one framed JSON connection to a local socket going. An attempt ends either in onConnected,
 * which writes the hello ahead of anything else and reports the connection, or in the unconnected
 * state, where onLost reports the loss and starts a single-shot timer for the next attempt.
 * Incoming bytes pass through a frame reader and leave as received signals.
 */
#include "AppSocket.h"

#include <QLocalSocket>

namespace {

constexpr int firstDelayMs = 250;
constexpr int lastDelayMs = 5000;

} // namespace

AppSocket::AppSocket(const QString &path, const QJsonObject &hello, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_hello(hello)
    , m_socket(new QLocalSocket(this))
    , m_delayMs(firstDelayMs)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &AppSocket::attempt);
    connect(m_socket, &QLocalSocket::connected, this, &AppSocket::onConnected);
    // Both a failed attempt and a lost line end here; errorOccurred comes
    // before the state has changed.
    connect(m_socket, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState)
            onLost();
    });
    connect(m_socket, &QLocalSocket::readyRead, this, &AppSocket::read);
}

void AppSocket::start()
{
    attempt();
}

void AppSocket::attempt()
{
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        return;
    // Half a message from the last connection would be joined to the first bytes of the new one,
    // so an attempt starts with an empty reader.
    m_reader = MessageFrames::Reader(MessageFrames::ByteOrder::BigEndian);
    m_socket->connectToServer(m_path);
}

void AppSocket::onConnected()
{
    const std::optional<QByteArray> hello = MessageFrames::frame(m_hello, MessageFrames::ByteOrder::BigEndian);
    if (!hello) {
        m_socket->abort();
        return;
    }
    m_socket->write(*hello);
    m_delayMs = firstDelayMs;
    setConnected(true);
}

void AppSocket::onLost()
{
    if (m_retry.isActive())
        return;
    setConnected(false);
    m_retry.start(m_delayMs);
    // Pauses run 250, 500, 1000, 2000, 4000, then 5000 ms, until a connection that gets its hello
    // framed sets them back to 250.
    m_delayMs = std::min(m_delayMs * 2, lastDelayMs);
}

void AppSocket::send(QByteArrayView json)
{
    if (!m_connected)
        return;
    if (const std::optional<QByteArray> frame = MessageFrames::frame(json, MessageFrames::ByteOrder::BigEndian))
        m_socket->write(*frame);
}

void AppSocket::read()
{
    m_reader.append(m_socket->readAll());
    for (;;) {
        MessageFrames::Reader::Next next = m_reader.next();
        if (std::holds_alternative<MessageFrames::Reader::NeedMore>(next))
            return;
        if (std::holds_alternative<MessageFrames::Reader::Garbage>(next)) {
            m_socket->abort(); // and try again later, as after any loss
            return;
        }
        Q_EMIT received(std::get<MessageFrames::Reader::Message>(next).json);
    }
}

void AppSocket::setConnected(bool connected)
{
    // m_told lets the very first call through even when it says false, the value m_connected
    // starts with.
    if (connected == m_connected && m_told)
        return;
    m_connected = connected;
    m_told = true;
    Q_EMIT connectedChanged(connected);
}
