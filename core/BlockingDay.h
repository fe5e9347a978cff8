#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Whether today's daily block is switched on: started by hand for one day, or
// Always on (which may be stopped by hand for the rest of one day). Days are
// day keys handed in by the caller; the record never looks at a clock.
struct BlockingDay {
    bool alwaysOn = false;
    std::optional<QString> startedDay;
    std::optional<QString> stoppedDay;

    bool isActive(const QString &today) const;
    void start(const QString &today);
    void stop(const QString &today);
    void setAlwaysOn(bool on, const QString &today);

    QJsonObject toJson() const;
    // Nothing when `alwaysOn` is missing or any known key has the wrong type.
    static std::optional<BlockingDay> fromJson(const QJsonValue &value);

    bool operator==(const BlockingDay &) const = default;
};
