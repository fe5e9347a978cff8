/*
 * Builds the sentences of the settings window that change with the goals, the warning time and the
 * account. Each function works from its arguments alone and keeps nothing, so the window must ask
 * again after a change. Most results go into notes and subtitles, but unblocking() gives the
 * action passed to the phrase gate.
 */
#include "windows/SettingsText.h"

using namespace Qt::StringLiterals;

namespace SettingsText {

QString dailySubtitle(bool activeToday, bool met, const DailyGoal &goal)
{
    // Tested before met, so a day that is off says so even when the goal was reached.
    if (!activeToday)
        return u"Off today: nothing is blocked."_s;
    if (met)
        return u"Met today: unblocked until tomorrow."_s;
    return u"Blocking until you write %1 today."_s.arg(goal.description());
}

QString pendingWords(Count goal)
{
    return u"Words change to %1 tomorrow."_s.arg(goal);
}

QString pendingMinutes(Count goal)
{
    return u"Minutes change to %1 tomorrow."_s.arg(goal);
}

QString alwaysOnNote(bool alwaysOn)
{
    if (alwaysOn)
        return u"Raising the minimum takes effect now. While blocking is on, lowering it waits until tomorrow."_s;
    return u"Without Always on, press Start each day; blocking ends when you reach your minimum or at midnight. "
           u"Raising the minimum takes effect now; while blocking is on, lowering it waits until tomorrow."_s;
}

QString forceQuit(Count seconds)
{
    return u"Force quit a blocked app after %1 seconds"_s.arg(seconds);
}

QString pendingWarning(Count seconds)
{
    return u"The warning changes to %1 seconds tomorrow."_s.arg(seconds);
}

QString accountSubtitle(bool signedIn)
{
    if (signedIn)
        return u"Inkfence can see how many words you've written today. Nothing else."_s;
    return u"Until you sign in, Inkfence counts 0 words, so everything you block stays blocked."_s;
}

QString unblocking(const QString &name)
{
    return u"unblocking %1"_s.arg(name);
}

QString neitherGoal()
{
    return u"Set words, minutes or both: with neither, there's nothing to reach."_s;
}

} // namespace SettingsText
