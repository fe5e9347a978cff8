#include "platform/linux/workspace/BuildIdCache.h"

#include "platform/linux/workspace/BoundedRead.h"
#include "platform/linux/workspace/ElfBuildId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stat() says of the file behind `path`; nothing for no regular file.
std::optional<BuildIdCache::Key> keyOf(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return BuildIdCache::Key{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_ctim.tv_sec),
                             qint64(info.st_ctim.tv_nsec)};
}

// The build-id of the file behind `path`, if it is still the one `key`
// names: only the file stat() saw is read.
QByteArray readIfSame(const QByteArray &path, BuildIdCache::Key key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat opened {};
    QByteArray id;
    if (::fstat(fd, &opened) == 0 && quint64(opened.st_dev) == key.device && quint64(opened.st_ino) == key.inode)
        id = ElfBuildId::read(fd);
    ::close(fd);
    return id;
}

} // namespace

QByteArray BuildIdCache::of(const QByteArray &path)
{
    // The file may be on any file system, a stopped FUSE daemon's too:
    // both looks are bounded.
    const std::optional<Key> key =
        BoundedRead::run<std::optional<Key>>(path, [path] { return keyOf(path); }).value_or(std::nullopt);
    if (!key)
        return {};
    if (const auto it = m_ids.constFind(*key); it != m_ids.cend())
        return *it;
    const std::optional<QByteArray> id =
        BoundedRead::run<QByteArray>(path, [path, key = *key] { return readIfSame(path, key); });
    if (!id)
        return {}; // not known, so asked again next time
    if (m_ids.size() >= maxFiles)
        m_ids.clear();
    m_ids.insert(*key, *id);
    return *id;
}
