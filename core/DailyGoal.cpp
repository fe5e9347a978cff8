/*
 * Turns a pair of daily targets and the counts so far into the stage to show. Negative targets are
 * stored as 0, which switches that part off, and a goal with both parts off counts as met.
 */
#include "DailyGoal.h"

#include <QStringList>

#include <algorithm>

QString GoalStage::menuBarText() const
{
    switch (kind) {
    case Kind::Words:
        return QStringLiteral("%1/%2").arg(done).arg(target);
    case Kind::Minutes:
        return QStringLiteral("%1/%2m").arg(done).arg(target);
    case Kind::Met:
        break;
    }
    return {};
}

QString GoalStage::unit() const
{
    return kind == Kind::Minutes ? QStringLiteral("minutes") : QStringLiteral("words");
}

DailyGoal::DailyGoal(Count w, Count m)
    : words(std::max<Count>(w, 0))
    , minutes(std::max<Count>(m, 0))
{
}

DailyGoal::Stage DailyGoal::stage(Count w, Count m) const
{
    // The minutes part is looked at only once the words part is reached. With targets 500 and 30,
    // counts 200 and 40 give words 200/500, while 500 and 10 give minutes 10/30.
    if (words > 0 && w < words)
        return Stage::words(std::max<Count>(w, 0), words);
    if (minutes > 0 && m < minutes)
        return Stage::minutes(std::max<Count>(m, 0), minutes);
    return Stage::met();
}

QString DailyGoal::description() const
{
    QStringList parts;
    if (words > 0)
        parts << QStringLiteral("%1 words").arg(words);
    if (minutes > 0)
        parts << QStringLiteral("%1 minutes").arg(minutes);
    return parts.join(QStringLiteral(" and "));
}
