/*
 * Reads an RSS 2.0 feed into releases and picks the one to offer. Reader makes a single forward
 * pass in which each read method consumes its element up to the end tag before its caller moves
 * on. The methods share the stream and m_problem: the first problem ends the loops and becomes the
 * whole result, so a fault in one item also discards the releases read before it. best() then
 * filters the parsed list against the target.
 */
#include "ReleaseFeed.h"

#include "VersionOrder.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Reads the document from start to end; the first problem stops it.
class Reader {
public:
    explicit Reader(const QByteArray &document)
        : m_r(document)
    {
    }

    ReleaseFeed::Parsed read()
    {
        bool sawRss = false;
        while (!failed() && !m_r.atEnd()) {
            switch (m_r.readNext()) {
            case QXmlStreamReader::DTD:
                // No DTD means no entity declarations, so nothing expands.
                fail(u"the feed declares a document type, which it must not"_s);
                break;
            case QXmlStreamReader::StartElement:
                // readRss() consumes everything inside the root, so a start element seen by this
                // loop is a root element itself.
                if (sawRss || !isPlain(u"rss")) {
                    fail(u"the document is not an RSS feed"_s);
                    break;
                }
                sawRss = true;
                readRss();
                break;
            default:
                break;
            }
        }
        // atEnd() is also true after a stream error, so malformed XML ends the loop quietly and
        // has to be picked up here.
        if (!failed() && m_r.hasError())
            fail(m_r.errorString());
        if (!failed() && !sawRss)
            fail(u"the document is empty"_s);
        if (m_problem)
            return *m_problem;
        return m_releases;
    }

private:
    bool failed() const { return m_problem.has_value(); }

    void fail(const QString &what)
    {
        // Later problems are dropped, which keeps the message at the place where reading first
        // went wrong.
        if (!m_problem)
            m_problem = ReleaseFeed::Problem{u"line %1: %2"_s.arg(m_r.lineNumber()).arg(what)};
    }

    std::optional<ReleaseArchive> refuse(const QString &what)
    {
        // Gives readEnclosure() a failure in one step. A skipped type returns nothing as well, and
        // m_problem is what tells the two apart.
        fail(what);
        return std::nullopt;
    }

    bool isPlain(QStringView name) const { return m_r.namespaceUri().isEmpty() && m_r.name() == name; }
    bool isOurs(QStringView name) const
    {
        // Compares the namespace address and not the prefix, so a feed may bind it to whatever
        // prefix it likes.
        return m_r.namespaceUri() == QLatin1StringView(ReleaseFeed::xmlNamespace) && m_r.name() == name;
    }

    // Calls `child` at each child element of the current one, until its end.
    template<typename F>
    void children(F child)
    {
        // `child` must read or skip its element to the end, or the next call would descend into
        // that element instead of moving to its sibling. After a failure this does not matter, as
        // failed() is tested first.
        while (!failed() && m_r.readNextStartElement())
            child();
    }

    void readRss()
    {
        if (m_r.attributes().value(u"version"_s) != u"2.0") {
            fail(u"the feed is not RSS 2.0"_s);
            return;
        }
        bool sawChannel = false;
        children([&] {
            if (!isPlain(u"channel")) {
                m_r.skipCurrentElement();
                return;
            }
            if (sawChannel) {
                fail(u"the feed has more than one channel"_s);
                return;
            }
            sawChannel = true;
            readChannel();
        });
        // A stream error also ends children() early. It is left for read() to report, since "no
        // channel" would hide the real cause.
        if (!failed() && !m_r.hasError() && !sawChannel)
            fail(u"the feed has no channel"_s);
    }

    void readChannel()
    {
        children([&] {
            if (isPlain(u"item"))
                readItem();
            else
                m_r.skipCurrentElement();
        });
    }

