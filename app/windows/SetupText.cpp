/*
 * Chooses the assistant's wording from plain values and keeps no state. The closing sentence
 * passes through twice: SetupModel::summary() has it built here, and heading() then returns it as
 * the last card's subtitle.
 */
#include "windows/SetupText.h"

using namespace Qt::StringLiterals;

namespace SetupText {

Heading heading(int step, bool blocksWebsites, const QString &summary)
{
    switch (step) {
    case 0:
        return {u"person.crop.circle"_s, u"Welcome to Inkfence"_s,
                u"Block the apps and websites you choose until you've written today's words in Quillstreak. "
                u"Nothing is blocked until you press Start."_s};
    case 1:
        return {u"target"_s, u"Your daily minimum"_s,
                u"Blocks lift once you've written this much in Quillstreak today: words, minutes of writing, "
                u"or both."_s};
    case 2:
        return {u"square.grid.2x2"_s, u"Apps to block"_s,
                u"A blocked app gets a warning, then quits, while you're under your goal."_s};
    case 3:
        return {u"globe"_s, u"Websites to block"_s,
                u"Blocked sites are closed in Firefox, Chrome, Chromium, Brave, Edge, Vivaldi and Opera. "
                u"Subdomains are included."_s};
    // The only step that looks at blocksWebsites. Its two texts must match buildCard(), which adds
    // the browser list just when websites are chosen.
    case 4:
        return {u"macwindow"_s, u"Let Inkfence see your tabs"_s,
                blocksWebsites
                    ? u"To close a blocked site without closing the browser you write in, each browser has to let "
                      u"Inkfence read its tabs. Press Allow and add the Inkfence extension when the browser shows "
                      u"how."_s
                    : u"You're not blocking any websites, so Inkfence doesn't need to read your browsers."_s};
    // Also catches numbers outside the range, so a heading is returned for any step.
    default:
        return {u"lock.fill"_s, u"Ready"_s, summary};
    }
}

QString stepCounter(int step, int stepCount)
{
    // Steps count from 0 in the code and from 1 on screen: step 0 of 6 reads "Step 1 of 6".
    return u"Step %1 of %2"_s.arg(step + 1).arg(stepCount);
}

QString summary(qsizetype apps, qsizetype websites, const DailyGoal &goal)
{
    // Only exactly one is singular, so an empty list reads "0 apps".
    const QString appsText = apps == 1 ? u"1 app"_s : u"%1 apps"_s.arg(apps);
    const QString sitesText = websites == 1 ? u"1 website"_s : u"%1 websites"_s.arg(websites);
    // All three texts go in with a single call, so a percent sign inside one of them isn't taken
    // for a placeholder.
    return u"Inkfence will block %1 and %2 until you've written %3 today."_s.arg(appsText, sitesText,
                                                                                 goal.description());
}

} // namespace SetupText
