#pragma once

#include "platform/linux/browser/MessageFrames.h"

#include <QObject>

class QSocketNotifier;

// The browser's end of native messaging: framed JSON on the host's stdin and
// stdout, each message's length in the machine's byte order.
class StdioPort final : public QObject {
    Q_OBJECT
public:
    enum class End {
        Closed,  // the browser closed stdin: it is done with us
        Garbage, // something that is not a message, or one over the limit
        Broken,  // stdin or stdout failed
    };

    StdioPort(int in, int out, QObject *parent = nullptr);

    // False when the message could not be sent whole; the port has then ended.
    bool send(QByteArrayView json);
    bool send(const QJsonObject &message);

Q_SIGNALS:
    // A message of the extension: valid UTF-8 holding one JSON object.
    void received(const QByteArray &json);
    // Emitted once; nothing is read or sent after it.
    void ended(StdioPort::End why);

private:
    void readable();
    void end(End why);

    int m_in;
    int m_out;
    bool m_ended = false;
    QSocketNotifier *m_notifier;
    MessageFrames::Reader m_reader{MessageFrames::ByteOrder::Native};
};
