#pragma once

#include "Config.h"
#include "windows/Suggestions.h"

#include <QString>
#include <QStringList>

#include <optional>

class ConfigStore;
class Workspace;

// What the setup assistant holds while the user goes through it, and its
// rules, apart from the widgets. Nothing here is saved until save().
class SetupModel {
public:
    static constexpr int stepCount = 6;

    int step = 0;
    QString goalText;
    QString minutesText;
    QStringList apps;       // every app to block, in the order chosen
    QStringList otherApps;  // chosen apps that are not suggested: rows of their own
    QStringList sites;      // every website to block, in the order chosen
    QStringList otherSites; // chosen sites that are not suggested: rows of their own
    QString newSite;
    std::optional<QString> siteProblem;

    std::optional<Count> goalValue() const;
    std::optional<Count> minutesValue() const;
    // Both fields read, and at least one goal is on: Continue may go on.
    bool goalsAccepted() const;

    // What a switch bound to `item` in `list` does: on appends it once,
    // off removes every occurrence and keeps the order of the rest.
    static void setMember(QStringList &list, const QString &item, bool on);

    // Fills the fields from the stored record, dropping what may not be
    // blocked and suggestions that are not installed.
    void load(const Config &config, const Workspace &workspace);
    // The suggested apps that are installed, in their order.
    static QList<SuggestedApp> installedSuggestions(const Workspace &workspace);

    // Switches on the apps the picker returned; ones not suggested get rows.
    void addPicked(const QStringList &ids, const Workspace &workspace);
    // Adds the typed site, or sets the refusal and keeps the text.
    void addTypedSite();

    // The last step's sentence, with the stored goals for fields that don't read.
    QString summary(const Config &config) const;

    // Writes the goals, the lists and the end of setup; starts today's
    // block when `start`.
    void save(ConfigStore &store, bool start) const;

private:
    static QStringList suggestedIds(const Workspace &workspace);
};
