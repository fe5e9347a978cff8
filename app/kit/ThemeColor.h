#pragma once

// The twelve colours of the visual kit, named without any GUI dependency so
// that non-GUI code can say which colour it means.
enum class ThemeColor {
    Primary,
    PrimaryContrast,
    Secondary,
    SurfaceApp,
    SurfaceCard,
    Border,
    TextBody,
    TextMuted,
    Success,
    Error,
    Tier1,
    Track,
};
