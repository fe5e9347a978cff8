/*
 * Holds the choices of the setup assistant as text and lists, and carries them between the stored
 * Config and the widgets. load() fills the fields, the view edits them directly or through
 * addPicked(), addTypedSite() and setMember(), and save() writes the result to the store. Blocked
 * entries live in apps and sites, while otherApps and otherSites only say which extra rows to
 * show, so an entry switched off keeps its row.
 */
#include "windows/SetupModel.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "platform/Workspace.h"
#include "windows/GoalInput.h"
#include "windows/SetupText.h"

std::optional<Count> SetupModel::goalValue() const
{
    return GoalInput::words(goalText);
}

std::optional<Count> SetupModel::minutesValue() const
{
    return GoalInput::minutes(minutesText);
}

// A field that does not read fails the check even when the other holds a goal. With 0 words and 30
// minutes it passes; with 0 and 0 it does not.
bool SetupModel::goalsAccepted() const
{
    const auto words = goalValue();
    const auto minutes = minutesValue();
    return words && minutes && (*words >= 1 || *minutes >= 1);
}

void SetupModel::setMember(QStringList &list, const QString &item, bool on)
{
    if (on) {
        if (!list.contains(item))
            list << item;
    } else {
        list.removeAll(item);
    }
}

QStringList SetupModel::suggestedIds(const Workspace &workspace)
{
    QStringList ids;
    for (const SuggestedApp &app : Suggestions::apps())
        ids << app.id;
    for (const SuggestedApp &app : Suggestions::browsers(workspace))
        ids << app.id;
    return ids;
}

QList<SuggestedApp> SetupModel::installedSuggestions(const Workspace &workspace)
{
    QList<SuggestedApp> installed;
    for (const SuggestedApp &app : Suggestions::apps()) {
        if (workspace.desktopApp(app.id))
            installed << app;
    }
    return installed;
}

void SetupModel::load(const Config &config, const Workspace &workspace)
{
    goalText = QString::number(config.goal);
    minutesText = QString::number(config.minutesGoal);

    const QStringList suggested = suggestedIds(workspace);
    apps.clear();
    otherApps.clear();
    for (const QString &id : config.blockedApps) {
        // Refused by its name when it was listed; a name changed since is no
        // reason to drop it.
        if (BlockRules::isInkfence(id))
            continue;
        const bool isSuggested = suggested.contains(id);
        // A suggestion without a row could not be switched off again.
        if (!isSuggested || workspace.desktopApp(id))
            apps << id;
        // Stored duplicates share one row, and switching it off removes all of them, because
        // setMember() uses removeAll().
        if (!isSuggested && !otherApps.contains(id))
            otherApps << id;
    }

    sites.clear();
    otherSites.clear();
    for (const QString &domain : config.blockedDomains) {
        if (BlockRules::refusalForDomain(domain))
            continue;
        sites << domain;
        if (!Suggestions::sites().contains(domain) && !otherSites.contains(domain))
            otherSites << domain;
    }
}

void SetupModel::addPicked(const QStringList &ids, const Workspace &workspace)
{
    const QStringList suggested = suggestedIds(workspace);
    for (const QString &id : ids) {
        if (!suggested.contains(id) && !otherApps.contains(id))
            otherApps << id;
        setMember(apps, id, true);
    }
}

void SetupModel::addTypedSite()
{
    const QString domain = BlockRules::normalizeDomain(newSite);
    // Blank input is no error: it clears an old refusal, so SetupView::next() can leave the step
    // with the field empty.
    if (GoalInput::trimmed(newSite).isEmpty()) {
        siteProblem.reset();
        return;
    }
    if (const auto refusal = BlockRules::refusalForDomain(domain)) {
        siteProblem = refusal;
        return;
    }
    siteProblem.reset();
    if (!Suggestions::sites().contains(domain) && !otherSites.contains(domain))
        otherSites << domain;
    // A suggested or already listed site gets no second row and is just switched on.
    setMember(sites, domain, true);
    newSite.clear();
}

QString SetupModel::summary(const Config &config) const
{
    const DailyGoal goal(goalValue().value_or(config.goal), minutesValue().value_or(config.minutesGoal));
    return SetupText::summary(apps.size(), sites.size(), goal);
}

void SetupModel::save(ConfigStore &store, bool start) const
{
    const auto words = goalValue();
    const auto minutes = minutesValue();
    // With a field that does not read, or both at 0, the stored goals stay as they are, but the
    // lists are still written.
    if (words && minutes && (*words > 0 || *minutes > 0)) {
        // The goal that stays on is set first, so the store never sees both off.
        if (*words < 1) {
            store.setMinutesGoal(*minutes, true);
            store.setGoal(*words, true);
        } else {
            store.setGoal(*words, true);
            store.setMinutesGoal(*minutes, true);
        }
    }
    const QStringList blockedApps = apps;
    const QStringList blockedDomains = sites;
    store.update([&](Config &c) {
        c.blockedApps = blockedApps;
        c.blockedDomains = blockedDomains;
        c.setupComplete = true;
    });
    // Comes after the update, so the chosen lists and goals are in the store when the block
    // starts.
    if (start)
        store.startToday();
}
