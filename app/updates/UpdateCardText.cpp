/*
 * Picks the card's wording from the arguments alone, keeping no state.
 */
#include "updates/UpdateCardText.h"

#include "updates/UpdateController.h"

namespace UpdateCardText {

QString checkButton(const std::optional<QString> &availableVersion)
{
    // Presence decides, not content: an empty version string still gives the "View update" text.
    return availableVersion ? QStringLiteral("View update %1\u2026").arg(*availableVersion)
                            : QStringLiteral("Check for Updates\u2026");
}

QString note(bool blocking)
{
    return blocking ? QStringLiteral("Finish your goal or sprint to update. Updates will be available here when "
                                     "blocking ends.")
                    : QStringLiteral("Updates install only when you choose.");
}

QString unavailable(const std::optional<QString> &configurationError)
{
    // Only a missing error gets the standard message; a present but empty one is returned as it
    // is.
    return configurationError.value_or(QString::fromLatin1(UpdateController::unavailableMessage));
}

} // namespace UpdateCardText
