/*
 * Converts the settings record to JSON text and back. Saving goes from toJson to toFileBytes,
 * while fromJson starts from a default Config and overwrites a field only when its key is present.
 * Each key name is spelled out separately for writing and for reading, so a new field has to be
 * added on both sides or it is lost between runs. Most keys refuse the whole file when their type
 * is wrong, but the nested records read at the end are replaced on their own.
 */
#include "Config.h"

#include "JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>

// Also the initial value of blockedApps, so a file without that key gets these ids, while an empty
// array in the file gives an empty list.
QStringList Config::defaultBlockedApps()
{
    return {QStringLiteral("com.valvesoftware.steam"), QStringLiteral("net.battle.app"),
            QStringLiteral("com.blizzard.worldofwarcraft")};
}

QStringList Config::defaultBlockedDomains()
{
    return {QStringLiteral("facebook.com"), QStringLiteral("instagram.com"), QStringLiteral("twitter.com"),
            QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
}

QJsonObject Config::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("goal"), goal);
    // An unset optional is left out instead of written as null. An amount and its date are
    // separate keys, written and read independently, so nothing here guarantees that both are
    // present.
    if (pendingGoal)
        o.insert(QStringLiteral("pendingGoal"), *pendingGoal);
    if (pendingGoalDate)
        o.insert(QStringLiteral("pendingGoalDate"), *pendingGoalDate);
    o.insert(QStringLiteral("minutesGoal"), minutesGoal);
    if (pendingMinutesGoal)
        o.insert(QStringLiteral("pendingMinutesGoal"), *pendingMinutesGoal);
    if (pendingMinutesGoalDate)
        o.insert(QStringLiteral("pendingMinutesGoalDate"), *pendingMinutesGoalDate);
    o.insert(QStringLiteral("mockMinutes"), mockMinutes);
    o.insert(QStringLiteral("setupComplete"), setupComplete);
    o.insert(QStringLiteral("blocking"), blocking.toJson());
    if (sprint)
        o.insert(QStringLiteral("sprint"), sprint->toJson());
    o.insert(QStringLiteral("blockedApps"), QJsonArray::fromStringList(blockedApps));
    if (!blockedAppPrograms.isEmpty())
        o.insert(QStringLiteral("blockedAppPrograms"), ProgramsRecord::toJson(blockedAppPrograms));
    o.insert(QStringLiteral("blockedDomains"), QJsonArray::fromStringList(blockedDomains));
    o.insert(QStringLiteral("warningSeconds"), warningSeconds);
    if (pendingWarningSeconds)
        o.insert(QStringLiteral("pendingWarningSeconds"), *pendingWarningSeconds);
    if (pendingWarningSecondsDate)
        o.insert(QStringLiteral("pendingWarningSecondsDate"), *pendingWarningSecondsDate);
    o.insert(QStringLiteral("mockWords"), mockWords);
    o.insert(QStringLiteral("mockDate"), mockDate);
    return o;
}

QByteArray Config::toFileBytes() const
{
    // QJsonObject keeps its keys sorted, so the file lists them in order.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

namespace {

// Reads one optional key; false when it is present with the wrong type. A
// null counts as absent, as it does for every optional key of ours.
template <typename T, typename Reader>
bool readKey(const QJsonObject &o, const char *key, Reader reader, T &out)
{
    // A missing key comes back as undefined, and then `out` keeps what it held, which for a new
    // Config is the field's default: "goal": null leaves 500.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    const auto value = reader(v);
    if (!value)
        return false;
    out = *value;
    return true;
}

// One item of another type refuses the whole list: ["a.com", 5] yields nothing, and fromJson then
// refuses the file. Order and duplicates are kept.
std::optional<QStringList> stringList(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

// Absence leaves `out` empty, whereas a zero counts as a value: "pendingGoal": 0 gives a set
// optional holding 0, which toJson writes again.
template <typename T, typename Reader>
bool readOptionalKey(const QJsonObject &o, const char *key, Reader reader, std::optional<T> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    const auto value = reader(v);
    if (!value)
        return false;
    out = *value;
    return true;
}

} // namespace

std::optional<Config> Config::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A top-level array parses without error, hence the second test. Empty input is a parse error
    // and gives nothing, while {} gives a Config with every default.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    Config c;
    // The chain stops at the first key that fails, leaving `c` partly filled, so it must not be
    // used unless `ok` is true.
    const bool ok = readKey(o, "goal", JsonRead::integer, c.goal)
        && readOptionalKey(o, "pendingGoal", JsonRead::integer, c.pendingGoal)
        && readOptionalKey(o, "pendingGoalDate", JsonRead::string, c.pendingGoalDate)
        && readKey(o, "minutesGoal", JsonRead::integer, c.minutesGoal)
        && readOptionalKey(o, "pendingMinutesGoal", JsonRead::integer, c.pendingMinutesGoal)
        && readOptionalKey(o, "pendingMinutesGoalDate", JsonRead::string, c.pendingMinutesGoalDate)
        && readKey(o, "mockMinutes", JsonRead::integer, c.mockMinutes)
        && readKey(o, "setupComplete", JsonRead::boolean, c.setupComplete)
        && readKey(o, "blockedApps", stringList, c.blockedApps)
        && readKey(o, "blockedDomains", stringList, c.blockedDomains)
        && readKey(o, "warningSeconds", JsonRead::integer, c.warningSeconds)
        && readOptionalKey(o, "pendingWarningSeconds", JsonRead::integer, c.pendingWarningSeconds)
        && readOptionalKey(o, "pendingWarningSecondsDate", JsonRead::string, c.pendingWarningSecondsDate)
        && readKey(o, "mockWords", JsonRead::integer, c.mockWords)
        && readKey(o, "mockDate", JsonRead::string, c.mockDate);
    if (!ok)
        return std::nullopt;

    // These fall back on their own; the rest of the file stays in force.
    if (const QJsonValue v = o.value(QStringLiteral("blocking")); !v.isUndefined() && !v.isNull())
        c.blocking = BlockingDay::fromJson(v).value_or(BlockingDay{});
    // An unreadable sprint simply becomes no sprint, so the optional is stored as it comes;
    // `blocking` is not optional and needs a default record instead.
    if (const QJsonValue v = o.value(QStringLiteral("sprint")); !v.isUndefined() && !v.isNull())
        c.sprint = Sprint::fromJson(v);
    // A damaged record is found again from the desktop entries at start.
    if (const QJsonValue v = o.value(QStringLiteral("blockedAppPrograms")); !v.isUndefined() && !v.isNull())
        c.blockedAppPrograms = ProgramsRecord::fromJson(v).value_or(ProgramsById{});
    return c;
}
