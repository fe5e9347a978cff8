/*
 * Changes the file on disk first and tells the kept copy second; a removal is passed on as
 * nullopt, even when there was no file to delete.
 */
#include "config/StateFiles.h"

#include "platform/KeptState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace StateFiles {

bool write(const QString &path, const QByteArray &content, KeptState *kept)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // A short write counts as a failure too: without the commit, the old file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    if (kept)
        kept->kept(path, content);
    return true;
}

void remove(const QString &path, KeptState *kept)
{
    QFile::remove(path);
    if (kept)
        kept->kept(path, std::nullopt);
}

} // namespace StateFiles
