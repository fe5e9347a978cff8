#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Who owns a well-known name on a bus right now: the unique name of the
// connection that holds it, kept up to date. Messages that claim to come
// from a desktop service are checked against it, since any peer on the
// session bus can call an object or send a signal.
class BusNameOwner final : public QObject {
    Q_OBJECT
public:
    BusNameOwner(const QDBusConnection &bus, const QString &name, QObject *parent = nullptr);

    // The owner's unique name; empty while nobody holds the name.
    const QString &owner() const { return m_owner; }
    // Whether a message's sender (its unique name) is the owner.
    bool isOwner(const QString &sender) const { return !m_owner.isEmpty() && sender == m_owner; }

Q_SIGNALS:
    // Another connection holds the name, or nobody (an empty owner).
    void ownerChanged(const QString &owner);

private:
    void changed(const QString &name, const QString &oldOwner, const QString &newOwner);

    QString m_owner;
    QDBusServiceWatcher *m_watcher = nullptr;
};
