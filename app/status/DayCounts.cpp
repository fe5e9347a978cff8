/*
 * Keeps the three values as one compact JSON object, which read() accepts whole or not at all. The
 * day is not judged here: the caller compares it with today.
 */
#include "status/DayCounts.h"

#include "config/StateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<DayCounts> DayCounts::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Damaged or cut-off JSON gives an empty object, whose missing fields fail the type check
    // below.
    const QJsonObject o = QJsonDocument::fromJson(file.read(4096)).object();
    const QJsonValue day = o.value("day"_L1), words = o.value("words"_L1), minutes = o.value("minutes"_L1);
    if (!day.isString() || !words.isDouble() || !minutes.isDouble())
        return std::nullopt;
    // A fraction such as 12.5 becomes -1 and is refused like a negative count.
    const auto count = [](const QJsonValue &v) { return Count(v.toInteger(-1)); };
    if (count(words) < 0 || count(minutes) < 0)
        return std::nullopt;
    return DayCounts{day.toString(), count(words), count(minutes)};
}

void DayCounts::write(const QString &path, KeptState *kept) const
{
    const QJsonObject o{{u"day"_s, day}, {u"words"_s, words}, {u"minutes"_s, minutes}};
    StateFiles::write(path, QJsonDocument(o).toJson(QJsonDocument::Compact), kept);
}

void DayCounts::forget(const QString &path, KeptState *kept)
{
    StateFiles::remove(path, kept);
}
