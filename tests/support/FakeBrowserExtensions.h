#pragma once

#include "platform/BrowserExtensions.h"

#include <QHash>
#include <QList>

#include <functional>

// Extensions that are connected or not as the test says. A scan of a
// reading extension redirects `redirectCounts[browser]` tabs (0 unless set);
// answers come at once unless `holdAnswers`, when release() gives them.
class FakeBrowserExtensions final : public BrowserExtensions {
public:
    struct Sent {
        QString browserId;
        QStringList domains;
        QString redirect;
    };

    Link link(const QString &browserId) const override { return links.value(browserId, Link::None); }
    void scan(const QString &browserId, const QStringList &domains, const QString &redirect,
              std::function<void(Scan)> done) override
    {
        scans << Sent{browserId, domains, redirect};
        Scan answer;
        switch (link(browserId)) {
        case Link::Reading:
            answer = {Scan::Outcome::Redirected, redirectCounts.value(browserId, 0)};
            break;
        case Link::CannotRead:
            answer = {Scan::Outcome::CannotRead, 0};
            break;
        case Link::None:
            answer = {Scan::Outcome::NotConnected, 0};
            break;
        }
        if (failing.contains(browserId))
            answer = {Scan::Outcome::Failed, 0};
        if (holdAnswers)
            held << [done, answer] { done(answer); };
        else
            done(answer);
    }
    QUrl helpPage(const QString &browserId) const override
    {
        return QUrl(QStringLiteral("file:///help/add-extension.html?browser=") + browserId);
    }

    // Connects, drops or changes a browser's extension and says so.
    void setLink(const QString &browserId, Link to)
    {
        links.insert(browserId, to);
        Q_EMIT linkChanged(browserId);
    }
    // Gives the answers held back so far, oldest first.
    void release()
    {
        const auto answers = std::exchange(held, {});
        for (const auto &answer : answers)
            answer();
    }

    QHash<QString, Link> links;
    QHash<QString, int> redirectCounts;
    QStringList failing;
    bool holdAnswers = false;
    QList<Sent> scans;
    QList<std::function<void()>> held;
};
