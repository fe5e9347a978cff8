#pragma once

#include <QString>

#include <optional>

// The texts of the settings window's Updates card.
namespace UpdateCardText {

// "View update 0.2.0…" when one is known, else "Check for Updates…".
QString checkButton(const std::optional<QString> &availableVersion);

// What the note under the button says while blocking and while not.
QString note(bool blocking);

// configurationError, or "Updates are unavailable." without one.
QString unavailable(const std::optional<QString> &configurationError);

} // namespace UpdateCardText
