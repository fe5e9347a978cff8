#pragma once

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>

// Build-ids of files, each read once: a file is known by its device, inode
// and change time, which a rewrite or a rename in place changes. Processes
// start the same few programs over and over, so after the first read of a
// program a look costs one stat().
class BuildIdCache {
public:
    // The build-id of the file at `path` (links followed; /proc/PID/exe
    // reaches the program even where the process's own root differs); empty
    // for a file that is no ELF, has none, or cannot be read.
    QByteArray of(const QByteArray &path);

    // Beyond this many files the cache starts again.
    static constexpr qsizetype maxFiles = 4096;

    struct Key {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.device, key.inode, key.changedSeconds, key.changedNanoseconds);
        }
    };

private:
    QHash<Key, QByteArray> m_ids;
};
