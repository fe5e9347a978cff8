#pragma once

#include "platform/WindowSystem.h"

#include <QHash>

// A window system whose compositor the test switches on and off; it keeps
// the last input region given for each window.
class FakeWindowSystem final : public WindowSystem {
public:
    bool compositing() const override { return composited; }
    void setInputRegion(QWidget *window, const QRect &region) override { inputRegions[window] = region; }

    bool composited = true;
    QHash<QWidget *, QRect> inputRegions;
};
