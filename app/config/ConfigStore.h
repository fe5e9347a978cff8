#pragma once

#include "Config.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class KeptState;
class QFileSystemWatcher;
class QTimer;

// The one keeper of the configuration record. Loads the file, announces
// every change before it is applied, and rewrites the whole file after it.
// The file is the user's to edit, so a copy of today's blocking rules is
// kept beside the user's state: an edit made outside Inkfence, found at
// start or as soon as it is saved, applies at once where it tightens the
// block and is written back over where it loosens it.
class ConfigStore : public QObject {
    Q_OBJECT
public:
    // `filePath` empty: config.json in the Inkfence folder of the user's data,
    // with today's rules in the Inkfence folder of the user's state;
    // otherwise today's rules are kept beside the file. `kept`, where given,
    // has a copy of every file of the state folder written.
    explicit ConfigStore(const Clock &clock, const QString &filePath = {}, KeptState *kept = nullptr,
                         QObject *parent = nullptr);
    ~ConfigStore() override;

    // How long the file must be left alone before an edit is read.
    static constexpr int settleMsecs = 200;

    static QString defaultFilePath();
    static QString defaultTodayPath();
    QString todayPath() const { return m_todayPath; }
    // For the other files of the state folder; may be null.
    KeptState *keptState() const { return m_kept; }
    // An edit that loosened today's block was held back at start.
    bool heldAtStart() const { return m_heldAtStart; }

    const Config &config() const { return m_config; }
    QString filePath() const { return m_filePath; }

    bool isActiveToday() const;

    void startToday();
    void stopToday();
    void setAlwaysOn(bool on);
    // False, changing nothing, when the change would leave both goals off.
    bool setGoal(Count value, bool immediately);
    bool setMinutesGoal(Count value, bool immediately);
    // A longer warning waits for tomorrow unless `immediately`; a shorter
    // one applies at once and cancels a longer one that waits.
    void setWarningSeconds(Count seconds, bool immediately);
    // Applies what waited for a day that has come.
    void applyPendingGoal();
    void update(const std::function<void(Config &)> &change);

    // The "yyyy-MM-dd" text of the day `offset` days after today.
    QString day(int offset) const;

Q_SIGNALS:
    void willChange();
    void changed();
    // An edit of the file made outside Inkfence was taken in while running;
    // `loosened`: what loosened today's block was written back over.
    void editedOutside(bool loosened);

private:
    enum class Which { Words, Minutes };
    bool setGoalOf(Which which, Count value, bool immediately);
    void assign(const Config &next);
    void save();
    void saveToday();
    void fileChanged();
    void watch();

    const Clock &m_clock;
    QString m_filePath;
    QString m_todayPath;
    KeptState *m_kept;
    Config m_config;
    QByteArray m_written; // what the file held after our last save
    QString m_todayDay;   // the day today's rules were last kept for
    bool m_heldAtStart = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
};
