#pragma once

#include "platform/TokenStore.h"

#include <QHash>

// Tokens kept for this run only: the stand-in for tests, and what the app
// uses when no keychain can be reached.
class MemoryTokenStore final : public TokenStore {
public:
    std::optional<QString> read(const FocusServer &server) override
    {
        const auto it = m_tokens.constFind(server.rawValue());
        if (it == m_tokens.constEnd())
            return std::nullopt;
        return *it;
    }

    bool save(const QString &token, const FocusServer &server) override
    {
        remove(server);
        m_tokens.insert(server.rawValue(), token);
        return true;
    }

    void remove(const FocusServer &server) override { m_tokens.remove(server.rawValue()); }

private:
    QHash<QString, QString> m_tokens;
};
