#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One Inkfence per user. The first process holds a lock and listens on a
// socket in the user's private runtime folder; later ones hand their URLs
// (the sign-in callback carries a token) to it and exit. Only the same user
// may connect, and the URLs are never written anywhere.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` empty: $XDG_RUNTIME_DIR/app/com.quillstreak.inkfence
    explicit SingleInstance(const QString &folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();
    QString folder() const { return m_folder; }
    QString socketPath() const;

    // True when this process is now the one instance. Needs no event loop.
    bool becomePrimary();
    // Starts taking hand-overs; call once the application object exists.
    bool listen();
    // From a later process: hands the URLs over and waits until the running
    // instance has taken them. False when no instance answered.
    bool forward(const QStringList &urls, int timeoutMs = 5000) const;

Q_SIGNALS:
    void urlsReceived(const QStringList &urls);

private:
    void accept();
    void read(QLocalSocket *socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
