#pragma once

#include "Config.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Today's blocking rules as Inkfence itself last wrote them, kept apart from
// the configuration file, which the user can edit with any text editor. A
// change to that file that loosens today's block is held back until
// tomorrow; one that tightens it applies at once.
struct TodayBlock {
    QString day; // "yyyy-MM-dd"
    Config rules;

    QByteArray toFileBytes() const;
    // Nothing for bytes that are no record of a day's rules.
    static std::optional<TodayBlock> fromFileBytes(const QByteArray &bytes);

    struct Held {
        Config config;       // the file's configuration with today's rules kept
        bool loosened = false; // something was put back
    };
    // What of `file` may apply on `today`: everything, unless these rules
    // are today's; then every rule the file loosens is put back as it was:
    // apps or sites removed, a goal lowered or a lower one waiting for
    // today, Always on or today's block turned off, setup undone, today's
    // sprint dropped or changed, the warning time raised.
    Held hold(const Config &file, const QString &today) const;
};
