#pragma once

#include <QUrl>

#include <functional>

// Opens an address in the user's default browser (or the app for its scheme).
class UrlOpener {
public:
    // Told once, when open() returned true, whether the address was opened
    // after all: false when the program that was to open it gave up soon
    // after it started, or could not be started.
    using Settled = std::function<void(bool opened)>;

    virtual ~UrlOpener() = default;
    // False when no program could be started for the address.
    virtual bool open(const QUrl &url, Settled settled) = 0;
    bool open(const QUrl &url) { return open(url, {}); }
};
