/*
 * Looks up colours by role and appearance and holds the current appearance in one global.
 * setAppearance stores the new value before it signals, so widgets that repaint on changed read
 * the new colours. The signal comes from a single Theme object created on first use.
 */
#include "kit/Theme.h"

#include <array>

namespace {

struct Entry {
    QRgb light;
    QRgb dark;
    qreal alpha;
};

// Indexed by ThemeColor.
constexpr std::array<Entry, 12> kColors{{
    {0x00ACC1, 0x26C6DA, 1.0}, // Primary
    {0xFFFFFF, 0x000000, 1.0}, // PrimaryContrast
    {0xFFC107, 0xFFC107, 1.0}, // Secondary: the same amber in both appearances
    {0xF7F7F7, 0x171717, 1.0}, // SurfaceApp
    {0xFFFFFF, 0x232327, 1.0}, // SurfaceCard
    {0xD8D8D8, 0x505050, 1.0}, // Border
    {0x363636, 0xEDEDED, 1.0}, // TextBody
    {0x808080, 0xAFAFAF, 1.0}, // TextMuted
    {0x00796B, 0x009688, 1.0}, // Success
    {0xD32F2F, 0xC62828, 1.0}, // Error
    {0x546E7A, 0x607D8B, 1.0}, // Tier1
    {0x000000, 0xFFFFFF, 0.1}, // Track
}};

Appearance g_appearance = Appearance::Light;

} // namespace

QColor Theme::color(ThemeColor which, Appearance appearance)
{
    // The enum's value is the index, so its order must match the array's; `at` throws for a value
    // beyond the end.
    const Entry &e = kColors.at(static_cast<std::size_t>(which));
    QColor c = QColor::fromRgb(appearance == Appearance::Dark ? e.dark : e.light);
    // fromRgb yields an opaque colour, so the alpha has to be set after it.
    c.setAlphaF(float(e.alpha));
    return c;
}

QColor Theme::color(ThemeColor which)
{
    return color(which, g_appearance);
}

QColor Theme::color(ThemeColor which, qreal opacity)
{
    QColor c = color(which);
    // Multiplies the colour's own alpha: Track at 0.1 with opacity 0.6 gives 0.06. An opacity
    // above 1 strengthens a faint colour, as long as the product stays within 1.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

Appearance Theme::appearance()
{
    return g_appearance;
}

void Theme::setAppearance(Appearance appearance)
{
    if (appearance == g_appearance)
        return;
    g_appearance = appearance;
    Q_EMIT notifier()->changed();
}

Theme *Theme::notifier()
{
    static Theme instance;
    return &instance;
}
