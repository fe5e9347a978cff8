/*
 * Works out which folders should hold a native messaging manifest, builds its JSON for a browser
 * family and writes it there. The two folder functions look at the disk and ask the caller's
 * callback about installed programs. Either list can be handed to write with the matching family,
 * which sorts the resulting paths into written and failed.
 */
#include "platform/linux/browser/NativeHostManifests.h"

#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BridgeBrowsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace NativeHostManifests {

QString fileName()
{
    return QLatin1StringView(BridgePaths::hostName) + u".json"_s;
}

QByteArray manifest(const QString &hostProgram, Family family)
{
    QJsonObject object{
        {u"name"_s, QLatin1StringView(BridgePaths::hostName)},
        {u"description"_s, u"Inkfence: closes blocked sites in this browser"_s},
        {u"path"_s, hostProgram},
        {u"type"_s, u"stdio"_s},
    };
    // Each family refuses a manifest holding the other's key.
    if (family == Family::Firefox)
        object.insert(u"allowed_extensions"_s, QJsonArray{QLatin1StringView(BridgePaths::firefoxId)});
    else
        object.insert(u"allowed_origins"_s, QJsonArray{BridgePaths::extensionOrigin()});
    // QJsonObject keeps its keys sorted, so equal input gives equal bytes; write relies on that
    // when it compares with the file on disk.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QStringList folders(const QString &configHome, const std::function<bool(const QString &program)> &installed)
{
    QStringList result;
    for (const BridgeBrowser &browser : BridgeBrowsers::all()) {
        if (browser.family != Family::Chromium)
            continue;
        for (const BridgeBrowser::Channel &channel : browser.channels) {
            const QString settings = configHome + u'/' + channel.configFolder;
            const QString folder = settings + u"/NativeMessagingHosts"_s;
            // Channels that share a settings folder yield it once. The callback is asked only when
            // the settings folder is missing.
            if (!result.contains(folder) && (QFileInfo(settings).isDir() || installed(channel.program)))
                result << folder;
        }
    }
    return result;
}

QStringList firefoxFolders(const QString &home, const std::function<bool(const QString &program)> &installed)
{
    const QString settings = home + u"/.mozilla"_s;
    bool there = QFileInfo(settings).isDir();
    for (const BridgeBrowser &browser : BridgeBrowsers::all()) {
        // Once this is true the callback is not asked again, and not at all when the settings
        // folder exists.
        for (const BridgeBrowser::Channel &channel : browser.channels)
            there = there || (browser.family == Family::Firefox && installed(channel.program));
    }
    return there ? QStringList{settings + u"/native-messaging-hosts"_s} : QStringList();
}

Outcome write(const QStringList &folders, const QString &hostProgram, Family family)
{
    const QByteArray content = manifest(hostProgram, family);
    Outcome outcome;
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + fileName();
        QFile existing(path);
        // A file that is missing or cannot be read falls through to a fresh write.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) {
            outcome.written << path;
            continue;
        }
        QSaveFile file(path);
        // Creating the path also makes the settings folder of a browser that is installed but has
        // none yet. A failure at any step leaves an older manifest in place, and the loop goes on
        // to the other folders.
        const bool ok = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
            && file.write(content) == content.size() && file.commit();
        (ok ? outcome.written : outcome.failed) << path;
    }
    return outcome;
}

} // namespace NativeHostManifests
