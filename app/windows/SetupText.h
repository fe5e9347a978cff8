#pragma once

#include "DailyGoal.h"

#include <QString>

// The texts of the setup assistant that depend on where the user is.
namespace SetupText {

struct Heading {
    QString icon;
    QString title;
    QString subtitle;
    bool operator==(const Heading &) const = default;
};

// The card of step 0 to 5; the tab-access step says whether any websites
// are chosen; the last one shows `summary`.
Heading heading(int step, bool blocksWebsites, const QString &summary);
// "Step 2 of 6" for step 1.
QString stepCounter(int step, int stepCount);
// "Inkfence will block 2 apps and 1 website until you've written 500 words today."
QString summary(qsizetype apps, qsizetype websites, const DailyGoal &goal);

} // namespace SetupText
