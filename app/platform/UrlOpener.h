#pragma once

#include <QUrl>

// Opens an address in the user's default browser (or the app for its scheme).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};
