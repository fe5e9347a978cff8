/*
 * Carries framed JSON over a pair of file descriptors. The notifier calls readable, which takes
 * one chunk, feeds the frame reader and emits each whole message; send frames a message and writes
 * it out. Both directions share m_ended: whichever fails first goes through end, which silences
 * the notifier and emits ended.
 */
#include "StdioPort.h"

#include <QJsonDocument>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

StdioPort::StdioPort(int in, int out, QObject *parent)
    : QObject(parent)
    , m_in(in)
    , m_out(out)
    , m_notifier(new QSocketNotifier(in, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &StdioPort::readable);
}

bool StdioPort::send(QByteArrayView json)
{
    if (m_ended)
        return false;
    const std::optional<QByteArray> frame = MessageFrames::frame(json, MessageFrames::ByteOrder::Native);
    if (!frame) {
        end(End::Garbage);
        return false;
    }
    // Blocking is fine here: the browser reads its hosts promptly, and this
    // process has nothing else to do meanwhile.
    const char *data = frame->constData();
    qsizetype left = frame->size();
    // write may take only part of the frame: of 100 bytes with 60 taken, the next turn starts at
    // byte 60 with 40 left.
    while (left > 0) {
        const ssize_t n = ::write(m_out, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            end(End::Broken);
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool StdioPort::send(const QJsonObject &message)
{
    return send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void StdioPort::readable()
{
    char buffer[64 * 1024];
    const ssize_t n = ::read(m_in, buffer, sizeof buffer);
    if (n < 0) {
        // An interrupted read, or one that finds nothing, is no failure: the notifier fires again
        // when there is input.
        if (errno != EINTR && errno != EAGAIN)
            end(End::Broken);
        return;
    }
    if (n == 0) {
        end(End::Closed);
        return;
    }
    m_reader.append(QByteArrayView(buffer, n));
    // A slot on received may call send, and a failure there ends the port, so m_ended is looked at
    // again before each message.
    while (!m_ended) {
        MessageFrames::Reader::Next next = m_reader.next();
        if (std::holds_alternative<MessageFrames::Reader::NeedMore>(next))
            return;
        if (std::holds_alternative<MessageFrames::Reader::Garbage>(next)) {
            end(End::Garbage);
            return;
        }
        Q_EMIT received(std::get<MessageFrames::Reader::Message>(next).json);
    }
}

void StdioPort::end(End why)
{
    if (m_ended)
        return;
    m_ended = true;
    m_notifier->setEnabled(false);
    Q_EMIT ended(why);
}
