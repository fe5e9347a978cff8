#pragma once

#include "platform/UrlOpener.h"

// The user's default browser (or the handler of the address's scheme),
// through xdg-open. QDesktopServices only tells whether xdg-open started;
// xdg-open finding no browser went unseen.
class DesktopUrlOpener final : public UrlOpener {
public:
    // `settleMsecs`: how long xdg-open may still fail after its start. It
    // may run as long as the browser it started, so a later end says
    // nothing.
    explicit DesktopUrlOpener(int settleMsecs = 5000);

    using UrlOpener::open;
    bool open(const QUrl &url, Settled settled) override;

private:
    int m_settleMsecs;
};
