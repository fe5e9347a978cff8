#pragma once

#include "kit/ThemeColor.h"

#include <QString>

#include <optional>

// What the floating panel shows for one notice.
struct PanelContent {
    QString icon; // symbol name
    ThemeColor tint = ThemeColor::Secondary;
    QString title;
    QString subtitle;
    std::optional<QString> detail;
    std::optional<int> countdown; // seconds
    bool showProgress = false;

    bool operator==(const PanelContent &) const = default;
};

// Anything that can show a notice: the warning panel, or a recorder in tests.
class PanelPresenter {
public:
    virtual ~PanelPresenter() = default;
    virtual void show(const PanelContent &content, double durationSeconds) = 0;
};
