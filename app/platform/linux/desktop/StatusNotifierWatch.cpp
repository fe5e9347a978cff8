#include "platform/linux/desktop/StatusNotifierWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString kPath = u"/StatusNotifierWatcher"_s;
const QString kInterface = u"org.kde.StatusNotifierWatcher"_s;
} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    const QString service = QString::fromLatin1(watcherService);
    // A watcher that starts before its host (Plasma's does) signals the host
    // when it comes.
    m_bus.connect(service, kPath, kInterface, u"StatusNotifierHostRegistered"_s, this,
                  SLOT(onHostRegistered(QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierWatch::ask);
    ask();
}

void StatusNotifierWatch::ask()
{
    if (m_host)
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), kPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << kInterface << u"IsStatusNotifierHostRegistered"_s;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        // No watcher yet answers with an error: its arrival asks again.
        if (reply.isValid() && reply.value().variant().toBool())
            found();
    });
}

void StatusNotifierWatch::onHostRegistered(const QDBusMessage &)
{
    found();
}

void StatusNotifierWatch::found()
{
    if (m_host)
        return;
    m_host = true;
    // Nothing more to learn: a host that goes and comes back is Qt's to follow.
    delete m_watcher;
    m_watcher = nullptr;
    m_bus.disconnect(QString::fromLatin1(watcherService), kPath, kInterface, u"StatusNotifierHostRegistered"_s, this,
                     SLOT(onHostRegistered(QDBusMessage)));
    Q_EMIT hostAppeared();
}
