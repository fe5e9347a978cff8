#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The browsers that the bridge serves on Linux, keyed by the canonical app
// ids of the block rules. The one table of which family each belongs to,
// where it keeps its settings and which program it runs.
struct BridgeBrowser {
    // Each family has its own host manifests and its own way to add an
    // extension; the extension itself is the same.
    enum class Family { Chromium, Firefox };
    // One release line of the browser (stable, beta, ESR…): its settings
    // folder (Chromium: under the user's config home; Firefox: none of its
    // own, all share ~/.mozilla) and its program.
    struct Channel {
        QString configFolder;
        QString program;
    };
    QString id;
    QString name;
    QString extensionsPage;
    QList<Channel> channels;
    Family family = Family::Chromium;
    // The system-wide host manifest folders it reads besides the user's,
    // where the package puts Inkfence's.
    QStringList systemHosts = {};
};

namespace BridgeBrowsers {

const QList<BridgeBrowser> &all();
// Null for an id the bridge does not serve.
const BridgeBrowser *find(const QString &id);

// The browser that runs this program, by its path as /proc/PID/exe gives it
// (" (deleted)" after an upgrade included); empty when none does. A program
// matches on its full path or on its last two parts, so that the same
// package under /usr/lib64 or /usr/local is still known.
QString idOfProgram(const QString &path);
// The browser whose program is called `comm` (as /proc/PID/comm gives it,
// cut at 15 bytes); empty when none is.
QString idOfName(const QString &comm);
// The browser that process `pid` runs, by its program or, when that cannot
// be read, by its name; empty when it cannot be told.
QString idOfProcess(qint64 pid);

} // namespace BridgeBrowsers