    // The text of an element that may hold nothing but text.
    std::optional<QString> text()
    {
        // A nested element raises a stream error here instead of having its text merged in.
        const QString t = m_r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_r.hasError()) {
            fail(m_r.errorString());
            return std::nullopt;
        }
        return t;
    }

    // Sets `slot` once from the element's text; a second one is a problem.
    void once(std::optional<QString> &slot, const QString &what)
    {
        // An empty element fills the slot too, so a second one is refused even when the first held
        // no text.
        if (slot) {
            fail(u"the item has more than one %1"_s.arg(what));
            return;
        }
        slot = text();
    }

    void readItem()
    {
        // Taken before the children are read, because afterwards the reader stands at the item's
        // end and messages would point there.
        const qint64 line = m_r.lineNumber();
        std::optional<QString> version;
        std::optional<QString> display;
        std::optional<QString> minimumSystem;
        std::optional<QString> notes;
        QList<ReleaseArchive> archives;
        int enclosures = 0;
        children([&] {
            if (isOurs(u"version"))
                once(version, u"version"_s);
            else if (isOurs(u"shortVersionString"))
                once(display, u"short version"_s);
            else if (isOurs(u"minimumSystemVersion"))
                once(minimumSystem, u"minimum system version"_s);
            else if (isPlain(u"description"))
                once(notes, u"description"_s);
            else if (isPlain(u"enclosure")) {
                // Counts enclosures of unknown types as well. An item that has only those is kept
                // with no archives, and best() passes it over.
                ++enclosures;
                if (auto archive = readEnclosure())
                    archives << *archive;
            } else
                m_r.skipCurrentElement();
        });
        if (failed() || m_r.hasError())
            return;
        const auto atItem = [&](const QString &what) {
            // Bypasses fail() to report the item's own line. Nothing is overwritten, as failed()
            // was false just above.
            m_problem = ReleaseFeed::Problem{u"line %1: %2"_s.arg(line).arg(what)};
        };
        if (!version || version->trimmed().isEmpty())
            return atItem(u"the item has no version"_s);
        if (display && display->trimmed().isEmpty())
            return atItem(u"the item's short version is empty"_s);
        if (enclosures == 0)
            return atItem(u"the item has no enclosure"_s);
        Release release;
        release.version = version->trimmed();
        // Without a short version the plain version is shown. One that is present but blank has
        // already been refused.
        release.displayVersion = display ? display->trimmed() : release.version;
        release.minimumSystem = minimumSystem ? minimumSystem->trimmed() : QString();
        release.notes = notes ? notes->trimmed() : QString();
        release.archives = archives;
        m_releases << release;
    }

    // An enclosure of a known type; none for other types, which later
    // formats may add. Problems are recorded.
    std::optional<ReleaseArchive> readEnclosure()
    {
        // The attributes must be copied before the skip, which moves the reader off the start tag
        // that holds them.
        const QXmlStreamAttributes a = m_r.attributes();
        m_r.skipCurrentElement();
        const QStringView type = a.value(u"type"_s);
        ReleaseArchive archive;
        if (type == QLatin1StringView(ReleaseFeed::folderArchiveType))
            archive.kind = ReleaseArchive::Kind::FolderArchive;
        else if (type == QLatin1StringView(ReleaseFeed::debianPackageType))
            archive.kind = ReleaseArchive::Kind::DebianPackage;
        else if (type.isEmpty())
            return refuse(u"the enclosure has no type"_s);
        else
            return std::nullopt;

        archive.url = QUrl(a.value(u"url"_s).toString(), QUrl::StrictMode);
        if (!archive.url.isValid() || archive.url.scheme() != u"https"_s || archive.url.host().isEmpty())
            return refuse(u"the enclosure's address is not an https address"_s);

        const QStringView length = a.value(u"length"_s);
        // Twelve digits at most fit easily in 64 bits, so the conversion cannot overflow. The
        // digit test also refuses signs and spaces, which toLongLong() would accept.
        bool digits = !length.isEmpty() && length.size() <= 12;
        for (QChar c : length)
            digits = digits && c >= u'0' && c <= u'9';
        // Text that is not plain digits becomes 0, so the range check below refuses it together
        // with a real zero.
        archive.length = digits ? length.toLongLong() : 0;
        if (archive.length <= 0 || archive.length > ReleaseFeed::maxArchiveLength)
            return refuse(u"the enclosure's length is not a whole number of bytes"_s);

        // The default decoding skips invalid characters, while this option makes them an error. A
        // missing attribute decodes to no bytes and fails the size check.
        const auto signature = QByteArray::fromBase64Encoding(
            a.value(QLatin1StringView(ReleaseFeed::xmlNamespace), u"edSignature"_s).toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!signature || signature.decoded.size() != 64)
            return refuse(u"the enclosure's signature is not 64 bytes of Base64"_s);
        archive.signature = signature.decoded;
        // May be empty, which best() takes to fit every architecture.
        archive.architecture = a.value(QLatin1StringView(ReleaseFeed::xmlNamespace), u"arch"_s).toString();
        return archive;
    }

    QXmlStreamReader m_r;
    QList<Release> m_releases;
    std::optional<ReleaseFeed::Problem> m_problem;
};

} // namespace

namespace ReleaseFeed {

Parsed parse(const QByteArray &document)
{
    // A Reader keeps its place in the stream and its results, so each document gets a new one.
    return Reader(document).read();
}

std::optional<Offer> best(const QList<Release> &releases, const Target &target)
{
    std::optional<Offer> found;
    for (const Release &release : releases) {
        if (!VersionOrder::isNewer(release.version, target.runningBuild))
            continue;
        // Skipping a version hides releases that are not newer than it, and a later one is offered
        // again.
        if (!target.skippedVersion.isEmpty() && !VersionOrder::isNewer(release.version, target.skippedVersion))
            continue;
        // The arguments are in this order on purpose: a minimum newer than the system means the
        // system is too old.
        if (!release.minimumSystem.isEmpty() && VersionOrder::isNewer(release.minimumSystem, target.systemVersion))
            continue;
        // The feed may list releases in whatever order, so each candidate has to beat the one held
        // so far.
        if (found && !VersionOrder::isNewer(release.version, found->release.version))
            continue;
        for (const ReleaseArchive &archive : release.archives) {
            if (archive.kind == target.kind
                && (archive.architecture.isEmpty() || archive.architecture == target.architecture)) {
                // Set only once an archive fits, so a newer release with nothing for this target
                // does not displace an older one that has. Within a release the first fitting
                // archive wins.
                found = Offer{release, archive};
                break;
            }
        }
    }
    return found;
}

} // namespace ReleaseFeed
