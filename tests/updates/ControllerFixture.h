/*
 * Builds an UpdateController whose services lead back into this fixture, so that a test steers it
 * through the fields and reads what it did from the counters. The callbacks read `blocking` and
 * `startFailure` when they are called, not when the fixture is built.
 */
#pragma once

#include "FakeUpdater.h"
#include "updates/UpdateController.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// The update controller over a fake service, with its settings in a
// temporary file and blocking as the test sets it.
struct ControllerFixture {
    static QString key() { return QString::fromLatin1(QByteArray(32, '\x07').toBase64()); }
    static BuildInfo configured()
    {
        return {QStringLiteral("0.1.0"), QStringLiteral("0.1.0"),
                QStringLiteral("https://updates.example.com/inkfence/feed.xml"), key()};
    }
    static Release release(const QString &version, const QString &display)
    {
        Release r;
        r.version = version;
        r.displayVersion = display;
        return r;
    }

    explicit ControllerFixture(BuildInfo build = configured())
        : settings(dir.filePath(QStringLiteral("Inkfence.conf")), QSettings::IniFormat)
    {
        controller = std::make_unique<UpdateController>(UpdateController::Services{
            settings, std::move(build), [this] { return blocking; },
            [this](UpdaterDelegate &delegate) {
                ++made;
                auto updater = std::make_unique<FakeUpdater>(delegate);
                // The returned pointer carries the ownership; `fake` only borrows the latest
                // updater and is valid no longer than that updater lives.
                fake = updater.get();
                // Copied when the updater is made, so a test sets startFailure before that.
                fake->startFailure = startFailure;
                return updater;
            },
            [this] { ++notices; }});
        controller->onChange = [this] { ++changes; };
        QObject::connect(controller.get(), &UpdateController::changed, controller.get(), [this] { ++announced; });
    }

    QVariant reminder() const { return settings.value(QStringLiteral("InkfenceUpdateReminder")); }
    // Delivers events already posted, such as queued calls, without waiting for new ones.
    void pump() { QCoreApplication::sendPostedEvents(); }

    // The order of the fields matters: settings takes its path from dir, and the controller,
    // declared last, is destroyed first, while what its callbacks use still exists.
    QTemporaryDir dir;
    QSettings settings;
    bool blocking = false;
    std::optional<QString> startFailure;
    int made = 0;
    int notices = 0;
    int changes = 0;   // runs of onChange
    int announced = 0; // changed() signals
    FakeUpdater *fake = nullptr;
    std::unique_ptr<UpdateController> controller;
};
