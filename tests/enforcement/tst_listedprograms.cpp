/*
 * Tests how the programs of listed apps get into the configuration and into the workspace's watch
 * map. A fake workspace says which programs belong to which app id; ListedPrograms, built on the
 * same configuration, copies them into blockedAppPrograms and gives them to the workspace as
 * watched. Each test begins from a list holding one app and calls update() once, before or after
 * its own changes, then reads the results. Configuration changes made after that call are picked
 * up without another update().
 */
#include "BlockRules.h"
#include "EngineFixture.h"
#include "FakeWorkspace.h"
#include "enforcement/ListedPrograms.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString slack = u"com.tinyspeck.slackmacgap"_s;
const QString discord = u"com.hnc.Discord"_s;
// The two apps share no value, so a record that ended up under the wrong id fails the comparison.
const AppPrograms slackProgram{{u"/usr/lib/slack/slack"_s}, {u"aa11"_s}};
const AppPrograms discordProgram{{u"/opt/discord/Discord"_s}, {u"bb22"_s}};

// The record as the configuration file holds it.
QJsonObject fileRecord(const ConfigStore &config)
{
    QFile file(config.filePath());
    // Failing to open gives an empty object, as does a missing key in the chain below, so either
    // one shows up as a mismatch in the caller's comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(u"blockedAppPrograms"_s).toObject();
}

} // namespace

// What the listed apps run, recorded with the list, and what the workspace
// is told to know by its programs.
class TestListedPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<EngineFixture>();
        m_workspace.programs = {{slack, slackProgram}, {discord, discordProgram}};
        m_workspace.watched.clear();
        // The list is set before ListedPrograms exists, so nothing is recorded yet when a test
        // starts.
        m_f->config.update([](Config &c) { c.blockedApps = {slack}; });
        m_listed = std::make_unique<ListedPrograms>(m_f->config, m_workspace);
    }

    void aListWithoutRecordsGetsThemAtStart()
    {
        QVERIFY(m_f->config.config().blockedAppPrograms.isEmpty());
        m_listed->update();
        QCOMPARE(m_f->config.config().blockedAppPrograms, (ProgramsById{{slack, slackProgram}}));
        QCOMPARE(fileRecord(m_f->config).value(slack).toObject(), slackProgram.toJson());
    }

    void listingAnAppRecordsItsPrograms()
    {
        m_listed->update();
        m_f->config.update([](Config &c) { c.blockedApps << discord; });
        QCOMPARE(m_f->config.config().blockedAppPrograms,
                 (ProgramsById{{slack, slackProgram}, {discord, discordProgram}}));
    }

    // Hidden or deleted, the entry no longer tells what the app runs.
    void theRecordOutlivesTheEntry()
    {
        m_listed->update();
        m_workspace.programs.clear();
        // The goal has nothing to do with the list, but the change prompts a fresh look at the
        // workspace, which by now has no answer for the app.
        m_f->config.update([](Config &c) { c.goal = 800; });
        QCOMPARE(m_f->config.config().blockedAppPrograms, (ProgramsById{{slack, slackProgram}}));
        QCOMPARE(m_workspace.watched.value(slack), slackProgram);
    }

    void anUpdatedAppAddsItsNewBuild()
    {
        m_listed->update();
        m_workspace.programs[slack] = AppPrograms{{u"/usr/lib/slack/slack"_s}, {u"cc33"_s}};
        m_f->config.update([](Config &c) { c.goal = 800; });
        // The two builds merge: the path they share stays once, and cc33 joins aa11 instead of
        // replacing it.
        QCOMPARE(m_f->config.config().blockedAppPrograms.value(slack),
                 (AppPrograms{{u"/usr/lib/slack/slack"_s}, {u"aa11"_s, u"cc33"_s}}));
    }

    void unlistingForgetsTheRecord()
    {
        m_listed->update();
        m_f->config.update([](Config &c) { c.blockedApps.clear(); });
        QVERIFY(m_f->config.config().blockedAppPrograms.isEmpty());
        QVERIFY(!m_workspace.watched.contains(slack));
    }

    // Listed apps with their records, and every scanned browser, so that a
    // copy of a browser is still that browser.
    void theWorkspaceWatchesListedAppsAndScannedBrowsers()
    {
        m_workspace.programs.remove(discord); // listed, nothing installed
        m_f->config.update([](Config &c) { c.blockedApps << discord; });
        m_listed->update();
        QCOMPARE(m_workspace.watched.value(slack), slackProgram);
        QVERIFY(m_workspace.watched.contains(discord));
        // value() also gives an empty AppPrograms for an unknown id, so the contains() check above
        // is what proves that the entry exists.
        QVERIFY(m_workspace.watched.value(discord).isEmpty());
        for (const BrowserInfo &browser : BlockRules::scannableBrowsers())
            QVERIFY2(m_workspace.watched.contains(browser.bundleID), qPrintable(browser.bundleID));
    }

private:
    std::unique_ptr<EngineFixture> m_f;
    FakeWorkspace m_workspace;
    std::unique_ptr<ListedPrograms> m_listed;
};

QTEST_GUILESS_MAIN(TestListedPrograms)
#include "tst_listedprograms.moc"
