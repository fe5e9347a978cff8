#pragma once

#include "platform/BrowserExtensions.h"

#include <QHash>

// Extensions that are connected or not as the test says. Scans answer at
// once with the outcome the link gives.
class FakeBrowserExtensions final : public BrowserExtensions {
public:
    Link link(const QString &browserId) const override { return links.value(browserId, Link::None); }
    void scan(const QString &browserId, const QStringList &, const QString &, std::function<void(Scan)> done) override
    {
        switch (link(browserId)) {
        case Link::Reading:
            done({Scan::Outcome::Redirected, 0});
            return;
        case Link::CannotRead:
            done({Scan::Outcome::CannotRead, 0});
            return;
        case Link::None:
            done({Scan::Outcome::NotConnected, 0});
            return;
        }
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

    QHash<QString, Link> links;
};
