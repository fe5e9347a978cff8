#pragma once

#include "platform/UrlOpener.h"

// The user's default browser (or the handler of the address's scheme).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};
