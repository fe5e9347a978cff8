#include "platform/linux/workspace/BuildIdCache.h"

#include "platform/linux/workspace/ElfBuildId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray BuildIdCache::of(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const Key key{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_ctim.tv_sec),
                  qint64(info.st_ctim.tv_nsec)};
    if (const auto it = m_ids.constFind(key); it != m_ids.cend())
        return *it;
    // Nothing waits to be opened, and only the file stat() saw is read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat opened {};
    QByteArray id;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino)
        id = ElfBuildId::read(fd);
    ::close(fd);
    if (m_ids.size() >= maxFiles)
        m_ids.clear();
    m_ids.insert(key, id);
    return id;
}
