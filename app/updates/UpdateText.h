#pragma once

#include <QString>

#include <optional>

// The update service's texts, from plain values. Every failure is one
// sentence that says why; those after a download say that nothing changed.
namespace UpdateText {

// "Inkfence couldn't reach the update feed (Connection refused)."
QString feedUnreachable(const QString &reason);
// "The update feed answered with HTTP status 404."
QString feedStatus(int code);
QString feedRedirected();
QString feedTooLarge();
// "The update feed couldn't be read (line 3: the item has no version)."
QString feedUnreadable(const QString &what);
// The feed's own signature is missing or does not hold.
QString feedNotSigned();
// The archive is of another version than the feed offered it as.
QString wrongVersion(const QString &found, const QString &offered);

QString downloadUnreachable(const QString &reason);
QString downloadStatus(int code);
QString downloadRedirected();
// "The download stopped after 1000 of 2000 bytes, so nothing was installed."
QString cutShort(qint64 received, qint64 expected);
// "The download was 2100 bytes instead of the 2000 the feed announced, …"
QString wrongLength(qint64 received, qint64 expected);
// "The download was longer than the 2000 bytes the feed announced, …"
QString tooLong(qint64 expected);
QString badSignature();
QString unpackFailed(const QString &problem);
QString replaceFailed(const QString &problem);
QString cannotUpdateHere();
QString keptRunning();
QString packageNotKept(const QString &problem);
QString packageNotInstalled(const QString &problem);
QString packageInstalledForNextStart();

// Window titles and the texts under them.
QString checkingTitle();
QString foundTitle();
// "Inkfence 0.2.0 is available. You have 0.1.0."
QString foundDetail(const QString &newVersion, const QString &runningVersion);
QString downloadingTitle();
// "1.2 MB of 4.5 MB"; only what arrived while the size is unknown.
QString progress(qint64 received, qint64 total);
QString installingTitle();
QString upToDateTitle();
// "Inkfence 0.1.0 is the newest version available."
QString upToDateText(const QString &runningVersion);
QString failedTitle();
QString installedTitle();
QString handedOverTitle();
QString handedOverText(const QString &version);

} // namespace UpdateText
