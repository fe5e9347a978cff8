#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// A fake /proc in a folder of the test's: each process a folder of the
// files the workspace reads, written as the kernel writes them. A file left
// out reads as one that vanished or may not be read.
class ProcFixture {
public:
    struct Process {
        qint64 pid = 0;
        qint64 ppid = 1;
        uint uid = 1000;
        QByteArray comm;
        QByteArray exe; // link target; empty: no link (unreadable)
        QByteArrayList argv;
        QByteArray cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
        QByteArrayList environment;
        std::optional<QByteArray> flatpakInfo;
        // What stands at .flatpak-info when flatpakInfo is set: the file, or
        // a pipe or a folder a sandbox of the user's could put there.
        enum class Node { File, Pipe, Folder } flatpakInfoNode = Node::File;
        quint64 startTime = 1000;
        char state = 'S';
        bool kernelThread = false;
        bool statOnly = false; // every file but stat gone
    };

    explicit ProcFixture(const QString &root);

    bool add(const Process &process) const;
    bool remove(qint64 pid) const;
    // The last process number handed out, as /proc/loadavg tells it.
    bool setLastPid(qint64 pid) const;
    // Writes a file of the process as it is, bytes and all.
    bool write(qint64 pid, const QString &name, const QByteArray &bytes) const;

    const QString &root() const { return m_root; }

private:
    QString m_root;
};

// Writes a desktop entry under <dataDir>/applications/<relativePath>.
bool writeDesktopEntry(const QString &dataDir, const QString &relativePath, const QByteArray &content);
