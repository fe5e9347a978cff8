/*
 * Picks the server from the process environment; an override that fails the address check reaches
 * the emulator factory as an empty QUrl.
 */
#include "service/ServiceEnvironment.h"

namespace {

// Only a plain http(s) address with a host replaces a default.
QUrl addressOrNothing(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

} // namespace

FocusServer serverFromEnvironment(const QProcessEnvironment &env, bool emulatorSwitch)
{
    // The match is exact and case-sensitive: "Emulator" gives production, and so does "emulator"
    // itself when emulatorSwitch is false.
    if (!emulatorSwitch || env.value(QStringLiteral("INKFENCE_SERVER")) != QLatin1String("emulator"))
        return FocusServer::production();
    return FocusServer::emulator(addressOrNothing(env.value(QStringLiteral("INKFENCE_EMULATOR_FUNCTIONS"))),
                                 addressOrNothing(env.value(QStringLiteral("INKFENCE_EMULATOR_STUDIO"))));
}
