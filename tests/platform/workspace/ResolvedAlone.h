#pragma once

#include "ProcFixture.h"
#include "platform/linux/workspace/AppIdentity.h"
#include "platform/linux/workspace/ProcFs.h"

#include <QTemporaryDir>

#include <optional>

// The app AppIdentity finds for one process alone in a /proc of its own;
// nothing when the fixture could not be written.
inline std::optional<QString> resolvedAlone(const ProcFixture::Process &proc, const DesktopEntryIndex &index,
                                            const WatchedPrograms *watched = nullptr)
{
    QTemporaryDir dir;
    ProcFixture fixture(dir.path());
    if (!fixture.add(proc))
        return std::nullopt;
    const auto stat = ProcFs::stat(fixture.root(), proc.pid);
    if (!stat)
        return std::nullopt;
    const auto facts = AppIdentity::facts(fixture.root(), proc.pid, stat->comm);
    return AppIdentity::resolve(fixture.root(), proc.pid, facts, index, watched);
}
