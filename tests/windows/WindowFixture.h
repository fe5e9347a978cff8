#pragma once

#include "EngineFixture.h"
#include "FakeBrowserExtensions.h"
#include "FakeWorkspace.h"
#include "ModalDriver.h"
#include "enforcement/BrowserAccess.h"
#include "platform/linux/XdgAutostart.h"
#include "windows/AppPicker.h"
#include "windows/WindowServices.h"
#include "kit/Theme.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The world of the setup assistant and the settings window: the engine
// fixture (manual clock, virtual scheduler, fake service, a temporary
// configuration), a desktop of fake applications and extensions, and a
// real autostart folder in a temporary config home.
struct WindowFixture {
    WindowFixture()
    {
        using namespace Qt::StringLiterals;
        workspace.installed = {
            {u"org.gnome.TextEditor"_s, u"Text Editor"_s, u"org.gnome.TextEditor"_s, u"gnome-text-editor"_s},
            {u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, u"slack"_s, u"slack"_s},
            {u"com.hnc.Discord"_s, u"Discord"_s, u"discord"_s, u"discord"_s},
            {u"org.telegram.desktop"_s, u"Telegram Desktop"_s, u"telegram"_s, u"telegram-desktop"_s},
            {u"org.chromium.Chromium"_s, u"Chromium"_s, u"chromium"_s, u"chromium %U"_s},
            {u"org.mozilla.firefox"_s, u"Firefox ESR"_s, u"firefox-esr"_s, u"firefox-esr %u"_s},
            {u"com.quillstreak.inkfence"_s, u"Inkfence"_s, u"com.quillstreak.inkfence"_s, u"inkfence"_s},
            {u"org.kde.kcalc"_s, u"KCalc"_s, u"/no/such/icon.png"_s, u"kcalc"_s},
        };
    }

    WindowServices services()
    {
        return {f.config, *f.status, workspace, extensions, access, picker, f.scheduler, loginItems};
    }

    // Shows a window and makes it the active one, as opening it does.
    static void present(QWidget &window)
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Keeps a picture of the window in each appearance, under the build's
    // artifacts (or the temporary folder when run by hand).
    static void keepScreenshots(QWidget &window, const QString &name)
    {
        const QString folder = QProcessEnvironment::systemEnvironment().value(
            QStringLiteral("ARTIFACTS"), QDir::tempPath() + QStringLiteral("/inkfence-artifacts"));
        QDir().mkpath(folder);
        const Appearance was = Theme::appearance();
        for (Appearance a : {Appearance::Light, Appearance::Dark}) {
            Theme::setAppearance(a);
            QCoreApplication::sendPostedEvents();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name,
                                                                    a == Appearance::Light ? QStringLiteral("light")
                                                                                           : QStringLiteral("dark"));
            QVERIFY2(window.grab().save(file), qPrintable(file));
        }
        Theme::setAppearance(was);
    }

    EngineFixture f;
    FakeWorkspace workspace;
    FakeBrowserExtensions extensions;
    BrowserAccess access{{workspace, extensions, f.clock}};
    AppPicker picker{workspace};
    // Start at login as the desktop sees it, in a config home of its own.
    QTemporaryDir configHome;
    XdgAutostart loginItems{configHome.path(), QStringLiteral("/usr/bin/inkfence")};
};
