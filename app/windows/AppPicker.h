#pragma once

#include "platform/Workspace.h"

#include <QString>
#include <QStringList>

class QWidget;

// Choosing apps to block: the chooser of installed applications with the
// refusals of the block rules, and the question asked before every
// installed browser would be blocked.
class AppPicker {
public:
    explicit AppPicker(Workspace &workspace);

    // Shows the chooser over `parent` and waits. The ids chosen that may be
    // blocked, in the chooser's order (empty when cancelled); the refused
    // ones are named in one alert.
    QStringList pick(QWidget *parent = nullptr);
    // Ids of the known browsers that are installed, in table order.
    QStringList installedBrowsers() const;
    // Asks whether to block every browser; true only for "Block Every
    // Browser". Return and Escape choose "Go Back".
    bool confirmBlockingEveryBrowser(QWidget *parent = nullptr);
    // The name of an app id as its row shows it: the desktop entry's, or
    // the id when the app is not installed.
    QString displayName(const QString &id) const;

    // The chosen ids that may be blocked, and the refusals of the others.
    struct Choice {
        QStringList allowed;
        QStringList refusals;
        bool operator==(const Choice &) const = default;
    };
    static Choice sort(const QList<DesktopApp> &chosen);
    // "That app can't be blocked" or "Some apps can't be blocked".
    static QString refusalTitle(qsizetype count);
    // The refusals, a blank line between each.
    static QString refusalText(const QStringList &refusals);

private:
    Workspace &m_workspace;
};
