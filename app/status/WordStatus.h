#pragma once

#include "CheckSchedule.h"
#include "DailyGoal.h"
#include "FocusAPI.h"
#include "FocusServer.h"
#include "Sprint.h"
#include "time/Scheduler.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;
class ConfigStore;
class HttpClient;
class PanelPresenter;
class SystemEvents;
class TokenStore;
class UrlOpener;

// The figures behind the warning panel and other progress displays.
struct Progress {
    Count done = 0;
    Count target = 0;
    QString doneLabel;
    QString targetLabel;
    QString unit;
    bool operator==(const Progress &) const = default;
};

// The second half of a two-part goal.
struct OtherGoal {
    QString unit;
    Count done = 0;
    Count target = 0;
    bool operator==(const OtherGoal &) const = default;
};

// Knows how far today's writing has got and decides whether blocking is in
// force. Every derived value is recomputed from the stored fields, the
// configuration and the clock at each read, so midnight needs no update step.
class WordStatus : public QObject {
    Q_OBJECT
public:
    struct Services {
        ConfigStore &config;
        const Clock &clock;
        Scheduler &scheduler;
        HttpClient &http;
        TokenStore &tokens;
        PanelPresenter *panel = nullptr;
        UrlOpener *urls = nullptr;
        FocusServer server = FocusServer::production();
        // The computer's name, asked at every sign-in.
        std::function<QString()> deviceName;
    };

    explicit WordStatus(Services services, QObject *parent = nullptr);
    ~WordStatus() override;

    // Stored state.
    Count count() const { return m_count; }
    Count minutesCount() const { return m_minutesCount; }
    QString countDay() const { return m_countDay; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool isSignedIn() const { return m_token.has_value(); }
    const CheckSchedule &schedule() const { return m_schedule; }
    std::optional<QDateTime> timerFire() const { return m_timerFire; }
    bool inFlight() const { return m_inFlight; }
    std::optional<QDateTime> deferredUntil() const { return m_deferredUntil; }
    // A forced request was put off by the schedule; its check stays forced.
    bool forcePending() const { return m_forcePending; }
    const FocusServer &server() const { return m_s.server; }
    // The panel is built after the engine it shows figures of.
    void setPanel(PanelPresenter *panel) { m_s.panel = panel; }

    // Called after every announced change, after the `changed` signal.
    std::function<void()> onChange;

    // Derived values.
    Count goal() const;
    Count todayWords() const;
    Count todayMinutes() const;
    GoalStage stage() const;
    std::optional<Sprint> activeSprint() const;
    bool blocking() const;
    std::optional<Progress> progress() const;
    std::optional<OtherGoal> otherGoal() const;
    std::optional<QString> otherGoalLine() const;
    bool countMatters() const;

    // While signed out, today's counts are 0.
    void useLocalCount();

    // Tells the views (the `changed` signal), then `onChange`. For commands
    // that change what the engine derives, such as starting today's block.
    void announce();

    // Sprints.
    void startSprintWords(Count words);
    void startSprintMinutes(Count minutes);
    void startSprintWritingMinutes(Count minutes);
    void stopSprint();
    void settleSprint();

    // The check cycle.
    void start(SystemEvents *events = nullptr);
    void requestCheck(bool force);
    void signOut();

    // Sign-in. `notOpened` runs when no browser could open the sign-in
    // page, after signInNotOpened() says so.
    void beginSignIn(std::function<void()> notOpened = {});
    // The sign-in page of the last Sign In when no browser could open it,
    // for the user to open by hand; cleared by the next Sign In and by a
    // sign-in that arrives.
    std::optional<QUrl> signInNotOpened() const { return m_signInNotOpened; }
    // Takes a token from a sign-in callback address; false (and nothing
    // changed) when the address is not a valid callback, or when no Sign In
    // was pressed in the last signInWindowMsecs: any page or local process
    // can hand Inkfence a link, and another account's token must not swap
    // in mid-block. That one is refused with a notice.
    bool acceptCallback(const QUrl &url);
    static constexpr qint64 signInWindowMsecs = 15 * 60 * 1000;

Q_SIGNALS:
    void changed();

private:
    void check();
    void apply(const FetchOutcome &outcome, const QDateTime &arrived);
    void armNextCheck();
    bool somethingDependsOnCount() const;
    void timerNoLaterThan(const QDateTime &when);
    void replaceTimer(const QDateTime &when);
    void cancelTimer();
    void forgetToken();
    void storeSprint(const Sprint &sprint, bool forceCheck);
    void armDayWatch();
    void watchDay();
    void signInPageNotOpened(const QUrl &page, const std::function<void()> &notOpened);
    QString countsPath() const;
    void restoreCounts();
    // When Sign In was last pressed, kept beside the counts so that a
    // restart in the middle of a sign-in does not lose it.
    QString signInPath() const;
    std::optional<QDateTime> signInRequestedAt() const;
    // The same, as this run knows it: a state folder that takes no writes
    // must not refuse the sign-in the user just asked for. A press file
    // this run could not replace or remove no longer speaks.
    std::optional<QDateTime> m_signInRequested;
    bool m_pressFileStale = false;

    Services m_s;
    Count m_count = 0;
    Count m_minutesCount = 0;
    QString m_countDay;
    std::optional<QString> m_lastError;
    std::optional<QString> m_token;
    CheckSchedule m_schedule;
    Scheduler::TimerId m_timer = Scheduler::noTimer;
    std::optional<QDateTime> m_timerFire;
    bool m_inFlight = false;
    std::optional<QDateTime> m_deferredUntil;
    bool m_forcePending = false;
    Scheduler::TimerId m_dayTimer = Scheduler::noTimer;
    QString m_watchedDay;
    std::optional<QUrl> m_signInNotOpened;
    int m_signInAttempt = 0;
};
