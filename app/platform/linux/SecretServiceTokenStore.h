#pragma once

#include "platform/TokenStore.h"

// Tokens in the desktop keychain through the Secret Service (gnome-keyring,
// KWallet and the like), one item per environment in the default collection.
// Reading, saving or removing a token in a locked collection asks the user to
// unlock it, through the keyring's own prompt. Without a reachable Secret
// Service every call fails quietly: there is no fallback to a file.
class SecretServiceTokenStore final : public TokenStore {
public:
    std::optional<QString> read(const FocusServer &server) override;
    bool save(const QString &token, const FocusServer &server) override;
    void remove(const FocusServer &server) override;
};
