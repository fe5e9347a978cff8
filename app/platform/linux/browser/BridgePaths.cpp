/*
 * Builds the extension's origin and the browser socket's path, and finds the host program and the
 * extension's folder from the app's own directory. locate tries the build tree before the install
 * and takes both parts from the same layout.
 */
#include "platform/linux/browser/BridgePaths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace BridgePaths {

QString extensionOrigin()
{
    return u"chrome-extension://"_s + QLatin1StringView(extensionId) + u'/';
}

QString socketPath(const QString &folder)
{
    return folder + u"/browser.sock"_s;
}

std::optional<Parts> locate(const QString &appDir)
{
    // The relative places come from CMake, which lays out both the build
    // tree and the install.
    const QDir app(appDir);
    const QString program = QStringLiteral(INKFENCE_HOST_PROGRAM);
    const struct {
        const char *host;
        const char *extension;
    } layouts[] = {
        {INKFENCE_BUILD_HOST_DIR, INKFENCE_BUILD_EXTENSION_DIR},
        {INKFENCE_INSTALL_HOST_DIR, INKFENCE_INSTALL_EXTENSION_DIR},
    };
    for (const auto &layout : layouts) {
        const QString host = QDir::cleanPath(app.filePath(QString::fromUtf8(layout.host) + u'/' + program));
        const QString extension = QDir::cleanPath(app.filePath(QString::fromUtf8(layout.extension)));
        // Both must be there, or the next layout is tried: a host without its extension's manifest
        // doesn't count. When neither layout is complete, the caller gets nothing.
        if (QFileInfo(host).isExecutable() && QFileInfo::exists(extension + u"/manifest.json"_s))
            return Parts{host, extension};
    }
    return std::nullopt;
}

} // namespace BridgePaths
