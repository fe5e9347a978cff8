#pragma once

#include "DailyGoal.h"

#include <QString>

// The texts of the settings window that depend on the state.
namespace SettingsText {

// "Off today: nothing is blocked.", "Met today: unblocked until tomorrow."
// or "Blocking until you write 500 words today."
QString dailySubtitle(bool activeToday, bool met, const DailyGoal &goal);
// "Words change to 300 tomorrow."
QString pendingWords(Count goal);
// "Minutes change to 20 tomorrow."
QString pendingMinutes(Count goal);
// The note under today's button, with or without Always on.
QString alwaysOnNote(bool alwaysOn);
// "Force quit a blocked app after 10 seconds"
QString forceQuit(Count seconds);
// "The warning changes to 30 seconds tomorrow."
QString pendingWarning(Count seconds);
QString accountSubtitle(bool signedIn);
// The phrase gate's action for removing an app or a site: "unblocking Slack".
QString unblocking(const QString &name);
// Under the goal fields when the store refuses to leave both goals off.
QString neitherGoal();

} // namespace SettingsText
