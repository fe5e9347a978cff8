/*
 * Builds the sentences and titles for the stages of an update, from the feed check through
 * download, unpacking and install to the closing message. The functions keep no state and can be
 * called in any order. Callers' values replace %1 and %2 in fixed English text; a reason goes
 * inside brackets before the sentence's own full stop, so it reads best as a fragment without one.
 */
#include "updates/UpdateText.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace UpdateText {

QString feedUnreachable(const QString &reason)
{
    return u"Inkfence couldn't reach the update feed (%1)."_s.arg(reason);
}

QString feedStatus(int code)
{
    return u"The update feed answered with HTTP status %1."_s.arg(code);
}

QString feedRedirected()
{
    return u"The update feed sent Inkfence to another site, which it doesn't follow."_s;
}

QString feedTooLarge()
{
    return u"The update feed is far larger than a feed can be, so Inkfence didn't read it."_s;
}

QString feedUnreadable(const QString &what)
{
    return u"The update feed couldn't be read (%1)."_s.arg(what);
}

QString downloadUnreachable(const QString &reason)
{
    return u"The update couldn't be downloaded (%1), so nothing was installed."_s.arg(reason);
}

QString downloadStatus(int code)
{
    return u"The update's server answered with HTTP status %1, so nothing was installed."_s.arg(code);
}

QString downloadRedirected()
{
    return u"The update's server sent Inkfence to another site, which it doesn't follow, so nothing was installed."_s;
}

// Chained arg() calls each fill the lowest number left: cutShort(1000, 2000) puts 1000 at %1, then
// 2000 at %2. That works because a formatted number never brings in a percent sign of its own.
QString cutShort(qint64 received, qint64 expected)
{
    return u"The download stopped after %1 of %2 bytes, so nothing was installed."_s.arg(received).arg(expected);
}

QString wrongLength(qint64 received, qint64 expected)
{
    return u"The download was %1 bytes instead of the %2 the feed announced, so nothing was installed."_s.arg(received)
        .arg(expected);
}

// Takes no received count, since a transfer stopped at its limit has no final size to name;
// Download::TooLarge carries none either.
QString tooLong(qint64 expected)
{
    return u"The download was longer than the %1 bytes the feed announced, so nothing was installed."_s.arg(expected);
}

QString feedNotSigned()
{
    return u"The update feed isn't signed with Inkfence's signing key, so no update was offered."_s;
}

// Both strings go in through one arg() call, so a %2 inside found stays text instead of being
// filled with offered. The archive's version comes first: 0.1.9 found and 0.2.0 offered reads
// "holds version 0.1.9, not the 0.2.0".
QString wrongVersion(const QString &found, const QString &offered)
{
    return u"The update holds version %1, not the %2 it was offered as, so nothing was installed."_s.arg(found,
                                                                                                       offered);
}

QString badSignature()
{
    return u"The update's signature doesn't match Inkfence's signing key, so nothing was installed."_s;
}

// The problems FolderStaging words itself fit the brackets, as in "couldn't be unpacked (it holds
// no bin/inkfence)".
QString unpackFailed(const QString &problem)
{
    return u"The update couldn't be unpacked (%1), so nothing was installed."_s.arg(problem);
}

QString replaceFailed(const QString &problem)
{
    return u"Inkfence couldn't put the update in its folder's place (%1), so nothing was installed."_s.arg(problem);
}

QString cannotUpdateHere()
{
    return u"This copy of Inkfence can't update itself: it isn't in a folder of its own that you may change, and no "
           u"package manager installed it."_s;
}

QString keptRunning()
{
    return u"Inkfence kept running, so the update was not installed."_s;
}

QString packageNotKept(const QString &problem)
{
    return u"The update couldn't be kept for the package installer (%1), so nothing was installed."_s.arg(problem);
}

// Reports the installer's failure alone and, unlike packageNotKept(), doesn't say that nothing was
// installed.
QString packageNotInstalled(const QString &problem)
{
    return u"The system's package installer didn't install the update (%1)."_s.arg(problem);
}

QString packageInstalledForNextStart()
{
    return u"The update is installed, and Inkfence runs it from its next start."_s;
}

QString checkingTitle()
{
    return u"Checking for updates\u2026"_s;
}

QString foundTitle()
{
    return u"A new version of Inkfence is available"_s;
}

// Both parameters are plain strings, so swapped arguments would compile and tell the user the
// reverse.
QString foundDetail(const QString &newVersion, const QString &runningVersion)
{
    return u"Inkfence %1 is available. You have %2."_s.arg(newVersion, runningVersion);
}

QString downloadingTitle()
{
    return u"Downloading the update\u2026"_s;
}

// The C locale keeps the decimal point the same whatever the system's language. Units step by 1000
// with one decimal: 1200000 of 4500000 gives "1.2 MB of 4.5 MB", while a total of 0 or -1 leaves
// "1.2 MB".
QString progress(qint64 received, qint64 total)
{
    const QLocale c = QLocale::c();
    const QString got = c.formattedDataSize(received, 1, QLocale::DataSizeSIFormat);
    if (total <= 0)
        return got;
    return u"%1 of %2"_s.arg(got, c.formattedDataSize(total, 1, QLocale::DataSizeSIFormat));
}

QString installingTitle()
{
    return u"Installing the update\u2026"_s;
}

QString upToDateTitle()
{
    return u"You're up to date"_s;
}

QString upToDateText(const QString &runningVersion)
{
    return u"Inkfence %1 is the newest version available."_s.arg(runningVersion);
}

QString failedTitle()
{
    return u"The update didn't go through"_s;
}

QString installedTitle()
{
    return u"The update is installed"_s;
}

QString handedOverTitle()
{
    return u"Finish in your software installer"_s;
}

// Worded as an instruction because the user still has to install the package;
// packageInstalledForNextStart() is the text for one already installed.
QString handedOverText(const QString &version)
{
    return u"Install Inkfence %1 in the software installer that opened; Inkfence runs it from its next start."_s.arg(
        version);
}

} // namespace UpdateText
