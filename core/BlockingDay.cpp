/*
 * Works out from a flag and two day keys whether the block holds on a given day. A matching
 * started day wins; otherwise the flag decides, except on the stopped day. Keys are compared for
 * equality only, so a start or stop by hand lapses as soon as the caller passes another day, with
 * nothing to clear.
 */
#include "BlockingDay.h"

#include "JsonRead.h"

bool BlockingDay::isActive(const QString &today) const
{
    if (startedDay == today)
        return true;
    return alwaysOn && stoppedDay != today;
}

void BlockingDay::start(const QString &today)
{
    startedDay = today;
    // Starting by hand also lifts an earlier stop of Always on on the same day.
    if (stoppedDay == today)
        stoppedDay.reset();
}

void BlockingDay::stop(const QString &today)
{
    // Clearing the started day is enough without alwaysOn. With it, isActive would still say yes,
    // so today is noted as stopped too.
    startedDay.reset();
    if (alwaysOn)
        stoppedDay = today;
}

void BlockingDay::setAlwaysOn(bool on, const QString &today)
{
    if (on) {
        alwaysOn = true;
        stoppedDay.reset();
        return;
    }
    // Today's block carries on until the goal or midnight.
    if (isActive(today))
        startedDay = today;
    alwaysOn = false;
}

QJsonObject BlockingDay::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("alwaysOn"), alwaysOn);
    if (startedDay)
        o.insert(QStringLiteral("startedDay"), *startedDay);
    if (stoppedDay)
        o.insert(QStringLiteral("stoppedDay"), *stoppedDay);
    return o;
}

std::optional<BlockingDay> BlockingDay::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto alwaysOn = JsonRead::boolean(o.value(QStringLiteral("alwaysOn")));
    if (!alwaysOn)
        return std::nullopt;
    BlockingDay day;
    day.alwaysOn = *alwaysOn;
    // A missing or null day leaves its field empty, while one of the wrong type refuses the whole
    // record.
    for (auto [key, field] : {std::pair{QStringLiteral("startedDay"), &day.startedDay},
                              std::pair{QStringLiteral("stoppedDay"), &day.stoppedDay}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            continue;
        const auto text = JsonRead::string(v);
        if (!text)
            return std::nullopt;
        *field = *text;
    }
    return day;
}
