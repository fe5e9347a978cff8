#pragma once

#include "platform/ColorSchemeSource.h"

#include <QDBusMessage>

// The desktop's colour-scheme preference as xdg-desktop-portal publishes it.
// Reads it once, asynchronously, then follows SettingChanged. Without a
// session bus or a portal the preference stays None.
class PortalColorScheme final : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject *parent = nullptr);

    ColorSchemePreference preference() const override { return m_preference; }

    // The portal's number: 1 dark, 2 light, anything else no preference.
    static ColorSchemePreference fromPortalValue(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void set(ColorSchemePreference preference);

    ColorSchemePreference m_preference = ColorSchemePreference::None;
    bool m_heardChange = false;
};
