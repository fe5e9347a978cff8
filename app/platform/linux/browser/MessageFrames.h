#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <optional>
#include <variant>

// Length-prefixed JSON messages: native messaging on the host's stdio (a
// 32-bit length in the machine's byte order) and the bridge's socket (the
// same, big-endian). The length counts bytes of UTF-8, never characters, and
// a message is one JSON object.
namespace MessageFrames {

enum class ByteOrder { Native, BigEndian };

// The browser takes at most 1 MiB from a host; the bridge holds every
// message, both ways and on both legs, to that.
inline constexpr qsizetype maxMessage = 1024 * 1024;

// Nothing when the body is empty or larger than `limit`.
std::optional<QByteArray> frame(QByteArrayView json, ByteOrder order, qsizetype limit = maxMessage);
std::optional<QByteArray> frame(const QJsonObject &message, ByteOrder order, qsizetype limit = maxMessage);

// The object, when `body` is valid UTF-8 holding exactly one JSON object.
std::optional<QJsonObject> parse(QByteArrayView body);

// Cuts a byte stream into messages, however the bytes arrive.
class Reader {
public:
    struct NeedMore {
    };
    // Anything that cannot be a message: a length of 0 or over the limit, a
    // body that is not UTF-8 or not a JSON object. The stream is lost after it.
    struct Garbage {
    };
    struct Message {
        QByteArray json; // the body exactly as it came
        QJsonObject object;
    };
    using Next = std::variant<NeedMore, Message, Garbage>;

    explicit Reader(ByteOrder order, qsizetype limit = maxMessage);

    void append(QByteArrayView bytes);
    Next next();
    // Bytes received that are not yet part of a whole message.
    qsizetype pending() const { return m_buffer.size(); }

private:
    ByteOrder m_order;
    qsizetype m_limit;
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace MessageFrames
