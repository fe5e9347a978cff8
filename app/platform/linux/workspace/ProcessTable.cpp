/*
 * Keeps a table of one user's processes, read from a proc root, and derives from it which apps
 * have started and which process leads an instance. poll() compares two sorted pid listings, hands
 * new pids to track(), lets look() read the young ones again, and passes what it touched to
 * newlyKnown(), which picks the launches; recheck() ends in the same step. m_pids must stay
 * ascending for the set and binary searches. As pids are reused, look() and refresh() compare
 * start times before trusting an entry. prime() belongs before the first poll(), or running apps
 * would be announced as launches.
 */
#include "platform/linux/workspace/ProcessTable.h"

#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/SessionPrograms.h"
#include "platform/linux/workspace/WatchedPrograms.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <iterator>

namespace {

// Bounds a walk up the tree should a parent link ever loop.
constexpr int maxDepth = 4096;

enum class Look { Alive, Gone, Reused };

} // namespace

// Members are initialised in declaration order, so m_rootPath must stay declared before m_loadavg,
// whose open() uses it. If that open fails, poll() reads through m_root instead.
ProcessTable::ProcessTable(const QString &procRoot, uint uid)
    : m_root(procRoot)
    , m_rootPath(QFile::encodeName(procRoot))
    , m_uid(uid)
    , m_loadavg(::open((m_rootPath + "/loadavg").constData(), O_RDONLY | O_CLOEXEC))
{
}

ProcessTable::~ProcessTable()
{
    if (m_loadavg >= 0)
        ::close(m_loadavg);
}

void ProcessTable::prime(const DesktopEntryIndex &index, qint64 nowMs)
{
    // Read before the listing, here and in poll(): a process that starts between the two reads
    // then makes the next tick list again, where the other order could miss it.
    m_lastPid = ProcFs::lastPid(m_root);
    m_pids = ProcFs::pids(m_root);
    m_entries.clear();
    m_young.clear();
    for (qint64 pid : m_pids) {
        // Already running: neither young nor to be announced.
        track(pid, index, nowMs - youngMs);
        // The mark keeps newlyKnown() from announcing this id later. A process without an id gets
        // no mark, so it can still be announced once one is found.
        const auto it = m_entries.find(pid);
        if (it != m_entries.end() && !it->process.id.isEmpty())
            it->process.reported.append(it->process.id);
    }
}

// Replaces any entry under this pid, with its reported ids and look count. When the stat can't be
// read nothing is inserted, so a pid may stand in m_pids without an entry.
void ProcessTable::track(qint64 pid, const DesktopEntryIndex &index, qint64 nowMs)
{
    const auto stat = ProcFs::stat(m_root, pid);
    if (!stat)
        return; // gone already
    Entry entry;
    entry.process.pid = pid;
    entry.process.ppid = stat->ppid;
    entry.process.startTime = stat->startTime;
    entry.process.firstSeenMs = nowMs;
    if (!stat->isKernelThread()) {
        // The owner of the folder is the user for almost every process; the
        // status text settles the rest (undumpable, set-user-id, others').
        const auto owner = ProcFs::ownerUid(m_root, pid);
        const auto uid = owner && *owner == m_uid ? owner : ProcFs::realUid(m_root, pid);
        entry.ours = uid && *uid == m_uid;
    }
    if (entry.ours) {
        entry.process.facts = AppIdentity::facts(m_root, pid, stat->comm);
        entry.mayExecLate = mayExecLate(pid, entry.process.facts.exe);
        entry.process.id = resolve(pid, entry.process.facts, index);
    }
    // Entries that are not ours are stored too, with no facts or id.
    m_entries.insert(pid, entry);
    // forget() leaves the pid in m_young, so a reused number tracked straight afterwards may still
    // be there; contains() prevents a second copy.
    if (entry.ours && nowMs - entry.process.firstSeenMs < youngMs && !m_young.contains(pid))
        m_young.append(pid);
}

// False means that the process ended or that its pid now belongs to another; the caller must then
// drop the entry.
bool ProcessTable::look(Entry &entry, const DesktopEntryIndex &index)
{
    const auto stat = ProcFs::stat(m_root, entry.process.pid);
    if (!stat || stat->startTime != entry.process.startTime)
        return false;
    entry.process.ppid = stat->ppid;
    const AppIdentity::Facts facts = AppIdentity::facts(m_root, entry.process.pid, stat->comm);
    if (facts == entry.process.facts)
        return true;
    if (facts.exe != entry.process.facts.exe)
        entry.mayExecLate = mayExecLate(entry.process.pid, facts.exe);
    // Stored even if no id is found below, so that the next look compares with the program running
    // now.
    entry.process.facts = facts;
    const QString id = resolve(entry.process.pid, facts, index);
    // A wrapper known as the app that execs a binary no entry names is
    // still that app.
    if (!id.isEmpty())
        entry.process.id = id;
    return true;
}

