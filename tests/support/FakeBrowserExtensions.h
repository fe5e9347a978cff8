#pragma once

#include "FakeWorkspace.h"
#include "platform/BrowserExtensions.h"

#include <QHash>
#include <QList>

#include <functional>

// Extensions that are connected or not as the test says. By browser: every
// running instance of a browser in `links` (in the workspace the test
// gives) has one linked profile in that state, numbered by its lead's pid;
// `profilesByHand` adds others. A scan of a reading profile redirects
// `redirectCounts[browser]` tabs (0 unless set) and reports
// `windowCounts[browser]` windows (1 unless set); answers come at once
// unless `holdAnswers`, when releaseHeld() gives them. A release() is
// counted.
class FakeBrowserExtensions final : public BrowserExtensions {
public:
    struct Sent {
        QString browserId;
        quint64 link;
        QStringList domains;
        QString redirect;
    };
    struct OpenedIn {
        RunningApp instance;
        QStringList urls;
    };

    explicit FakeBrowserExtensions(const FakeWorkspace *workspace = nullptr)
        : workspace(workspace)
    {
    }

    QList<Profile> profiles() const override
    {
        QList<Profile> all;
        if (workspace) {
            for (const RunningApp &app : workspace->running) {
                const Link state = links.value(app.id, Link::None);
                if (state != Link::None)
                    all << Profile{quint64(app.pid), app.id, app.pid, app.startTime, QString(), state,
                                   windowCounts.value(app.id, 1)};
            }
        }
        return all + profilesByHand;
    }
    Link link(const QString &browserId) const override { return links.value(browserId, Link::None); }
    void scan(quint64 link, const QStringList &domains, const QString &redirect,
              std::function<void(Scan)> done) override
    {
        std::optional<Profile> profile;
        for (const Profile &p : profiles()) {
            if (p.link == link)
                profile = p;
        }
        scans << Sent{profile ? profile->browserId : QString(), link, domains, redirect};
        Scan answer{Scan::Outcome::NotConnected, 0};
        if (profile) {
            switch (profile->state) {
            case Link::Reading:
                answer = {Scan::Outcome::Redirected, redirectCounts.value(profile->browserId, 0), profile->windows};
                break;
            case Link::CannotRead:
                answer = {Scan::Outcome::CannotRead, 0};
                break;
            case Link::None:
                break;
            }
            if (failing.contains(profile->browserId))
                answer = {Scan::Outcome::Failed, 0};
        }
        if (holdAnswers)
            held << [done, answer] { done(answer); };
        else
            done(answer);
    }
    QUrl helpPage(const QString &browserId) const override
    {
        return QUrl(QStringLiteral("file:///help/add-extension.html?browser=") + browserId);
    }
    void release() override { ++releases; }
    QString profileOf(const RunningApp &instance) const override { return profileKeys.value(instance.pid); }
    bool openIn(const RunningApp &instance, const QStringList &urls) override
    {
        openedIn << OpenedIn{instance, urls};
        return openInWorks;
    }

    // Connects, drops or changes a browser's extension and says so.
    void setLink(const QString &browserId, Link to)
    {
        links.insert(browserId, to);
        Q_EMIT linkChanged(browserId);
    }
    // Gives the answers held back so far, oldest first.
    void releaseHeld()
    {
        const auto answers = std::exchange(held, {});
        for (const auto &answer : answers)
            answer();
    }

    const FakeWorkspace *workspace;
    QHash<QString, Link> links;
    QHash<QString, int> redirectCounts;
    QHash<QString, int> windowCounts;
    QList<Profile> profilesByHand;
    QHash<qint64, QString> profileKeys; // an instance's lead pid -> the profile its command line picks
    QStringList failing;
    bool holdAnswers = false;
    bool openInWorks = true;
    int releases = 0;
    QList<Sent> scans;
    QList<OpenedIn> openedIn;
    QList<std::function<void()>> held;
};
