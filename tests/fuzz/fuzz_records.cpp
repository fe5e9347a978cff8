/*
 * Reads the fuzzer's bytes as one JSON value and offers it to both decoders in turn. A value that
 * decodes must come back equal after being written and read again, and the object must then answer
 * its queries within the checked bounds.
 */
#include "BlockingDay.h"
#include "FuzzCheck.h"
#include "Sprint.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// The blocking-day and sprint objects on their own, and every question a
// decoded sprint can be asked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As a member of an object, a bare number or string can reach the decoders too. Bytes that
    // break the JSON give an undefined value.
    const QJsonValue value = QJsonDocument::fromJson("{\"v\":" + bytes + "}").object().value(QStringLiteral("v"));
    // Fixed times, so a saved input replays identically; the instant is 13:00 UTC on this same
    // day.
    const QString today = QStringLiteral("20250114");
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1736859600000, Qt::UTC);

    if (auto day = BlockingDay::fromJson(value)) {
        FUZZ_CHECK(BlockingDay::fromJson(day->toJson()) == day);
        day->isActive(today);
        day->stop(today);
        FUZZ_CHECK(!day->isActive(today));
        day->start(today);
        FUZZ_CHECK(day->isActive(today));
    }
    if (const auto sprint = Sprint::fromJson(value)) {
        FUZZ_CHECK(Sprint::fromJson(sprint->toJson()) == sprint);
        for (Count count : {Count(0), Count(-5), Count(1) << 52, -(Count(1) << 52)}) {
            FUZZ_CHECK(sprint->written(count, count) >= 0);
            FUZZ_CHECK(sprint->secondsLeft(now) >= 0);
            sprint->isDone(count, count, now, today);
            FUZZ_CHECK(!sprint->menuBarText(count, count, now).isEmpty());
            sprint->settingBaseline(count);
        }
    }
    return 0;
}
