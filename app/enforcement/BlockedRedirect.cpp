/*
 * Picks the page a blocked tab is sent to and builds the start of its address, from the goal
 * figures if there are any, otherwise from the minutes left.
 */
#include "enforcement/BlockedRedirect.h"

#include "FocusAPI.h"
#include "platform/BrowserExtensions.h"

namespace BlockedRedirect {

QUrl page(bool online, const FocusServer &server)
{
    if (online)
        return FocusAPI::blockedPage(server);
    return QUrl(QString::fromLatin1(BrowserExtensions::localPagePrefix) + QStringLiteral("blocked.html"));
}

QString prefix(const QUrl &page, const std::optional<Progress> &progress, const std::optional<OtherGoal> &other,
               const std::optional<Sprint> &activeSprint, const QDateTime &now)
{
    if (progress) {
        std::optional<SecondGoal> also;
        if (other)
            also = SecondGoal{other->unit, other->done, other->target};
        return FocusAPI::blockedPagePrefix(page, progress->done, progress->target, progress->unit, also);
    }
    qint64 secondsLeft = 60; // no sprint counts down: a minute
    if (activeSprint) {
        secondsLeft = 0;
        if (const auto *clock = std::get_if<Sprint::Minutes>(&activeSprint->kind)) {
            // Both roundings go up, so time still running is not cut short: 61,500 ms becomes 62
            // seconds here and 2 minutes below. A sprint without a clock keeps 0 seconds.
            const qint64 msecs = now.msecsTo(clock->endsAt);
            secondsLeft = msecs <= 0 ? 0 : (msecs + 999) / 1000;
        }
    }
    return FocusAPI::blockedPagePrefix(page, Count((secondsLeft + 59) / 60));
}

} // namespace BlockedRedirect
