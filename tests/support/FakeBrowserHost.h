#pragma once

#include "platform/linux/browser/MessageFrames.h"
#include "platform/linux/workspace/ProcFs.h"

#include <QJsonObject>
#include <QLocalSocket>
#include <QTest>

#include <optional>
#include <unistd.h>

// A native host as the bridge sees it, for tests: a socket that says hello
// and then speaks for an extension. Its waits are bounded and run the event
// loop.
class FakeBrowserHost {
public:
    explicit FakeBrowserHost(const QString &path)
    {
        m_socket.connectToServer(path);
        m_socket.waitForConnected(2000);
    }

    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // Waits (bounded) until the bridge has closed this end.
    bool waitForClose()
    {
        for (int waited = 0; waited < 3000 && m_socket.state() != QLocalSocket::UnconnectedState; waited += 10)
            QTest::qWait(10);
        return m_socket.state() == QLocalSocket::UnconnectedState;
    }

    void send(const QJsonObject &message)
    {
        sendRaw(*MessageFrames::frame(message, MessageFrames::ByteOrder::BigEndian));
    }
    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Names the browser and, as a real host does, its own parent as the
    // browser's main process (the test's parent, which is what the bridge
    // finds behind this socket).
    void hello(const QString &browser)
    {
        const auto parent = ProcFs::stat(QStringLiteral("/proc"), getppid());
        const QJsonObject process{{QStringLiteral("pid"), qint64(getppid())},
                                  {QStringLiteral("startTime"), double(parent ? parent->startTime : 0)}};
        send({{QStringLiteral("op"), QStringLiteral("hello")}, {QStringLiteral("browser"), browser},
              {QStringLiteral("process"), process}});
    }
    void ready(bool canRead, bool privateWindows = true, const QString &profile = {}, int windows = 1)
    {
        send({{QStringLiteral("op"), QStringLiteral("ready")}, {QStringLiteral("canRead"), canRead},
              {QStringLiteral("privateWindows"), privateWindows}, {QStringLiteral("profile"), profile},
              {QStringLiteral("windows"), windows}});
    }

    // The next message from the bridge, waited for (bounded).
    std::optional<QJsonObject> next(int timeoutMs = 3000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            m_reader.append(m_socket.readAll());
            MessageFrames::Reader::Next next = m_reader.next();
            if (auto *message = std::get_if<MessageFrames::Reader::Message>(&next))
                return message->object;
            if (std::holds_alternative<MessageFrames::Reader::Garbage>(next))
                return std::nullopt;
            QTest::qWait(10);
        }
        return std::nullopt;
    }

private:
    QLocalSocket m_socket;
    MessageFrames::Reader m_reader{MessageFrames::ByteOrder::BigEndian};
};
