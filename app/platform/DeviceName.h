#pragma once

#include <QString>

// The computer's name as the user set it: PRETTY_HOSTNAME from machine-info,
// else the host name; "Mac" only when both are empty.
QString deviceName(const QString &machineInfoPath = QStringLiteral("/etc/machine-info"),
                   const QString &hostName = QString());
