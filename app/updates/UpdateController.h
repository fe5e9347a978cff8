#pragma once

#include "updates/BuildInfo.h"
#include "updates/Updater.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

// The layer between the update service and the rest of Inkfence. Its one
// rule: nothing installs while blocking, because installing means quitting
// and quitting while blocking is an escape. An update found meanwhile is
// remembered, offered in the menu and the settings, and installed once the
// goal or sprint is done.
class UpdateController final : public QObject, private UpdaterDelegate {
    Q_OBJECT
public:
    struct Services {
        QSettings &settings; // holds the reminder
        BuildInfo build;
        std::function<bool()> blocking;
        // Makes the service, with its questions going to `delegate`.
        std::function<std::unique_ptr<Updater>(UpdaterDelegate &delegate)> makeUpdater;
        // Runs the modal notice that updates wait for the end of blocking.
        std::function<void()> showNotice;
    };

    static constexpr char errorDomain[] = "com.quillstreak.inkfence.updates";
    static constexpr char unavailableMessage[] = "Updates are unavailable.";

    explicit UpdateController(Services services, QObject *parent = nullptr);
    ~UpdateController() override;

    // Display version of an update found and not yet installed.
    std::optional<QString> availableVersion() const { return m_availableVersion; }
    bool canCheck() const { return m_canCheck; }
    bool automaticChecks() const { return m_automaticChecks; }
    // Why updates are unavailable; while set, nothing else works.
    std::optional<QString> configurationError() const { return m_configurationError; }
    // The service is about to end the application to finish installing.
    bool updateTerminationPending() const { return m_updateTerminationPending; }
    // The service exists: start() got past the configuration.
    bool hasUpdater() const { return m_updater != nullptr; }
    bool isConfigured() const { return hasUpdater() && !m_configurationError; }

    // Run after changes the menu must show.
    std::function<void()> onChange;

    // Configures and starts the service; once it exists, does nothing.
    void start();
    // "Check for Updates…": from the menu and the settings.
    void checkForUpdates();
    // Whether the menu's update item is enabled.
    bool validateMenuItem() const;
    void showBlockingNotice();
    // Sets the service's own setting; the service reports the value back.
    void setAutomaticChecks(bool on);
    QString versionLabel() const { return m_s.build.versionLabel(); }

Q_SIGNALS:
    // A field the settings card shows has changed.
    void changed();

private:
    std::optional<UpdateError> mayProceed(const Release &release, UpdateCheck check) override;
    void foundValidUpdate(const Release &release) override;
    void foundNoUpdate() override;
    void userChose(UpdateChoice choice, const Release &release) override;
    bool supportsGentleReminders() const override { return true; }
    bool shouldShowScheduledUpdate(const Release &release) override;
    bool mayRelaunch() override;
    void aborted(const UpdateError &error) override;

    void canCheckReported(bool canCheck);
    void automaticChecksReported(bool on);
    void remember(const Release &release);
    void forget();
    void runOnChange();

    Services m_s;
    std::optional<QString> m_availableVersion;
    bool m_canCheck = false;
    bool m_automaticChecks = false;
    std::optional<QString> m_configurationError;
    bool m_updateTerminationPending = false;
    std::unique_ptr<Updater> m_updater;
};
