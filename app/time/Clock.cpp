#include "time/Clock.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <utility>

namespace {

const QString zoneFolder = QStringLiteral("/usr/share/zoneinfo/");
constexpr qint64 zoneFileMaxBytes = 1 << 16; // zone files are a few kilobytes

// TZ overrides the zone file for this process, in the C library and in Qt;
// Qt takes ":/etc/localtime" to mean the zone file itself.
bool zoneFixedByEnvironment()
{
    const QByteArray tz = qgetenv("TZ");
    return !tz.isEmpty() && tz != ":/etc/localtime";
}

// A link into a zone folder names its zone: …/zoneinfo/Europe/Berlin.
QTimeZone linkedZone(const QString &target)
{
    const QString marker = QStringLiteral("/zoneinfo/");
    const qsizetype at = target.indexOf(marker);
    return at < 0 ? QTimeZone() : QTimeZone(target.mid(at + marker.size()).toUtf8());
}

// A copy names nothing: the zone is the one whose file holds the same bytes.
// Other names for a zone (UTC, Zulu, Arctic/Longyearbyen…) are links to its
// file and skipped; where they are copies instead, the first in order is
// taken, so the answer never depends on the order the folder lists them in.
QTimeZone copiedZone(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QStringList matches;
    QDirIterator it(zoneFolder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString id = path.mid(zoneFolder.size());
        // Duplicates of the whole tree: the same zones under longer names.
        if (id.startsWith(QStringLiteral("posix/")) || id.startsWith(QStringLiteral("right/")))
            continue;
        if (it.fileInfo().size() != bytes.size())
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            matches.append(id);
    }
    matches.sort();
    for (const QString &id : std::as_const(matches)) {
        QTimeZone zone(id.toUtf8());
        if (zone.isValid())
            return zone;
    }
    return {};
}

} // namespace

SystemClock::SystemClock(QString zoneFile)
    : m_zoneFile(std::move(zoneFile))
{
}

QTimeZone SystemClock::timeZone() const
{
    if (zoneFixedByEnvironment())
        return QTimeZone::systemTimeZone();

    QFile file(m_zoneFile);
    const QString target = file.symLinkTarget();
    QByteArray seen = target.toUtf8() + '\0';
    if (file.open(QIODevice::ReadOnly))
        seen += file.read(zoneFileMaxBytes);

    const QMutexLocker lock(&m_mutex);
    if (seen != m_seenFile) {
        QTimeZone zone = linkedZone(target);
        if (!zone.isValid())
            zone = copiedZone(seen.mid(seen.indexOf('\0') + 1));
        m_seenZone = zone;
        m_seenFile = std::move(seen);
    }
    return m_seenZone.isValid() ? m_seenZone : QTimeZone::systemTimeZone();
}
