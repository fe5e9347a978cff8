#pragma once

#include "enforcement/PanelContent.h"
#include "platform/UrlOpener.h"

#include <QList>

// Records what would have been shown on the warning panel.
class RecordingPanel final : public PanelPresenter {
public:
    struct Shown {
        PanelContent content;
        double duration;
    };
    void show(const PanelContent &content, double durationSeconds) override { shown << Shown{content, durationSeconds}; }
    QList<Shown> shown;
};

// Records the addresses asked for. `starts` says what open() returns; the
// outcome each started one is waiting for is kept in `settle`.
class RecordingUrlOpener final : public UrlOpener {
public:
    using UrlOpener::open;
    bool open(const QUrl &url, Settled settled) override
    {
        opened << url;
        if (starts)
            settle << std::move(settled);
        return starts;
    }
    QList<QUrl> opened;
    bool starts = true;
    QList<Settled> settle;
};
