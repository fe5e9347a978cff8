/*
 * Test doubles for the warning panel and the URL opener: each call is appended to a public list,
 * in call order, and open() reports success for every URL.
 */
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

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};
