/*
 * Sends notices over D-Bus without blocking and keeps track of which one is on screen. Each show()
 * takes a number, and its answer, which brings the server's id, is judged by whether that number
 * is still the latest and not closed. close() acts on the id known so far and leaves a pending one
 * to the answer handler.
 */
#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const QString kInterface = u"org.freedesktop.Notifications"_s;
const QString kAppId = u"com.quillstreak.inkfence"_s;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotifications::service),
                                          QString::fromLatin1(FreedesktopNotifications::path), kInterface, method);
}
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void FreedesktopNotifications::show(const QString &title, const QString &body, Urgency urgency, int timeoutMs)
{
    const int number = ++m_latest;
    m_closed = false;
    QDBusMessage notify = call(u"Notify"_s);
    // The urgency is a byte: servers pass over an int there.
    const QVariantMap hints{{u"urgency"_s, QVariant::fromValue(uchar(urgency == Urgency::Critical ? 2 : 1))},
                            {u"desktop-entry"_s, kAppId}};
    // m_shown is the id to replace; 0 asks for a new notice.
    notify << u"Inkfence"_s << m_shown << kAppId << title << body << QStringList() << hints << qint32(timeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, number](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<uint> reply = *answer;
        if (!reply.isValid())
            return;
        // Two quick calls from m_shown 0 may get ids 7 and 8: answer 7 belongs to number 1 while
        // m_latest is 2, so 7 is closed and 8 is kept. An outdated answer that repeats m_shown is
        // left alone, since closing it would take the current notice away.
        if (number == m_latest && !m_closed)
            m_shown = reply.value();
        else if (reply.value() != m_shown)
            closeId(reply.value());
    });
}

void FreedesktopNotifications::close()
{
    m_closed = true;
    if (m_shown != 0)
        closeId(m_shown);
    m_shown = 0;
}

void FreedesktopNotifications::closeId(uint id)
{
    QDBusMessage message = call(u"CloseNotification"_s);
    message << id;
    m_bus.asyncCall(message);
}
