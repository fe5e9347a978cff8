#pragma once

#include "FakeHttpClient.h"
#include "ManualClock.h"
#include "RecordingPanel.h"
#include "VirtualScheduler.h"
#include "config/ConfigStore.h"
#include "platform/MemoryTokenStore.h"
#include "ServiceConfig.h"
#include "platform/SystemEvents.h"
#include "status/WordStatus.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// A status engine on a manual clock (in New York unless the start says
// otherwise), with a fake service.
struct EngineFixture {
    static QString token(char fill = 'a') { return QString::fromLatin1(ServiceConfig::tokenPrefix) + QString(43, QLatin1Char(fill)); }

    explicit EngineFixture(QDateTime start = QDateTime(QDate(2025, 1, 14), QTime(14, 0), QTimeZone("America/New_York")))
        : clock(start, start.timeZone())
        , scheduler(clock)
        , config(clock, dir.filePath(QStringLiteral("Inkfence/config.json")))
    {
        restart();
    }

    // A new engine on the same files, keyring and service, as after
    // Inkfence is started again; not started yet.
    void restart()
    {
        status = std::make_unique<WordStatus>(WordStatus::Services{config, clock, scheduler, http, tokens, &panel, &urls,
                                                                   FocusServer::production(), [this] { return deviceName; }});
        QObject::connect(status.get(), &WordStatus::changed, status.get(), [this] { ++announcements; });
    }

    // Runs checks that requests have queued.
    void pump() { QCoreApplication::sendPostedEvents(); }
    void advance(qint64 msecs)
    {
        scheduler.advance(msecs);
        pump();
    }

    QString today() const { return clock.todayKey(); }

    // Signed in, started, and the launch check answered with these counts.
    void signInWithCounts(Count words, Count minutes)
    {
        tokens.save(token(), FocusServer::production());
        status->start();
        pump();
        http.answerWords(today(), words, minutes);
    }

    // Signed in, set up, Always on, goal 500 words.
    void startBlockingDay(const QString &withToken = token())
    {
        tokens.save(withToken, FocusServer::production());
        config.update([](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = true;
        });
        status->start();
        pump();
    }

    QTemporaryDir dir;
    ManualClock clock;
    VirtualScheduler scheduler;
    ConfigStore config;
    FakeHttpClient http;
    MemoryTokenStore tokens;
    RecordingPanel panel;
    RecordingUrlOpener urls;
    QString deviceName = QStringLiteral("Desk");
    std::unique_ptr<WordStatus> status;
    int announcements = 0;
};
