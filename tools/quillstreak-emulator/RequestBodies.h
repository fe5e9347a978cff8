#pragma once

#include "EmulatorState.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Readers for the JSON bodies the admin API and the writing page send. Each
// refuses anything it does not understand, with a message saying why, so a
// typing slip in a test shows up as a 400 rather than as a silently ignored key.
namespace RequestBodies {

// {"words", "netWords", "minutes"}: any whole numbers, each optional.
std::optional<Figures> counts(const QByteArray &body, QString *error);

// {"status", "retryAfter", "location", "body", "cutBody", "delayMs", "times", "drop"}.
std::optional<Fault> fault(const QByteArray &body, QString *error);

// What the writing page adds: like counts, but never negative words or minutes.
std::optional<Figures> progress(const QByteArray &body, QString *error);

} // namespace RequestBodies
