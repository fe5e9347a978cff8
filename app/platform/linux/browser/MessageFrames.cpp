/*
 * Turns JSON objects into length-prefixed frames and a byte stream back into objects. Outgoing
 * messages are serialised, checked for size and given a header; incoming bytes collect in the
 * reader's buffer, and a call to next takes at most one frame off its front. Callers append what
 * arrived, then call next until it asks for more or reports garbage.
 */
#include "platform/linux/browser/MessageFrames.h"

#include <QJsonDocument>
#include <QtEndian>

namespace MessageFrames {

namespace {

constexpr qsizetype headerSize = 4;

QByteArray header(quint32 size, ByteOrder order)
{
    QByteArray bytes(headerSize, Qt::Uninitialized);
    if (order == ByteOrder::BigEndian)
        qToBigEndian(size, bytes.data());
    else
        qToUnaligned(size, bytes.data());
    return bytes;
}

quint32 readHeader(const char *bytes, ByteOrder order)
{
    return order == ByteOrder::BigEndian ? qFromBigEndian<quint32>(bytes) : qFromUnaligned<quint32>(bytes);
}

} // namespace

std::optional<QByteArray> frame(QByteArrayView json, ByteOrder order, qsizetype limit)
{
    // Checked before the cast to quint32, so under the default limit the length always fits the
    // header.
    if (json.isEmpty() || json.size() > limit)
        return std::nullopt;
    return header(quint32(json.size()), order) + json.toByteArray();
}

std::optional<QByteArray> frame(const QJsonObject &message, ByteOrder order, qsizetype limit)
{
    return frame(QJsonDocument(message).toJson(QJsonDocument::Compact), order, limit);
}

std::optional<QJsonObject> parse(QByteArrayView body)
{
    // Qt's parser refuses broken UTF-8 as well; this says so in one place,
    // whatever parser comes later.
    if (!body.isValidUtf8())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toByteArray(), &error);
    // An array parses without error too, so being an object is checked separately.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

Reader::Reader(ByteOrder order, qsizetype limit)
    : m_order(order)
    , m_limit(limit)
{
}

void Reader::append(QByteArrayView bytes)
{
    if (!m_broken)
        m_buffer.append(bytes);
}

Reader::Next Reader::next()
{
    if (m_broken)
        return Garbage{};
    if (m_buffer.size() < headerSize)
        return NeedMore{};
    const quint32 size = readHeader(m_buffer.constData(), m_order);
    // Refused as soon as the length is known, before its body is buffered.
    if (size == 0 || qsizetype(size) > m_limit) {
        // Without a usable length nothing tells where the next message starts, so the reader stays
        // broken: later bytes are dropped and next keeps returning Garbage.
        m_broken = true;
        m_buffer.clear();
        return Garbage{};
    }
    // The header stays buffered until the body is whole and is read again next time. For the body
    // {} the length is 2: 5 buffered bytes give NeedMore, 6 give the message.
    if (m_buffer.size() < headerSize + qsizetype(size))
        return NeedMore{};
    QByteArray json = m_buffer.mid(headerSize, size);
    m_buffer.remove(0, headerSize + size);
    std::optional<QJsonObject> object = parse(json);
    if (!object) {
        m_broken = true;
        m_buffer.clear();
        return Garbage{};
    }
    return Message{std::move(json), std::move(*object)};
}

} // namespace MessageFrames
