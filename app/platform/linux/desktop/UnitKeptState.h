#pragma once

#include "platform/KeptState.h"
#include "platform/linux/desktop/UnitEnvironment.h"

#include <QByteArray>
#include <QMap>

#include <memory>
#include <vector>

// Keeps the state folder's files in the file descriptor store of the user
// manager that runs Inkfence as its unit: a sealed memory file, which the
// manager holds across every restart of the unit (a kill, a crash, a hang)
// and hands to the next process, and which no one can change once sealed,
// this process included, not even through /proc. Each change is a new
// memory file under the other of two names, stored before the one before
// it goes, so that a kill between the two leaves one of them. Stopping the
// unit (a granted quit, a logout) empties the store.
class UnitKeptState final : public KeptState {
public:
    // Where the user manager started this process as our unit, with what
    // it handed over (LISTEN_FDS) taken, and taken out of the environment
    // so that no program Inkfence starts inherits it; null elsewhere.
    static std::unique_ptr<UnitKeptState> fromManager();

    // `handedOver`: the memory files the manager gave this process; they
    // are read and closed.
    UnitKeptState(QByteArray notifySocket, const std::vector<int> &handedOver);

    // Every file as Inkfence last wrote it, where it now differs or was
    // made again, and gone where Inkfence last removed it.
    void restore() const;

    void kept(const QString &path, const std::optional<QByteArray> &content) override;

    // What a memory file holds, and what is read from one (nothing for
    // another program's or a damaged one).
    struct Snapshot {
        quint64 generation = 0;
        QMap<QString, std::optional<QByteArray>> files;
        // The unit's first run's; see UnitEnvironment.
        UnitEnvironment::Variables environment;
    };
    // The newest snapshot the manager handed this process, read without
    // taking it.
    static std::optional<Snapshot> handedOver();
    const Snapshot &snapshot() const { return m_snapshot; }
    static QByteArray encode(const Snapshot &snapshot);
    static std::optional<Snapshot> decode(const QByteArray &bytes);
    // A sealed memory file holding `bytes`, or -1.
    static int sealedMemoryFile(const QByteArray &bytes);
    // What a sealed memory file holds; nothing for one that can still be
    // written.
    static std::optional<QByteArray> readSealed(int fd);

private:
    QByteArray m_socket;
    Snapshot m_snapshot;
};
