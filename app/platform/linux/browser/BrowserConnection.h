#pragma once

#include "platform/BrowserExtensions.h"
#include "platform/linux/browser/MessageFrames.h"

#include <QHash>
#include <QObject>

class QLocalSocket;
class QTimer;

// One native host on the bridge's socket, speaking for the extension of one
// browser. The host's first message names the browser; the extension then
// says whether it may read tabs, private windows' included, and answers
// scans. Anything that is not a
// message ends the connection.
class BrowserConnection final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(BrowserExtensions::Scan)>;

    // Takes the socket over.
    BrowserConnection(QLocalSocket *socket, int scanTimeoutMs, QObject *parent = nullptr);
    ~BrowserConnection() override;

    bool greeted() const { return m_greeted; }
    // Empty until the hello, and when the host could not tell its browser.
    QString browserId() const { return m_browserId; }
    BrowserExtensions::Link link() const { return m_link; }

    // Sends the scan; `done` runs once: with the extension's answer, or with
    // Failed on a timeout, a broken connection or an answer that makes no
    // sense. Never before this returns.
    void scan(const QStringList &domains, const QString &redirect, Done done);
    // Ends the connection; pending scans fail.
    void close();

Q_SIGNALS:
    void greetedNow();
    void linkChanged();
    void closed();

private:
    struct Pending {
        Done done;
        QTimer *timer = nullptr;
    };

    void read();
    void receive(const QJsonObject &message);
    void answer(const QJsonObject &message);
    void finish(qint64 id, BrowserExtensions::Scan result);
    void setLink(BrowserExtensions::Link link);

    QLocalSocket *m_socket;
    int m_scanTimeoutMs;
    MessageFrames::Reader m_reader{MessageFrames::ByteOrder::BigEndian};
    bool m_greeted = false;
    bool m_closed = false;
    QString m_browserId;
    BrowserExtensions::Link m_link = BrowserExtensions::Link::None;
    qint64 m_nextScan = 0;
    QHash<qint64, Pending> m_pending;
};
