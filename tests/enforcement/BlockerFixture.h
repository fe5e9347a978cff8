#pragma once

#include "EngineFixture.h"
#include "FakeWorkspace.h"
#include "enforcement/AppBlocker.h"

#include <memory>

// Apps of the desktop, as the workspace reports them.
namespace Apps {
inline const RunningApp slack{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), 4100, 700};
inline const RunningApp discord{QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord"), 4200, 720};
inline const RunningApp firefox{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 4300, 750};
inline const RunningApp editor{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 4400, 760};
} // namespace Apps

// Any other app instance.
inline RunningApp runningApp(const QString &id, const QString &name, qint64 pid = 5000, quint64 startTime = 800)
{
    return RunningApp{id, name, pid, startTime};
}

// The warning an app gets, without the detail of a browser closed whole.
inline PanelContent appWarning(const QString &name, const QString &subtitle, int seconds)
{
    PanelContent c;
    c.icon = QStringLiteral("lock.fill");
    c.tint = ThemeColor::Secondary;
    c.title = name + QStringLiteral(" is blocked");
    c.subtitle = subtitle;
    c.countdown = seconds;
    c.showProgress = true;
    return c;
}

// An app blocker in the engine fixture's world (manual clock, virtual
// scheduler, recording panel), on a fake workspace.
struct BlockerFixture {
    BlockerFixture() { warnOn(f.panel); }

    // A blocker whose warnings go to `panel` in place of the one there is.
    void warnOn(PanelPresenter &panel)
    {
        blocker = std::make_unique<AppBlocker>(
            AppBlocker::Services{*f.status, f.config, workspace, panel, f.scheduler, f.clock});
    }

    // Set up and Always on, a goal of 500 words and nothing written (signed
    // out), these apps listed: blocking.
    void blockToday(const QStringList &apps = {Apps::slack.id})
    {
        f.config.update([&apps](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = true;
            c.goal = 500;
            c.minutesGoal = 0;
            c.blockedApps = apps;
        });
    }

    // The warning procedure's panels, without the engine's own notices.
    QList<RecordingPanel::Shown> warnings() const
    {
        QList<RecordingPanel::Shown> out;
        for (const auto &shown : f.panel.shown) {
            if (shown.content.icon == QLatin1String("lock.fill"))
                out << shown;
        }
        return out;
    }
    QStringList warnedTitles() const
    {
        QStringList out;
        for (const auto &shown : warnings())
            out << shown.content.title;
        return out;
    }
    bool nothingEnded() const { return workspace.forceTerminated.isEmpty() && workspace.terminated.isEmpty(); }

    EngineFixture f;
    FakeWorkspace workspace;
    std::unique_ptr<AppBlocker> blocker;
};
