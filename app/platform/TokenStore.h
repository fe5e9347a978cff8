#pragma once

#include "FocusServer.h"

#include <QString>

#include <optional>

// Where the writing-service token of each environment is kept between runs.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // Nothing when there is no token, when the store cannot be reached, or
    // when what it holds is not valid UTF-8.
    virtual std::optional<QString> read(const FocusServer &server) = 0;
    // Removes the old token, then adds this one; true exactly when the add
    // succeeded.
    virtual bool save(const QString &token, const FocusServer &server) = 0;
    // Silent, also when there is nothing to remove.
    virtual void remove(const FocusServer &server) = 0;
};
