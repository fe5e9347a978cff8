#include "platform/linux/workspace/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringView>

namespace DesktopEntryFile {

namespace {

// The string escapes of a value; other backslashes stay for Exec's own
// quoting rules to read.
QString unescapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[i + 1];
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default:
            out.append(c);
            out.append(next);
        }
        ++i;
    }
    return out;
}

bool isTrue(const QString &value)
{
    // "1" is what entries written to the old version of the format say.
    return value == QLatin1String("true") || value == QLatin1String("1");
}

} // namespace

std::optional<DesktopEntry> parse(const QByteArray &bytes)
{
    if (bytes.size() > maxBytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;

    QHash<QString, QString> keys;
    bool inMain = false;
    bool sawMain = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (sawMain && inMain) {
                inMain = false;
                continue;
            }
            inMain = line == QLatin1String("[Desktop Entry]") && !sawMain;
            sawMain = sawMain || inMain;
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // The first of a repeated key counts, as in GLib's reader.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed().toString());
    }
    if (!sawMain)
        return std::nullopt;

    auto value = [&](const char *key) { return unescapeValue(keys.value(QLatin1String(key))); };
    DesktopEntry entry;
    entry.hidden = isTrue(keys.value(QStringLiteral("Hidden")));
    if (entry.hidden)
        return entry;
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    entry.name = value("Name");
    if (entry.name.isEmpty())
        return std::nullopt;
    entry.icon = value("Icon");
    entry.exec = value("Exec");
    entry.tryExec = value("TryExec");
    entry.path = value("Path");
    entry.startupWMClass = value("StartupWMClass");
    entry.noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay")));
    return entry;
}

std::optional<DesktopEntry> read(const QString &path)
{
    // A pipe or a device named .desktop would block the read or never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells an entry at the limit from a larger one,
    // whatever the file system says its size is.
    const QByteArray bytes = file.read(maxBytes + 1);
    return parse(bytes);
}

} // namespace DesktopEntryFile
