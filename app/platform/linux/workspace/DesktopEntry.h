#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The keys of an application's desktop entry that Inkfence uses, from its
// [Desktop Entry] group. Localised keys (Name[de]=) are not read: the
// untranslated Name is what the desktop falls back to as well.
struct DesktopEntry {
    QString name;
    QString icon;
    QString exec; // escapes of the value undone, quoting and field codes kept
    QString tryExec;
    QString path; // the working folder to start it in
    QString startupWMClass;
    bool hidden = false;    // deleted: hides entries of this id in later folders too
    bool noDisplay = false; // installed, but not shown among apps to choose
    bool operator==(const DesktopEntry &) const = default;
};

namespace DesktopEntryFile {

// Entries are a few kilobytes; anything far larger is not one and is not
// read at all.
constexpr qsizetype maxBytes = 256 * 1024;

// An application entry; nothing for another type, a file that is not UTF-8
// or has no [Desktop Entry] group, and an application without a name. A
// hidden entry is returned whatever else it lacks, so that it can hide.
std::optional<DesktopEntry> parse(const QByteArray &bytes);

// The same from a file, nothing when it cannot be read or is too large.
std::optional<DesktopEntry> read(const QString &path);

} // namespace DesktopEntryFile
