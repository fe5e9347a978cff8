/*
 * Appends the app's own subfolder to Qt's runtime location, without creating or checking it.
 */
#include "platform/linux/RuntimeFolder.h"

#include <QStandardPaths>

QString appRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/app/com.quillstreak.inkfence");
}
