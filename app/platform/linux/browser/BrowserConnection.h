#pragma once

#include "platform/BrowserExtensions.h"
#include "platform/linux/browser/MessageFrames.h"

#include <QHash>
#include <QObject>

class QLocalSocket;
class QTimer;

// One native host on the bridge's socket, speaking for the extension of one
// browser profile. The host's first message names the browser and its main
// process, which must be the host's own parent; the extension then says
// which profile it runs in, whether it may read tabs, private windows'
// included, and how many windows it shows, and answers scans. Anything that
// is not a message ends the connection.
class BrowserConnection final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(BrowserExtensions::Scan)>;

    // Takes the socket over; `peerPid` is the process at its other end, as
    // the kernel tells it; `procRoot` where processes are read.
    BrowserConnection(QLocalSocket *socket, qint64 peerPid, int scanTimeoutMs, const QString &procRoot = QStringLiteral("/proc"),
                      QObject *parent = nullptr);
    ~BrowserConnection() override;

    bool greeted() const { return m_greeted; }
    // Empty until the hello, and when the host could not tell its browser.
    QString browserId() const { return m_browserId; }
    BrowserExtensions::Link link() const { return m_link; }
    // The link as the bridge lists it, numbered `id`.
    BrowserExtensions::Profile profile(quint64 id) const;
    // The main process and the profile: no two connections share them.
    bool sameProfile(const BrowserConnection &other) const;

    // Sends the scan; `done` runs once: with the extension's answer, or with
    // Failed on a timeout, a broken connection or an answer that makes no
    // sense. Never before this returns.
    void scan(const QStringList &domains, const QString &redirect, Done done);
    // Tells the extension that blocking is over; no answer is waited for.
    void release();
    // Ends the connection; pending scans fail.
    void close();

Q_SIGNALS:
    void greetedNow();
    void linkChanged();
    // The extension said which profile it runs in, or it changed.
    void profileKnown();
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
    void readProfile(const QJsonObject &message);
    void checkProcess(const QJsonValue &claimed);

    QLocalSocket *m_socket;
    qint64 m_peerPid;
    int m_scanTimeoutMs;
    QString m_procRoot;
    qint64 m_mainPid = 0;
    quint64 m_mainStart = 0;
    QString m_profile;
    int m_windows = -1;
    MessageFrames::Reader m_reader{MessageFrames::ByteOrder::BigEndian};
    bool m_greeted = false;
    bool m_closed = false;
    QString m_browserId;
    BrowserExtensions::Link m_link = BrowserExtensions::Link::None;
    qint64 m_nextScan = 0;
    QHash<qint64, Pending> m_pending;
};
