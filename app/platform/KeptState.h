#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A copy of the files Inkfence keeps for the day (today's rules, the counts
// it last knew, who was asked to add the extension), held where a kill of
// Inkfence and the user's file manager don't reach: the Inkfence that comes
// back finds each file as it last wrote it, whatever was done to the file
// in between.
class KeptState {
public:
    virtual ~KeptState() = default;
    // The file at `path` now holds `content`; none when it was removed.
    virtual void kept(const QString &path, const std::optional<QByteArray> &content) = 0;
};
