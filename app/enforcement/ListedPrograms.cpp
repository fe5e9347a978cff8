/*
 * Keeps the recorded programs of the blocked apps in step with the configuration: each change of
 * the store runs update(), which either writes a corrected record or, once nothing differs, passes
 * the watch list to the workspace.
 */
#include "enforcement/ListedPrograms.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "platform/Workspace.h"

ListedPrograms::ListedPrograms(ConfigStore &config, Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_workspace(workspace)
{
    connect(&m_config, &ConfigStore::changed, this, &ListedPrograms::update);
}

void ListedPrograms::update()
{
    const Config &config = m_config.config();
    ProgramsById recorded;
    for (const QString &id : config.blockedApps) {
        // What was recorded stays; an update of the app adds its new build.
        const AppPrograms programs = config.blockedAppPrograms.value(id).merged(m_workspace.programsOf(id));
        // An app without programs gets no entry; watched() still lists it, with an empty record.
        if (!programs.isEmpty())
            recorded.insert(id, programs);
    }
    // Writing only on a difference ends the cycle, since the write itself triggers update() again.
    if (recorded != config.blockedAppPrograms) {
        // The change comes back here, which tells the workspace.
        m_config.update([&recorded](Config &c) { c.blockedAppPrograms = recorded; });
        return;
    }
    m_workspace.watchPrograms(watched(config));
}

ProgramsById ListedPrograms::watched(const Config &config)
{
    ProgramsById apps;
    for (const QString &id : config.blockedApps)
        apps.insert(id, config.blockedAppPrograms.value(id));
    for (const BrowserInfo &browser : BlockRules::scannableBrowsers()) {
        // A browser that is also listed keeps its record, which an insert would replace.
        if (!apps.contains(browser.bundleID))
            apps.insert(browser.bundleID, {});
    }
    return apps;
}
