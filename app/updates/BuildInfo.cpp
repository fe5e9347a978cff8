/*
 * Copies the compiled-in UTF-8 constants into a BuildInfo and formats the version label.
 */
#include "updates/BuildInfo.h"

#include "InkfenceBuild.h"

BuildInfo BuildInfo::compiled()
{
    return {QString::fromUtf8(InkfenceBuild::shortVersion), QString::fromUtf8(InkfenceBuild::build),
            QString::fromUtf8(InkfenceBuild::updateFeed), QString::fromUtf8(InkfenceBuild::updatePublicKey),
            InkfenceBuild::emulatorSwitch};
}

QString BuildInfo::versionLabel(const QString &shortVersion, const QString &build)
{
    const auto part = [](const QString &text) { return text.isEmpty() ? QStringLiteral("\u2014") : text; };
    // Both parts go into one arg() call, so a "%2" inside the version text is not itself replaced.
    return QStringLiteral("Version %1 (%2)").arg(part(shortVersion), part(build));
}
