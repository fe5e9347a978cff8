#pragma once

#include "Config.h"

#include <QObject>
#include <QString>

#include <functional>

class Clock;

// The one keeper of the configuration record. Loads the file once, announces
// every change before it is applied, and rewrites the whole file after it.
class ConfigStore : public QObject {
    Q_OBJECT
public:
    // `filePath` empty: config.json in the Inkfence folder of the user's data.
    explicit ConfigStore(const Clock &clock, const QString &filePath = {}, QObject *parent = nullptr);

    static QString defaultFilePath();

    const Config &config() const { return m_config; }
    QString filePath() const { return m_filePath; }

    bool isActiveToday() const;

    void startToday();
    void stopToday();
    void setAlwaysOn(bool on);
    // False, changing nothing, when the change would leave both goals off.
    bool setGoal(Count value, bool immediately);
    bool setMinutesGoal(Count value, bool immediately);
    void applyPendingGoal();
    void update(const std::function<void(Config &)> &change);

    // The "yyyy-MM-dd" text of the day `offset` days after today.
    QString day(int offset) const;

Q_SIGNALS:
    void willChange();
    void changed();

private:
    enum class Which { Words, Minutes };
    bool setGoalOf(Which which, Count value, bool immediately);
    void assign(const Config &next);
    void save() const;

    const Clock &m_clock;
    QString m_filePath;
    Config m_config;
};
