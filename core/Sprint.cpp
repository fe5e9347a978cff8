/*
 * Builds the three kinds of sprint, measures their progress and turns them to and from JSON.
 * Progress is either a count above a stored baseline or the time left until a stored end instant,
 * so nothing has to be updated while a sprint runs. A writing-minutes sprint begins without a
 * baseline and makes no progress until settingBaseline supplies one. isDone and menuBarText both
 * rest on written and secondsLeft, which keeps the shown progress and the end of the sprint in
 * step.
 */
#include "Sprint.h"

#include "JsonRead.h"

#include <algorithm>

// A target of at least 1 means a new sprint isn't finished before a word is written.
Sprint Sprint::words(Count target, Count startingFrom, const QString &day)
{
    return {day, Words{std::max<Count>(target, 1), std::max<Count>(startingFrom, 0)}};
}

Sprint Sprint::minutes(Count total, const QDateTime &from, const QString &day)
{
    // Far beyond any real sprint, and keeps the end instant representable.
    constexpr Count maxTotal = 1'000'000'000;
    // A total of 0 or less becomes one minute, ending 60 seconds after `from`.
    const Count t = std::clamp<Count>(total, 1, maxTotal);
    return {day, Minutes{t, from.addSecs(t * 60)}};
}

Sprint Sprint::writingMinutes(Count target, const QString &day)
{
    return {day, WritingMinutes{std::max<Count>(target, 1), std::nullopt}};
}

// Returns a changed copy and leaves this sprint alone. Only the first baseline counts: once it is
// 12, a later call with 40 still gives 12, so repeated calls can't wipe out progress. Other kinds
// come back unchanged.
Sprint Sprint::settingBaseline(Count minutes) const
{
    Sprint copy = *this;
    if (auto *w = std::get_if<WritingMinutes>(&copy.kind); w && !w->baseline)
        w->baseline = std::max<Count>(minutes, 0);
    return copy;
}

// With a baseline of 300, a count of 450 gives 150. If text is deleted and the count falls to 280,
// the result is 0, not -20. A clock sprint, or one still waiting for its baseline, also gives 0.
Count Sprint::written(Count today, Count minutes) const
{
    if (const auto *w = std::get_if<Words>(&kind))
        return std::max<Count>(today - w->baseline, 0);
    if (const auto *m = std::get_if<WritingMinutes>(&kind); m && m->baseline)
        return std::max<Count>(minutes - *m->baseline, 0);
    return 0;
}

qint64 Sprint::secondsLeft(const QDateTime &at) const
{
    const auto *m = std::get_if<Minutes>(&kind);
    if (!m)
        return 0;
    const qint64 msecs = at.msecsTo(m->endsAt);
    if (msecs <= 0)
        return 0;
    // Rounding up keeps the result above 0 until the end instant is reached: 1 ms left still
    // counts as 1 second, so isDone can't report the end early.
    return (msecs + 999) / 1000; // rounded up to a whole second
}

bool Sprint::isDone(Count today, Count minutes, const QDateTime &at, const QString &todayKey) const
{
    if (day != todayKey)
        return true; // a sprint never outlives its day
    if (isClock())
        return secondsLeft(at) == 0;
    if (const auto *w = std::get_if<Words>(&kind))
        return written(today, minutes) >= w->target;
    const auto &wm = std::get<WritingMinutes>(kind);
    // Without a baseline the sprint is not done, however many minutes have been counted.
    return wm.baseline && written(today, minutes) >= wm.target;
}

QString Sprint::menuBarText(Count today, Count minutes, const QDateTime &at) const
{
    if (const auto *w = std::get_if<Words>(&kind))
        return QStringLiteral("%1/%2").arg(written(today, minutes)).arg(w->target);
    if (const auto *wm = std::get_if<WritingMinutes>(&kind))
        return QStringLiteral("%1/%2m").arg(written(today, minutes)).arg(wm->target);
    const qint64 left = secondsLeft(at);
    // Minutes aren't split into hours, and seconds are padded to two digits: 3725 seconds left
    // reads "62:05".
    return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

// The kind is an object whose single key names the case, for example {"words": {"target": 500,
// "baseline": 120}}. kindFromJson matches these same names, so a change here needs the same change
// there.
QJsonObject Sprint::toJson() const
{
    QJsonObject inner;
    QString name;
    if (const auto *w = std::get_if<Words>(&kind)) {
        name = QStringLiteral("words");
        inner.insert(QStringLiteral("target"), w->target);
        inner.insert(QStringLiteral("baseline"), w->baseline);
    } else if (const auto *m = std::get_if<Minutes>(&kind)) {
        name = QStringLiteral("minutes");
        inner.insert(QStringLiteral("total"), m->total);
        inner.insert(QStringLiteral("endsAt"), ReferenceDate::secondsSince(m->endsAt));
    } else {
        const auto &wm = std::get<WritingMinutes>(kind);
        name = QStringLiteral("writingMinutes");
        inner.insert(QStringLiteral("target"), wm.target);
        // An unset baseline is left out, which kindFromJson reads back as unset; writing 0 instead
        // would count the whole day's minutes as progress.
        if (wm.baseline)
            inner.insert(QStringLiteral("baseline"), *wm.baseline);
    }
    QJsonObject kindObject;
    kindObject.insert(name, inner);
    QJsonObject o;
    o.insert(QStringLiteral("day"), day);
    o.insert(QStringLiteral("kind"), kindObject);
    return o;
}

namespace {

std::optional<Sprint::Kind> kindFromJson(const QString &name, const QJsonObject &inner)
{
    const auto integer = [&inner](const char *key) {
        return JsonRead::integer(inner.value(QLatin1String(key)));
    };
    if (name == QLatin1String("words")) {
        const auto target = integer("target");
        const auto baseline = integer("baseline");
        if (!target || !baseline)
            return std::nullopt;
        return Sprint::Words{*target, *baseline};
    }
    if (name == QLatin1String("minutes")) {
        const auto total = integer("total");
        const QJsonValue endsAt = inner.value(QStringLiteral("endsAt"));
        if (!total || !endsAt.isDouble())
            return std::nullopt;
        const auto instant = ReferenceDate::fromSeconds(endsAt.toDouble());
        if (!instant)
            return std::nullopt;
        return Sprint::Minutes{*total, *instant};
    }
    if (name == QLatin1String("writingMinutes")) {
        const auto target = integer("target");
        if (!target)
            return std::nullopt;
        Sprint::WritingMinutes wm{*target, std::nullopt};
        const QJsonValue baseline = inner.value(QStringLiteral("baseline"));
        // Missing or null means not set yet, but a baseline that is present and not an integer
        // rejects the whole sprint.
        if (!baseline.isUndefined() && !baseline.isNull()) {
            const auto b = JsonRead::integer(baseline);
            if (!b)
                return std::nullopt;
            wm.baseline = *b;
        }
        return wm;
    }
    return std::nullopt;
}

} // namespace

std::optional<Sprint> Sprint::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto day = JsonRead::string(o.value(QStringLiteral("day")));
    const QJsonValue kindValue = o.value(QStringLiteral("kind"));
    if (!day || !kindValue.isObject())
        return std::nullopt;
    const QJsonObject kindObject = kindValue.toObject();
    // The size is checked first, so begin() is never read on an empty object.
    if (kindObject.size() != 1 || !kindObject.begin().value().isObject())
        return std::nullopt;
    const auto kind = kindFromJson(kindObject.begin().key(), kindObject.begin().value().toObject());
    if (!kind)
        return std::nullopt;
    return Sprint{*day, *kind};
}
