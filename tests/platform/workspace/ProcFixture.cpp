/*
 * Builds a made-up /proc tree under a folder of the test's choosing, so code that reads processes
 * can be shown ones that do not exist. add() turns one Process description into the files of a pid
 * folder, remove() deletes that folder, and setLastPid() writes the tree's loadavg. All text files
 * go through one helper that creates missing folders, and failures come back as false.
 */
#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

ProcFixture::ProcFixture(const QString &root)
    : m_root(root)
{
    QDir().mkpath(root);
}

bool ProcFixture::write(qint64 pid, const QString &name, const QByteArray &bytes) const
{
    return writeFile(m_root + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/') + name, bytes);
}

bool ProcFixture::add(const Process &p) const
{
    const QString dir = m_root + QLatin1Char('/') + QString::number(p.pid);
    // Adding a pid again starts from nothing. Leftovers would also get in the way, as neither
    // QFile::link() nor mkfifo() replaces an existing file.
    QDir(dir).removeRecursively();
    // The fields after the name: state ppid pgrp session tty tpgid flags
    // minflt cminflt majflt cmajflt utime stime cutime cstime priority nice
    // threads itrealvalue starttime vsize rss.
    const quint32 flags = p.kernelThread ? 0x00200040u : 0x00400000u;
    // Pid 42 named sh, sleeping, with parent 1 begins "42 (sh) S 1 42 42 0 -1": the process leads
    // its own group and session. The start time must stay the 22nd field, where readers look for
    // it.
    const QByteArray stat = QByteArray::number(p.pid) + " (" + p.comm + ") " + p.state + ' '
                            + QByteArray::number(p.ppid) + ' ' + QByteArray::number(p.pid) + ' '
                            + QByteArray::number(p.pid) + " 0 -1 " + QByteArray::number(flags)
                            + " 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(p.startTime) + " 1024 12\n";
    if (!write(p.pid, QStringLiteral("stat"), stat))
        return false;
    if (p.statOnly)
        return true;
    const QByteArray uid = QByteArray::number(p.uid);
    // The state here is fixed; p.state goes into stat only. The one uid fills all four columns:
    // real, effective, saved and filesystem.
    const QByteArray status = "Name:\t" + p.comm + "\nState:\tS (sleeping)\nPPid:\t" + QByteArray::number(p.ppid)
                              + "\nUid:\t" + uid + '\t' + uid + '\t' + uid + '\t' + uid + "\nGid:\t100\t100\t100\t100\n";
    QByteArray cmdline;
    // Each argument ends in a NUL, the last one too: "a" and "b" give four bytes. No arguments
    // give an empty file, not a missing one.
    for (const QByteArray &arg : p.argv)
        cmdline += arg + '\0';
    QByteArray environ;
    for (const QByteArray &var : p.environment)
        environ += var + '\0';
    if (!write(p.pid, QStringLiteral("status"), status) || !write(p.pid, QStringLiteral("comm"), p.comm + '\n')
        || !write(p.pid, QStringLiteral("cmdline"), cmdline) || !write(p.pid, QStringLiteral("cgroup"), p.cgroup)
        || !write(p.pid, QStringLiteral("environ"), environ))
        return false;
    // The link's target need not exist; an empty exe leaves the link out.
    if (!p.exe.isEmpty() && !QFile::link(QFile::decodeName(p.exe), dir + QStringLiteral("/exe")))
        return false;
    if (!p.flatpakInfo)
        return true;
    const QString info = dir + QStringLiteral("/root/.flatpak-info");
    switch (p.flatpakInfoNode) {
    case Process::Node::File:
        return write(p.pid, QStringLiteral("root/.flatpak-info"), *p.flatpakInfo);
    case Process::Node::Pipe:
        // Opening a pipe for reading normally blocks until a writer comes, so this shows whether a
        // reader can be made to hang.
        return QDir().mkpath(dir + QStringLiteral("/root")) && ::mkfifo(QFile::encodeName(info).constData(), 0600) == 0;
    case Process::Node::Folder:
        return QDir().mkpath(info);
    }
    return false;
}

bool ProcFixture::remove(qint64 pid) const
{
    return QDir(m_root + QLatin1Char('/') + QString::number(pid)).removeRecursively();
}

bool ProcFixture::setLastPid(qint64 pid) const
{
    // The last field of loadavg is the pid handed out most recently.
    return writeFile(m_root + QStringLiteral("/loadavg"), "0.10 0.20 0.30 1/100 " + QByteArray::number(pid) + '\n');
}

bool writeDesktopEntry(const QString &dataDir, const QString &relativePath, const QByteArray &content)
{
    return writeFile(dataDir + QStringLiteral("/applications/") + relativePath, content);
}
