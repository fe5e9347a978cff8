/*
 * Makes the shell's windows on demand and keeps each behind a pointer that is null while no such
 * window exists. The open methods test that pointer, build and connect the window if needed, then
 * pass it to present() with a flag saying whether it is new. The setup and sprint windows report
 * back by signals, which lead to the forget methods; those clear the pointer, so the next open
 * builds a new window.
 */
#include "shell/ShellWindows.h"

#include "status/WordStatus.h"
#include "windows/SetupView.h"
#include "windows/SprintWindow.h"

#include <QGuiApplication>
#include <QScreen>

ShellWindows::ShellWindows(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
}

ShellWindows::~ShellWindows()
{
    // Top-level widgets have no parent to take them along.
    delete m_setup;
    delete m_settings;
    delete m_sprint;
}

SetupView *ShellWindows::setupWindow() const
{
    return m_setup;
}

SprintWindow *ShellWindows::sprintWindow() const
{
    return m_sprint;
}

void ShellWindows::present(QWidget *window, bool made)
{
    if (made) {
        // Centred once, when made; a kept window reopens where the user left it.
        window->ensurePolished();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // For example, a 400 by 300 frame in an available area of 1920 by 1080 starting at 0,0
            // moves to 760,390.
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // A window the user minimised comes back when asked for again.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void ShellWindows::openSetup()
{
    const bool made = !m_setup;
    if (made) {
        m_setup = new SetupView(m_s.settings.windows);
        // Closing must not delete the widget, or its state and position would be lost before the
        // next open.
        m_setup->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(m_setup, &SetupView::finished, this, &ShellWindows::forgetSetup);
    }
    present(m_setup, made);
}

void ShellWindows::forgetSetup()
{
    // The next openSetup builds a fresh assistant.
    if (!m_setup)
        return;
    m_setup->close();
    // This runs inside the window's own finished signal, so deletion waits for the event loop.
    // Clearing the pointer now lets openSetup build a new window even before the old one is
    // deleted.
    m_setup->deleteLater();
    m_setup = nullptr;
}

void ShellWindows::openSettings()
{
    const bool made = !m_settings;
    if (made) {
        m_settings = new SettingsView(m_s.settings);
        m_settings->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    present(m_settings, made);
}

void ShellWindows::openSprint()
{
    const bool made = !m_sprint;
    if (made) {
        m_sprint = new SprintWindow(m_s.status);
        m_sprint->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(m_sprint, &SprintWindow::cancelled, this, &ShellWindows::forgetSprint);
        connect(m_sprint, &SprintWindow::startRequested, this, [this](SprintMode mode, int value) {
            switch (mode) {
            case SprintMode::Words:
                m_s.status.startSprintWords(value);
                break;
            case SprintMode::Minutes:
                m_s.status.startSprintMinutes(value);
                break;
            case SprintMode::WritingTime:
                m_s.status.startSprintWritingMinutes(value);
                break;
            }
            // The sprint is started first, then the window is dropped; its deletion is deferred
            // because this lambda runs from its signal.
            forgetSprint();
        });
    }
    present(m_sprint, made);
}

void ShellWindows::forgetSprint()
{
    if (!m_sprint)
        return;
    m_sprint->close();
    m_sprint->deleteLater();
    m_sprint = nullptr;
}
