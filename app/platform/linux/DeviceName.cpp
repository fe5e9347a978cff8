/*
 * Takes the first PRETTY_HOSTNAME value that is not empty after unquoting, else the host name,
 * else a fixed word. A file that can't be opened simply leads to the next choice.
 */
#include "platform/DeviceName.h"

#include <QFile>
#include <QSysInfo>

namespace {

// machine-info is a shell-style assignment file; values may be quoted and
// use backslash escapes.
QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        out += value.at(i);
    }
    return out.trimmed();
}

} // namespace

QString deviceName(const QString &machineInfoPath, const QString &hostName)
{
    QFile file(machineInfoPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("PRETTY_HOSTNAME=")) {
                const QString pretty = unquote(QString::fromUtf8(line.mid(16)));
                if (!pretty.isEmpty())
                    return pretty;
            }
        }
    }
    // Only a null hostName asks the system; an empty but non-null one goes straight to the fixed
    // word.
    const QString host = (hostName.isNull() ? QSysInfo::machineHostName() : hostName).trimmed();
    return host.isEmpty() ? QStringLiteral("Mac") : host;
}
