#pragma once

#include "windows/SettingsView.h"

#include <QObject>
#include <QPointer>

class SetupView;
class SprintWindow;
class WordStatus;

// The three windows the shell opens: each made on first use, shown centred
// and brought to the front; opening one that exists only brings it to the
// front. The setup assistant lasts until it is finished, the sprint window
// until a sprint starts or it is cancelled, the settings window for the
// rest of the run; closing any of them only hides it.
class ShellWindows final : public QObject {
    Q_OBJECT
public:
    struct Services {
        WordStatus &status;
        SettingsView::Services settings;
    };

    explicit ShellWindows(Services services, QObject *parent = nullptr);
    ~ShellWindows() override;

    void openSetup();
    void openSettings();
    void openSprint();

    SetupView *setupWindow() const;
    SettingsView *settingsWindow() const { return m_settings; }
    SprintWindow *sprintWindow() const;

private:
    // Shows the window in front of every other and gives it the keyboard;
    // centred when `made` says it is new.
    static void present(QWidget *window, bool made);
    void forgetSetup();
    void forgetSprint();

    Services m_s;
    QPointer<SetupView> m_setup;
    QPointer<SettingsView> m_settings;
    QPointer<SprintWindow> m_sprint;
};
