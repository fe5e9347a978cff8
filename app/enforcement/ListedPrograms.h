#pragma once

#include "AppPrograms.h"

#include <QObject>

class ConfigStore;
class Workspace;
struct Config;

// Keeps what every listed app runs: recorded in the configuration as the app
// is listed (from the setup assistant, the settings, a start with apps that
// have no record yet), so that hiding or deleting its desktop entry later
// changes nothing until it is taken off the list. Tells the workspace which
// apps to know by their programs: the listed apps and the scanned browsers.
class ListedPrograms : public QObject {
    Q_OBJECT
public:
    ListedPrograms(ConfigStore &config, Workspace &workspace, QObject *parent = nullptr);

    // Records the programs of apps listed since, forgets those of apps taken
    // off, and tells the workspace. Runs at every change of the configuration.
    void update();

    // The apps the workspace watches: every listed app with its record, and
    // every scanned browser, so that a renamed copy of one is still that
    // browser.
    static ProgramsById watched(const Config &config);

private:
    ConfigStore &m_config;
    Workspace &m_workspace;
};
