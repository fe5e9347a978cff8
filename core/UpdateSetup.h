#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What the build must supply for updates to work: the feed's https address
// and the 32-byte Ed25519 key that every archive's signature is checked with.
struct UpdateSetup {
    QUrl feed;
    QByteArray publicKey;

    static constexpr char notConfigured[] = "Updates are not configured in this local build.";

    // None unless the feed is an https address with a host (the scheme
    // written exactly so) and the key is Base64 for exactly 32 bytes.
    static std::optional<UpdateSetup> from(const QString &feedText, const QString &keyText);
};
