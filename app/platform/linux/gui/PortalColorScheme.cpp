/*
 * Keeps m_preference in step with the desktop from two sources, one asynchronous Read and the
 * SettingChanged signal. Both pass their value through fromPortalValue() to set(), which emits
 * only when the preference differs. The subscription comes before the Read so that no change falls
 * between them, and m_heardChange lets a signalled value win over a late answer.
 */
#include "platform/linux/gui/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;
const QString kGroup = u"org.freedesktop.appearance"_s;
const QString kKey = u"color-scheme"_s;
} // namespace

PortalColorScheme::PortalColorScheme(QObject *parent)
    : ColorSchemeSource(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Taken as a whole message: a slot with a QDBusVariant parameter is not
    // always matched when QtDBus has not yet met that type.
    bus.connect(kService, kPath, kInterface, u"SettingChanged"_s, this, SLOT(onSettingChanged(QDBusMessage)));

    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Read"_s);
    read << kGroup << kKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // A change signalled meanwhile is newer than this answer.
        if (reply.isValid() && !m_heardChange)
            set(fromPortalValue(reply.value()));
    });
}

ColorSchemePreference PortalColorScheme::fromPortalValue(const QVariant &value)
{
    // Read wraps the value in one variant more than SettingChanged does.
    QVariant v = value;
    // Unwraps to any depth, so a 1 inside two variants and a 1 inside one both come out as 1 and
    // give Dark.
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    // A value that can't be converted clears ok and ends as None, just like 0 or 3.
    const uint scheme = v.toUInt(&ok);
    if (ok && scheme == 1)
        return ColorSchemePreference::Dark;
    if (ok && scheme == 2)
        return ColorSchemePreference::Light;
    return ColorSchemePreference::None;
}

void PortalColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The signal is shared by all the portal's settings. Its arguments are the group, the key and
    // the new value.
    if (args.size() < 3 || args.at(0).toString() != kGroup || args.at(1).toString() != kKey)
        return;
    // Set even when the value equals the current one, because the pending Read is outdated either
    // way.
    m_heardChange = true;
    set(fromPortalValue(args.at(2)));
}

void PortalColorScheme::set(ColorSchemePreference preference)
{
    if (preference == m_preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}
