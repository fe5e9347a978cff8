#pragma once

#include "platform/StatusPublisher.h"

#include <QString>
#include <QVariantMap>

// `inkfence --status [--json] [--watch]`: the running Inkfence's status,
// read from the session bus (never starting Inkfence), as one line of text
// or, with --json, one object in the form waybar's custom modules read
// ("text", "tooltip", "class", "percentage"); with --watch, one line at
// the start and one at every change, through restarts of Inkfence.
namespace StatusCommand {

// Exit status: 0; 2 for arguments it does not know; 3 when Inkfence isn't
// running (without --watch).
int run(int argc, char *argv[]);

StatusReport fromProperties(const QVariantMap &properties);
// The line printed for a report.
QString line(const StatusReport &report, bool json);
// The line printed while Inkfence isn't running (--watch).
QString notRunningLine(bool json);

} // namespace StatusCommand
