#pragma once

#include "platform/AppInstance.h"

#include <QLockFile>

#include <memory>

class PrivateSocketServer;
class QLocalSocket;

// One Inkfence per user. The first process holds a lock and listens on a
// socket in the user's private runtime folder; later ones hand their URLs
// (the sign-in callback carries a token) to it, or an empty list that asks
// it to show itself, and exit. Only the same user
// may connect, and the URLs are never written anywhere. The running one also
// answers org.freedesktop.Application on the session bus, so the desktop can
// hand it an address without a command line.
class SingleInstance final : public AppInstance {
    Q_OBJECT
public:
    // `folder` empty: $XDG_RUNTIME_DIR/app/com.quillstreak.inkfence
    explicit SingleInstance(const QString &folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Empty when the user has no private runtime folder.
    static QString defaultFolder();
    QString folder() const { return m_folder; }
    QString socketPath() const;

    Claim claim() override;
    QString errorString() const override { return m_error; }
    bool forward(const QStringList &urls) override { return forward(urls, 5000); }
    // Hands the URLs (none: show yourself) over and waits until the running
    // instance has taken them. False when no instance answered.
    bool forward(const QStringList &urls, int timeoutMs) const;
    // The socket, and the bus name when a session bus is there.
    bool listen() override;

private:
    void accept(QLocalSocket *socket);
    void read(QLocalSocket *socket);

    QString m_folder;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    PrivateSocketServer *m_server = nullptr;
};
