/*
 * Packs a found update into a map for storage and decides on reading whether it still matters.
 * Once the running build has caught up with the stored one, the reminder no longer stands.
 */
#include "UpdateReminder.h"

#include "VersionOrder.h"

#include <QVariantMap>

namespace {

// The type is checked because toString would also turn a number into text.
std::optional<QString> textAt(const QVariantMap &map, const QString &name)
{
    const auto it = map.constFind(name);
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace

namespace UpdateReminder {

QVariant stored(const QString &build, const QString &version)
{
    return QVariantMap{{QStringLiteral("build"), build}, {QStringLiteral("version"), version}};
}

Reading read(const QVariant &value, const QString &runningBuild)
{
    if (value.typeId() != QMetaType::QVariantMap || runningBuild.isEmpty())
        return {};
    const QVariantMap map = value.toMap();
    const std::optional<QString> build = textAt(map, QStringLiteral("build"));
    if (!build || !VersionOrder::isNewer(*build, runningBuild))
        return {};
    return {true, textAt(map, QStringLiteral("version"))};
}

} // namespace UpdateReminder
