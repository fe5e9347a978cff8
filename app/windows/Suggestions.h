#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Workspace;

// An app offered with a switch of its own in the setup assistant.
struct SuggestedApp {
    QString id; // canonical app id
    QString name;
    std::optional<QString> note;
    bool operator==(const SuggestedApp &) const = default;
};

// What the setup assistant offers to block before the user picks anything.
namespace Suggestions {

// Well-known distractions, in the order shown; only the installed ones are.
const QList<SuggestedApp> &apps();
// Every known browser that is installed, in the order of the browser table;
// those whose tabs Inkfence can't read say so.
QList<SuggestedApp> browsers(const Workspace &workspace);
// "Inkfence can't see Firefox's tabs, so if you leave it open, blocked websites stay open in it."
QString unreadableBrowserNote(const QString &name);
// The default blocked sites, then three more.
const QStringList &sites();

} // namespace Suggestions
