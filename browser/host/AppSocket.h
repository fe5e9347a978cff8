#pragma once

#include "platform/linux/browser/MessageFrames.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

class QLocalSocket;

// The host's line to the Inkfence app: the app's socket, with the hello said
// first on every connection, and connecting again after a growing pause
// whenever the app is not there.
class AppSocket final : public QObject {
    Q_OBJECT
public:
    AppSocket(const QString &path, const QJsonObject &hello, QObject *parent = nullptr);

    void start();
    bool isConnected() const { return m_connected; }
    // Dropped while the app is not connected: it would not know the message's context.
    void send(QByteArrayView json);

Q_SIGNALS:
    // Also once at the first failed attempt, so the extension hears "not
    // connected" while the app is away.
    void connectedChanged(bool connected);
    void received(const QByteArray &json);

private:
    void attempt();
    void onConnected();
    void onLost();
    void read();
    void setConnected(bool connected);

    QString m_path;
    QJsonObject m_hello;
    QLocalSocket *m_socket;
    QTimer m_retry;
    int m_delayMs;
    bool m_connected = false;
    bool m_told = false;
    MessageFrames::Reader m_reader{MessageFrames::ByteOrder::BigEndian};
};
