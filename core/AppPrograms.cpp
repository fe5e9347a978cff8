/*
 * Joins the program lists of listed apps and turns them to and from JSON, one record per app and a
 * map of records by app id. Reading is all or nothing: a malformed list fails its record, and a
 * failed record fails the whole map, so callers never get part of one.
 */
#include "AppPrograms.h"

#include <QJsonArray>

namespace {

// Looks in the target itself, so repeats within one source list go too: [a, b, a] then [b, c]
// gives [a, b, c].
void appendNew(QStringList &to, const QStringList &from)
{
    for (const QString &item : from) {
        if (!to.contains(item))
            to.append(item);
    }
}

std::optional<QStringList> strings(const QJsonValue &value)
{
    // A missing key reads as undefined and fails here, while an empty array gives an empty list.
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

} // namespace

AppPrograms AppPrograms::merged(const AppPrograms &other) const
{
    AppPrograms all;
    appendNew(all.paths, paths);
    appendNew(all.paths, other.paths);
    appendNew(all.buildIds, buildIds);
    appendNew(all.buildIds, other.buildIds);
    return all;
}

QJsonObject AppPrograms::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("paths"), QJsonArray::fromStringList(paths));
    o.insert(QStringLiteral("buildIds"), QJsonArray::fromStringList(buildIds));
    return o;
}

std::optional<AppPrograms> AppPrograms::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto paths = strings(o.value(QStringLiteral("paths")));
    const auto buildIds = strings(o.value(QStringLiteral("buildIds")));
    if (!paths || !buildIds)
        return std::nullopt;
    // Both members have the same type, so this order must follow the struct's declaration; a swap
    // would still compile.
    return AppPrograms{*paths, *buildIds};
}

namespace ProgramsRecord {

QJsonObject toJson(const ProgramsById &programs)
{
    QJsonObject o;
    for (auto it = programs.cbegin(); it != programs.cend(); ++it)
        o.insert(it.key(), it->toJson());
    return o;
}

std::optional<ProgramsById> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ProgramsById programs;
    const QJsonObject o = value.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const auto record = AppPrograms::fromJson(it.value());
        if (!record)
            return std::nullopt;
        programs.insert(it.key(), *record);
    }
    return programs;
}

} // namespace ProgramsRecord
