#pragma once

#include "updates/Updater.h"

#include <optional>

// An update service the test drives: it reports what the test sets, counts
// what it is asked, and hands the test the delegate to put questions to.
class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(UpdaterDelegate &delegate)
        : delegate(delegate)
    {
    }

    std::optional<QString> start() override
    {
        ++starts;
        return startFailure;
    }
    bool canCheck() const override { return m_canCheck; }
    bool automaticChecks() const override { return m_automatic; }
    void setAutomaticChecks(bool on) override
    {
        m_automatic = on;
        Q_EMIT automaticChecksChanged(on);
    }
    void checkForUpdates() override { ++checks; }

    // As the real service reports a change of its state.
    void reportCanCheck(bool can)
    {
        m_canCheck = can;
        Q_EMIT canCheckChanged(can);
    }

    UpdaterDelegate &delegate;
    std::optional<QString> startFailure;
    int starts = 0;
    int checks = 0;

private:
    bool m_canCheck = true;
    bool m_automatic = false;
};
