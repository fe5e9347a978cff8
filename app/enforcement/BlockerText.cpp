#include "enforcement/BlockerText.h"

namespace BlockerText {

QString title(const QString &app)
{
    return QStringLiteral("%1 is blocked").arg(app);
}

QString firstThen(const QString &app, const std::optional<Sprint> &sprint, const std::optional<QString> &progressUnit,
                  const QDateTime &now)
{
    if (!sprint) {
        if (progressUnit == QLatin1String("minutes"))
            return QStringLiteral("Writing time first, then %1.").arg(app);
        return QStringLiteral("Words first, then %1.").arg(app);
    }
    // A clock sprint ends whatever is written, so the time left says more than the app.
    if (sprint->isClock())
        return QStringLiteral("Sprint first: %1 left.").arg(sprint->menuBarText(0, 0, now));
    return QStringLiteral("Sprint first, then %1.").arg(app);
}

QString permissionDetail(const QString &app)
{
    // On Linux the tabs are read through the browser extension, so adding it
    // is what gives Inkfence the access it lacks.
    return QStringLiteral("Inkfence isn't allowed to see %1's tabs, so it can't block just the sites you chose and has "
                          "to close the whole browser until you reach your goal. "
                          "To write in %1, add the Inkfence extension to %1, or use another browser.")
        .arg(app);
}

} // namespace BlockerText
