/*
 * Builds the JSON manifest through which a browser finds the native host, works out which per-user
 * folders should hold one, and brings those folders up to date. folders() and firefoxFolders()
 * pair each per-user folder with the system folders of the same browsers, and write() takes such a
 * list together with the family it was made for. The bytes from manifest() are also the yardstick:
 * a file on disk is current, or recognised as Inkfence's own, only when it equals them exactly. No
 * state is kept between calls except the files themselves.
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
    // The object keeps its keys sorted, so the same inputs give the same bytes. Change a value or
    // the layout here and writtenByInkfence() no longer recognises files written before the
    // change.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace {

constexpr qint64 maxManifest = 64 * 1024;

// A missing or unreadable file gives empty bytes, which parse to an empty object and so match no
// host and no manifest.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(maxManifest) : QByteArray();
}

QStringList under(const QString &root, const QStringList &folders)
{
    QStringList result;
    // Joining root "/" and "etc/x" gives "//etc/x"; cleaning makes it "/etc/x".
    for (const QString &folder : folders)
        result << QDir::cleanPath(root + u'/' + folder);
    return result;
}

// What Inkfence's own writer wrote, for whichever host program: safe to
// remove, as no one else's.
bool writtenByInkfence(const QByteArray &content, Family family)
{
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    // The path found in the file is fed back into manifest(), so a file naming an old host
    // location still matches, while one edited by hand differs in some byte and is kept.
    return object.value(u"name"_s).toString() == QLatin1StringView(BridgePaths::hostName)
        && object.value(u"path"_s).isString() && manifest(object.value(u"path"_s).toString(), family) == content;
}

bool servedBySystem(const QStringList &system, const QString &hostProgram, Family family)
{
    for (const QString &folder : system) {
        if (namesHost(read(folder + u'/' + fileName()), hostProgram, family))
            return true;
    }
    return false;
}

} // namespace

bool namesHost(const QByteArray &content, const QString &hostProgram, Family family)
{
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    const QString path = object.value(u"path"_s).toString();
    // Empty when the program does not exist. Without the isEmpty() test below, two missing
    // programs would both resolve to an empty path and pass as the same one.
    const QString host = QFileInfo(hostProgram).canonicalFilePath();
    // The browsers take only an absolute path on Linux.
    if (object.value(u"name"_s).toString() != QLatin1StringView(BridgePaths::hostName) || !QDir::isAbsolutePath(path)
        || host.isEmpty() || QFileInfo(path).canonicalFilePath() != host)
        return false;
    // A missing key or one that is not an array gives an empty array, and so a refusal.
    const QJsonArray allowed = family == Family::Firefox ? object.value(u"allowed_extensions"_s).toArray()
                                                         : object.value(u"allowed_origins"_s).toArray();
    const QString ours = family == Family::Firefox ? QString::fromLatin1(BridgePaths::firefoxId)
                                                   : BridgePaths::extensionOrigin();
    return allowed.contains(ours);
}

QList<Folder> folders(const QString &configHome, const std::function<bool(const QString &program)> &installed,
                      const QString &systemRoot)
{
    QList<Folder> result;
    // Channels may share a settings folder; each path is listed once, with the system folders of
    // the browser that came first.
    QStringList seen;
    for (const BridgeBrowser &browser : BridgeBrowsers::all()) {
        if (browser.family != Family::Chromium)
            continue;
        for (const BridgeBrowser::Channel &channel : browser.channels) {
            const QString settings = configHome + u'/' + channel.configFolder;
            const QString folder = settings + u"/NativeMessagingHosts"_s;
            if (!seen.contains(folder) && (QFileInfo(settings).isDir() || installed(channel.program))) {
                seen << folder;
                result << Folder{folder, under(systemRoot, browser.systemHosts)};
            }
        }
    }
    return result;
}

QList<Folder> firefoxFolders(const QString &home, const std::function<bool(const QString &program)> &installed,
                             const QString &systemRoot)
{
    const QString settings = home + u"/.mozilla"_s;
    // The loop runs on even when this is already true, because it also gathers the system folders;
    // installed() is then no longer asked.
    bool there = QFileInfo(settings).isDir();
    QStringList system;
    for (const BridgeBrowser &browser : BridgeBrowsers::all()) {
        if (browser.family != Family::Firefox)
            continue;
        system << under(systemRoot, browser.systemHosts);
        for (const BridgeBrowser::Channel &channel : browser.channels)
            there = there || installed(channel.program);
    }
    if (!there)
        return {};
    return {Folder{settings + u"/native-messaging-hosts"_s, system}};
}

Outcome write(const QList<Folder> &folders, const QString &hostProgram, Family family)
{
    const QByteArray content = manifest(hostProgram, family);
    Outcome outcome;
    for (const Folder &folder : folders) {
        const QString path = folder.path + u'/' + fileName();
        // The browsers take the user's manifest over the system's, so one
        // left from before would outlive the package.
        if (servedBySystem(folder.system, hostProgram, family)) {
            // Listed whether or not a user's file was there; if removing one fails, the path is in
            // both leftToSystem and failed.
            outcome.leftToSystem << path;
            if (writtenByInkfence(read(path), family)) {
                if (!QFile::remove(path))
                    outcome.failed << path;
                QDir().rmdir(folder.path); // only when that left it empty
            }
            continue;
        }
        // An identical file is not touched but still counts as written.
        if (read(path) == content) {
            outcome.written << path;
            continue;
        }
        QSaveFile file(path);
        // The folder must exist before open(), since QSaveFile puts its temporary file beside the
        // target. The first failing step stops the chain, and without a commit the earlier
        // manifest stays as it was.
        const bool ok = QDir().mkpath(folder.path) && file.open(QIODevice::WriteOnly)
            && file.write(content) == content.size() && file.commit();
        (ok ? outcome.written : outcome.failed) << path;
    }
    return outcome;
}

} // namespace NativeHostManifests