// Cheaper than look(): one stat read renews the parent and leaves facts and id alone. A process
// that isDead() counts as ended although its stat can still be read.
bool ProcessTable::refresh(Entry &entry)
{
    const auto stat = ProcFs::stat(m_root, entry.process.pid);
    if (!stat || stat->startTime != entry.process.startTime || stat->isDead())
        return false;
    entry.process.ppid = stat->ppid;
    return true;
}

void ProcessTable::forget(qint64 pid)
{
    m_entries.remove(pid);
    const auto it = std::lower_bound(m_pids.begin(), m_pids.end(), pid);
    if (it != m_pids.end() && *it == pid)
        m_pids.erase(it);
}

void ProcessTable::remember(qint64 pid)
{
    // A duplicate would do harm: with 5 twice in m_pids and once in the listing, set_difference()
    // reports 5 as gone and poll() drops a live entry.
    const auto it = std::lower_bound(m_pids.begin(), m_pids.end(), pid);
    if (it == m_pids.end() || *it != pid)
        m_pids.insert(it, pid);
}

QList<TrackedProcess> ProcessTable::poll(const DesktopEntryIndex &index, qint64 nowMs)
{
    QList<qint64> touched;
    m_listed = false;
    // Opened once: an idle tick is one read.
    const QByteArray lastPid = m_loadavg >= 0 ? ProcFs::lastPid(m_loadavg) : ProcFs::lastPid(m_root);
    // An empty answer can't prove that nothing started, so it forces a listing.
    if (lastPid.isEmpty() || lastPid != m_lastPid) {
        m_listed = true;
        m_lastPid = lastPid;
        std::vector<qint64> now = ProcFs::pids(m_root);
        std::vector<qint64> gone;
        std::vector<qint64> added;
        // With 10, 12, 15 known and 10, 15, 18 listed, gone is 12 and added is 18.
        std::set_difference(m_pids.begin(), m_pids.end(), now.begin(), now.end(), std::back_inserter(gone));
        std::set_difference(now.begin(), now.end(), m_pids.begin(), m_pids.end(), std::back_inserter(added));
        for (qint64 pid : gone)
            m_entries.remove(pid);
        m_pids = std::move(now);
        for (qint64 pid : added) {
            track(pid, index, nowMs);
            touched.append(pid);
        }
    }

    // Only the young are gone through: an idle tick costs nothing per process.
    QList<qint64> young;
    for (auto pid = m_young.begin(); pid != m_young.end();) {
        const auto it = m_entries.find(*pid);
        const qint64 age = it == m_entries.end() ? youngMs : nowMs - it->process.firstSeenMs;
        // The bound on looks also keeps the index into lookAgesMs valid below.
        if (age >= youngMs || it->looks >= int(std::size(lookAgesMs))) {
            pid = m_young.erase(pid);
            continue;
        }
        // At age 600 with no looks taken, 250 and 500 are both passed: looks becomes 2, one look
        // follows, and the next is due at 1000.
        if (age >= lookAgesMs[it->looks]) {
            // One look however late the tick: ages already passed count as taken.
            while (it->looks < int(std::size(lookAgesMs)) && age >= lookAgesMs[it->looks])
                ++it->looks;
            if (!touched.contains(*pid))
                young.append(*pid);
        }
        ++pid;
    }
    for (qint64 pid : std::as_const(young)) {
        Entry &entry = m_entries[pid];
        if (look(entry, index)) {
            touched.append(pid);
            continue;
        }
        // Ended, or its number went to a new process between two looks.
        forget(pid);
        // Without remember(), the next listing would track the pid again, lose its reported ids
        // and announce the same launch twice.
        if (ProcFs::stat(m_root, pid)) {
            remember(pid);
            track(pid, index, nowMs);
            touched.append(pid);
        }
    }

    return newlyKnown(touched);
}

QList<TrackedProcess> ProcessTable::newlyKnown(const QList<qint64> &touched)
{
    QList<TrackedProcess> launched;
    // Runs after all touched pids were read, because isLead() climbs through parents that may be
    // new in the same tick.
    for (qint64 pid : touched) {
        const auto it = m_entries.find(pid);
        if (it == m_entries.end() || !it->ours || it->process.id.isEmpty())
            continue;
        TrackedProcess &p = it->process;
        if (p.reported.contains(p.id) || !isLead(p))
            continue;
        p.reported.append(p.id);
        launched.append(p);
    }
    std::sort(launched.begin(), launched.end(), [](const TrackedProcess &a, const TrackedProcess &b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
    });
    return launched;
}

