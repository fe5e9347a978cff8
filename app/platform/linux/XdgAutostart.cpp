/*
 * Turns start at login on by writing a desktop entry and off by deleting it. The file on disk is
 * the only record, so isEnabled reads it afresh on each call. setEnabled takes the text from
 * entry, which runs the program's path through execValue and escapeValue; isEnabled goes the other
 * way and picks two keys out through keyOfMainGroup.
 */
#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Entries are a few hundred bytes; a far larger file is not ours to read.
constexpr qint64 maxBytes = 64 * 1024;

// The characters that make an Exec argument need quotes, and those that
// need a backslash inside them (freedesktop's desktop entry lists).
constexpr QStringView reserved = u" \t\n\"'\\><~|&;$*?#()`";
constexpr QStringView escapedInQuotes = u"\"`$\\";

// A string value's escapes: what would end the line or start an escape.
QString escapeValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The value of `key` in the [Desktop Entry] group, as written.
QString keyOfMainGroup(const QByteArray &bytes, QStringView key)
{
    // Keys before the first group header or under another group don't count. The first match wins,
    // and a missing key gives an empty string, just like an empty value.
    bool inMain = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMain || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && QStringView(line).first(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

XdgAutostart::XdgAutostart(QString configHome, QString program)
    : m_configHome(std::move(configHome))
    , m_program(std::move(program))
{
}

QString XdgAutostart::fileName()
{
    return u"com.quillstreak.inkfence.desktop"_s;
}

QString XdgAutostart::path() const
{
    return m_configHome + u"/autostart/"_s + fileName();
}

QString XdgAutostart::execValue(const QString &program)
{
    // Two layers, in this order: the argument's quoting, then the file's string escapes, which
    // double each backslash again. So /a\b is first quoted as "/a\\b" and ends up as "/a\\\\b",
    // while /a b%c becomes "/a b%%c".
    QString argument;
    const bool quote = std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); });
    if (quote) {
        argument += u'"';
        for (const QChar c : program) {
            if (escapedInQuotes.contains(c))
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    argument.replace(u'%', u"%%"_s);
    return escapeValue(argument);
}

QByteArray XdgAutostart::entry(const QString &program)
{
    // One arg call fills both places in a single pass, so a %1 inside the program's path is not
    // taken for a placeholder. TryExec is a plain path: no quotes, no doubled percent signs.
    const QString text = u"[Desktop Entry]\n"
                         u"Type=Application\n"
                         u"Name=Inkfence\n"
                         u"Comment=Keeps distractions away until today's writing is done\n"
                         u"Exec=%1\n"
                         // A desktop skips the entry once the program is gone.
                         u"TryExec=%2\n"
                         u"Icon=com.quillstreak.inkfence\n"
                         u"Terminal=false\n"
                         u"X-GNOME-Autostart-enabled=true\n"_s.arg(execValue(program), escapeValue(program));
    return text.toUtf8();
}

bool XdgAutostart::isEnabled() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    const QByteArray bytes = file.read(maxBytes);
    // An absent key reads as empty, so an entry with neither key counts as enabled.
    return keyOfMainGroup(bytes, u"Hidden") != u"true"_s
        && keyOfMainGroup(bytes, u"X-GNOME-Autostart-enabled") != u"false"_s;
}

bool XdgAutostart::setEnabled(bool on)
{
    const QString file = path();
    // remove also fails when there is no file, so turning it off twice still succeeds.
    if (!on)
        return QFile::remove(file) || !QFileInfo::exists(file);
    const QByteArray content = entry(m_program);
    // The new text replaces the old entry only at commit; a failure before that leaves the old one
    // in place.
    QSaveFile save(file);
    return QDir().mkpath(QFileInfo(file).path()) && save.open(QIODevice::WriteOnly)
        && save.write(content) == content.size() && save.commit();
}
