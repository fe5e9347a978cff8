#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// One downloadable form of a release: a folder archive (.tar.gz) for copies
// that live in a folder of their own, or a Debian package for copies the
// package manager installed.
struct ReleaseArchive {
    enum class Kind { FolderArchive, DebianPackage };
    Kind kind = Kind::FolderArchive;
    QUrl url;
    qint64 length = 0;
    QByteArray signature; // Ed25519, 64 bytes, over the archive's bytes
    QString architecture; // empty: any
    bool operator==(const ReleaseArchive &) const = default;
};

// One release as the update feed lists it.
struct Release {
    QString version;        // machine-readable, compared with the running build
    QString displayVersion; // what people are shown
    QString notes;          // plain text, never markup
    QString minimumSystem;  // empty: any
    QList<ReleaseArchive> archives;
    bool operator==(const Release &) const = default;
};

// The update feed: an RSS 2.0 document whose items carry our own elements
// and attributes (docs/updates.md). Read strictly: anything that isn't what
// the format says is a failure, described in a short clause.
namespace ReleaseFeed {

inline constexpr char xmlNamespace[] = "https://quillstreak.com/xmlns/inkfence-updates/1";
inline constexpr char folderArchiveType[] = "application/gzip";
inline constexpr char debianPackageType[] = "application/vnd.debian.binary-package";
// Far beyond any real release; a length above it is a damaged feed.
inline constexpr qint64 maxArchiveLength = qint64(2) << 30;

struct Problem {
    QString what; // "line 3: the item has no version"
    bool operator==(const Problem &) const = default;
};
using Parsed = std::variant<QList<Release>, Problem>;

Parsed parse(const QByteArray &document);

// What this copy can install.
struct Target {
    QString runningBuild;
    QString systemVersion; // compared with a release's minimum system
    QString architecture;
    ReleaseArchive::Kind kind = ReleaseArchive::Kind::FolderArchive;
    QString skippedVersion; // empty: none skipped
};

// The newest release above the running build that this system can run and
// that has an archive of the wanted kind, with that archive; none when there
// is nothing newer (or only the skipped version).
struct Offer {
    Release release;
    ReleaseArchive archive;
    bool operator==(const Offer &) const = default;
};
std::optional<Offer> best(const QList<Release> &releases, const Target &target);

} // namespace ReleaseFeed
