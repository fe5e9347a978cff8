#pragma once

#include <QByteArray>
#include <QString>

class KeptState;

// The files of Inkfence's state folder, written whole (a reader never sees
// half of one) and handed to the kept copy, where there is one.
namespace StateFiles {

// False when the file could not be written; the kept copy is then left as
// it was.
bool write(const QString &path, const QByteArray &content, KeptState *kept);
void remove(const QString &path, KeptState *kept);

} // namespace StateFiles
