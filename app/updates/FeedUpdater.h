#pragma once

#include "ReleaseFeed.h"
#include "UpdateSetup.h"
#include "time/Scheduler.h"
#include "updates/BuildInfo.h"
#include "updates/UpdateDownload.h"
#include "updates/Updater.h"

#include <QDateTime>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class FolderStaging;
class Installation;
class QNetworkAccessManager;
class QSettings;
class UpdateUserDriver;

// Our update service: reads the feed over HTTPS, on command and once a day
// when automatic checks are on; offers the newest release this copy can run
// in its window; downloads it and checks its length and signature before
// anything is touched; then replaces a folder install in one rename and
// starts the new program, or hands a package to the system's installer.
// A failure leaves the running install as it was and says why.
class FeedUpdater final : public Updater {
    Q_OBJECT
public:
    struct Services {
        UpdateSetup setup;
        BuildInfo build;
        QSettings &settings;
        const Clock &clock;
        Scheduler &scheduler;
        Installation *installation; // null: nowhere it can install
        UpdateUserDriver &ui;
        // Ends the application and starts `program` once it has gone;
        // false when the application may not end now.
        std::function<bool(const QString &program)> relaunch;
        // Where a verified package waits for the system's installer.
        QString packageFolder;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    };

    static constexpr qint64 checkIntervalMsecs = 24LL * 60 * 60 * 1000;
    // After a start, or after automatic checks are turned on, an overdue
    // check waits this long, so it never competes with starting up.
    static constexpr qint64 settleMsecs = 60 * 1000;
    // After a scheduled check failed, the next one tries this much later.
    static constexpr qint64 retryMsecs = 60 * 60 * 1000;
    // The staged program's trial `--version` run may take this long; one
    // that hangs is killed and the update fails, since nothing can cancel
    // an update once it installs.
    static constexpr qint64 trialRunMsecs = 30 * 1000;
    static constexpr qint64 feedLimit = 1 << 20;
    // The feed's detached signature: Base64 of 64 bytes, at the feed's
    // address with ".sig" added.
    static constexpr qint64 feedSignatureLimit = 1024;
    static constexpr char errorDomain[] = "com.quillstreak.inkfence.updater";

    FeedUpdater(Services services, UpdaterDelegate &delegate, QObject *parent = nullptr);
    ~FeedUpdater() override;

    std::optional<QString> start() override;
    bool canCheck() const override { return m_started && m_state == State::Idle; }
    bool automaticChecks() const override;
    void setAutomaticChecks(bool on) override;
    void checkForUpdates() override;

    // When the next scheduled check is due; none while automatic checks are off.
    std::optional<QDateTime> nextScheduledCheck() const { return m_nextCheck; }

private:
    enum class State { Idle, Checking, Offering, Downloading, Installing };
    // One run from a check to its end.
    struct Session {
        UpdateCheck check = UpdateCheck::OnCommand;
        std::optional<ReleaseFeed::Offer> offer;
    };

    void setState(State state);
    void schedule();
    void scheduledCheckDue();
    void beginCheck(UpdateCheck check);
    void feedArrived(const DownloadResult &result);
    void feedSignatureArrived(const QByteArray &feed, const DownloadResult &result);
    void feedRead(const QByteArray &feed);
    void offer(const ReleaseFeed::Offer &offer);
    void chosen(UpdateChoice choice);
    void cancel();
    // FeedUpdaterInstall.cpp
    void download();
    void archiveArrived(const DownloadResult &result);
    void installFolder(const QByteArray &archive);
    void staged(const std::optional<QString> &problem);
    void putInPlace();
    void installPackage(const QByteArray &archive);
    void packageInstalled(bool installed, const QString &problem);
    // Ends the session with `sentence`, shown when the user is watching.
    void fail(const QString &sentence);
    void finish();

    ReleaseArchive::Kind archiveKind() const;
    QDateTime lastCheck() const;

    Services m_s;
    UpdaterDelegate &m_delegate;
    QNetworkAccessManager *m_network;
    bool m_started = false;
    State m_state = State::Idle;
    Session m_session;
    std::unique_ptr<UpdateDownload> m_download;
    std::unique_ptr<FolderStaging> m_staging;
    Scheduler::TimerId m_timer = Scheduler::noTimer;
    std::optional<QDateTime> m_nextCheck;
    std::optional<QDateTime> m_retryAt;
};
