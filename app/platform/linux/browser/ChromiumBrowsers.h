#pragma once

#include <QList>
#include <QString>

// The Chromium-family browsers that the bridge serves on Linux, keyed by the
// canonical app ids of the block rules. The one table of where each keeps its
// settings and which program it runs.
struct ChromiumBrowser {
    // One release line of the browser (stable, beta, …): its settings folder
    // under the user's config home and its program.
    struct Channel {
        QString configFolder;
        QString program;
    };
    QString id;
    QString name;
    QString extensionsPage;
    QList<Channel> channels;
};

namespace ChromiumBrowsers {

const QList<ChromiumBrowser> &all();
// Null for an id the bridge does not serve.
const ChromiumBrowser *find(const QString &id);

// The browser that runs this program, by its path as /proc/PID/exe gives it
// (" (deleted)" after an upgrade included); empty when none does. A program
// matches on its full path or on its last two parts, so that the same
// package under /usr/lib64 or /usr/local is still known.
QString idOfProgram(const QString &path);
// The browser that process `pid` runs; empty when it cannot be told.
QString idOfProcess(qint64 pid);

} // namespace ChromiumBrowsers