QString ProcessTable::resolve(qint64 pid, const AppIdentity::Facts &facts, const DesktopEntryIndex &index) const
{
    return AppIdentity::resolve(m_root, pid, facts, index, m_watched);
}

void ProcessTable::reresolve(const DesktopEntryIndex &index)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->ours)
            continue;
        // Works from the stored facts. Unlike in look(), an empty answer replaces the old id.
        it->process.id = resolve(it.key(), it->process.facts, index);
    }
}

// A shared launcher answers true whoever owns it; otherwise a root-owned file under /usr/ gives
// false and one in a home folder true.
bool ProcessTable::mayExecLate(qint64 pid, const QByteArray &exe) const
{
    if (exe.isEmpty())
        return false; // nothing to compare: an unreadable executable stays so
    const QString name = QFile::decodeName(exe.mid(exe.lastIndexOf('/') + 1));
    if (WatchedPrograms::isSharedLauncher(name))
        return true;
    return !SessionPrograms::isSystemFile(exe, ProcFs::exeOwner(m_root, pid));
}

QList<TrackedProcess> ProcessTable::recheck(const DesktopEntryIndex &index, bool everyone)
{
    // Collected first, since forget() must not remove from the hash while it is being iterated.
    QList<qint64> changed;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->ours && (everyone || it->mayExecLate)
            && !ProcFs::exeIs(m_rootPath, it.key(), it->process.facts.exe))
            changed.append(it.key());
    }
    QList<qint64> touched;
    for (qint64 pid : std::as_const(changed)) {
        if (look(m_entries[pid], index))
            touched.append(pid);
        else
            forget(pid); // a new process under the number is the next listing's
    }
    return newlyKnown(touched);
}

bool ProcessTable::isLead(const TrackedProcess &process) const
{
    return leadOf(process).pid == process.pid;
}

// Climbs past ancestors with other ids: if 100 has id A, its child 120 B and its grandchild 140 A,
// the lead of 140 is 100. Callers make sure the id isn't empty, as empty ids would match one
// another.
TrackedProcess ProcessTable::leadOf(const TrackedProcess &process) const
{
    TrackedProcess lead = process;
    qint64 at = process.ppid;
    for (int depth = 0; at > 0 && at != process.pid && depth < maxDepth; ++depth) {
        const auto it = m_entries.constFind(at);
        if (it == m_entries.cend() || !it->ours)
            break;
        if (it->process.id == process.id)
            lead = it->process;
        at = it->process.ppid;
    }
    return lead;
}

QList<TrackedProcess> ProcessTable::instances()
{
    QList<qint64> apps;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->ours && !it->process.id.isEmpty())
            apps.append(it.key());
    }
    for (qint64 pid : std::as_const(apps)) {
        if (!refresh(m_entries[pid]))
            forget(pid);
    }
    // Picked after all the refreshes, as a child tested before its ended parent was dropped would
    // still count that parent as its lead.
    QList<TrackedProcess> leads;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->ours && !it->process.id.isEmpty() && isLead(it->process))
            leads.append(it->process);
    }
    std::sort(leads.begin(), leads.end(), [](const TrackedProcess &a, const TrackedProcess &b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
    });
    return leads;
}

std::optional<TrackedProcess> ProcessTable::instanceOf(qint64 pid, const DesktopEntryIndex &index, qint64 nowMs)
{
    auto it = m_entries.find(pid);
    if (it != m_entries.end() && !refresh(*it)) {
        forget(pid);
        it = m_entries.end();
    }
    // A window of a program that was exec'd after the process was read.
    if (it != m_entries.end() && it->ours && !ProcFs::exeIs(m_rootPath, pid, it->process.facts.exe)
        && !look(*it, index)) {
        forget(pid);
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        // Seen before the next tick: track it now, as that tick would.
        if (!ProcFs::stat(m_root, pid))
            return std::nullopt;
        remember(pid);
        // Not announced here, but track() makes it young, so a later look in poll() can still
        // report the launch.
        track(pid, index, nowMs);
        it = m_entries.find(pid);
        if (it == m_entries.end())
            return std::nullopt;
    }
    if (!it->ours)
        return std::nullopt;
    const TrackedProcess *known = &it->process;
    // Finds the nearest ancestor with an id: a helper without one under app process 200 continues
    // from 200, and leadOf() climbs on from there.
    for (int depth = 0; known->id.isEmpty() && depth < maxDepth; ++depth) {
        const auto parent = m_entries.constFind(known->ppid);
        if (parent == m_entries.cend() || !parent->ours || parent->process.pid == known->pid)
            break;
        known = &parent->process;
    }
    if (known->id.isEmpty())
        return it->process;
    return leadOf(*known);
}
