/*
 * Checks how feed XML becomes a list of releases, and how one of them is picked for an
 * installation. ReleaseFeed::parse gives either the list or a Problem, so the parsing tests look
 * for the Problem before anything else. Valid input comes from one sample file that the parsing
 * and the choosing tests share, so an edit to it can change the results of both. Refused documents
 * are written in the rows, often through helpers that wrap the part under test in a whole feed.
 */
#include "ReleaseFeed.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// QTest rejects a column of an undeclared type at compile time, and best_data has a column of this
// enum.
Q_DECLARE_METATYPE(ReleaseArchive::Kind)

namespace {

const QByteArray signatureA = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";

QByteArray sample()
{
    QFile file(QStringLiteral(INKFENCE_SAMPLE_FEED));
    // qFatal ends the whole program, so no test goes on with an empty feed.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the sample feed is missing");
    return file.readAll();
}

// A feed of one item with these elements inside it.
QByteArray oneItem(const QByteArray &inside)
{
    // The namespace is the parser's own constant, so the inkfence prefix in these documents stays
    // bound to the name the parser looks for.
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:inkfence=\"" + QByteArray(ReleaseFeed::xmlNamespace)
        + "\"><channel><item>" + inside + "</item></channel></rss>";
}

QByteArray enclosure(const QByteArray &url, const QByteArray &length, const QByteArray &signature)
{
    return "<enclosure url=\"" + url + "\" length=\"" + length
        + "\" type=\"application/gzip\" inkfence:edSignature=\"" + signature + "\"/>";
}

// Built at start-up from signatureA, which must stay above it: globals in one source file are
// initialized from top to bottom.
const QByteArray goodEnclosure = enclosure("https://example.com/a.tar.gz", "10", signatureA);

} // namespace

class TestReleaseFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheSample()
    {
        const ReleaseFeed::Parsed parsed = ReleaseFeed::parse(sample());
        const auto *problem = std::get_if<ReleaseFeed::Problem>(&parsed);
        // On success the pointer is null, so the message must not read through it. On failure the
        // macro returns here, before std::get below would throw.
        QVERIFY2(!problem, problem ? qPrintable(problem->what) : "");
        const QList<Release> releases = std::get<QList<Release>>(parsed);
        QCOMPARE(releases.size(), 3);

        Release second;
        second.version = u"0.2.0"_s;
        second.displayVersion = u"0.2.0"_s;
        second.minimumSystem = u"2.36"_s;
        second.notes = u"Sprints can count minutes of writing.\nBlocked pages show the day's progress & the goal."_s;
        ReleaseArchive tarball;
        tarball.kind = ReleaseArchive::Kind::FolderArchive;
        tarball.url = QUrl(u"https://updates.quillstreak.com/inkfence/inkfence-0.2.0-x86_64.tar.gz"_s);
        tarball.length = 4481516;
        tarball.signature = QByteArray::fromBase64(signatureA);
        tarball.architecture = u"x86_64"_s;
        // Copying the tarball keeps its architecture: the package's file name says amd64, yet
        // x86_64 is expected for both.
        ReleaseArchive deb = tarball;
        deb.kind = ReleaseArchive::Kind::DebianPackage;
        deb.url = QUrl(u"https://updates.quillstreak.com/inkfence/inkfence_0.2.0_amd64.deb"_s);
        deb.length = 3822114;
        deb.signature = QByteArray::fromBase64(
            "QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl9gYWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+fw==");
        second.archives = {tarball, deb}; // the flatpak is a kind this copy doesn't know
        // Compares the whole release at once, so a wrong value in a compared field fails here. The
        // archives must also be in feed order, because QList equality depends on order.
        QCOMPARE(releases[1], second);

        // Markup in the notes stays as the text it is.
        QCOMPARE(releases[0].notes, u"Needs a newer C library.\n<b>Not</b> for Debian 12."_s);
        QCOMPARE(releases[0].displayVersion, u"0.3.0 beta 2"_s);
        // Without a short version, people are shown the version.
        QCOMPARE(releases[2].displayVersion, u"0.1.0"_s);
        // An archive without an architecture keeps an empty one and fits every processor tried
        // here: the row "another processor" in best_data gets this release on arm64.
        QCOMPARE(releases[2].archives.value(0).architecture, QString());
    }

    void refusesWhatIsNotTheFormat_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("clause");
        QTest::newRow("nothing") << QByteArray() << u""_s;
        QTest::newRow("not XML") << QByteArray("{\"version\": \"0.2.0\"}") << u""_s;
        QTest::newRow("a web page") << QByteArray("<html><body>Not found</body></html>") << u"not an RSS feed"_s;
        QTest::newRow("old RSS") << QByteArray("<rss version=\"0.91\"><channel/></rss>") << u"not RSS 2.0"_s;
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>") << u"no channel"_s;
        QTest::newRow("two channels") << QByteArray("<rss version=\"2.0\"><channel/><channel/></rss>")
                                      << u"more than one channel"_s;
        // Expanded, b would be four times eight letters, 32 in all. The expected clause names the
        // document type, so the declaration is refused whatever its entities would grow to.
        QTest::newRow("entities")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<rss version=\"2.0\"><channel><title>&b;</title></channel></rss>")
            << u"document type"_s;
        // A feed that ends early is refused as a whole, even where complete items come before the
        // cut. No partial list is returned.
        QTest::newRow("cut off") << sample().left(sample().size() / 2) << u""_s;
        // The first element is a complete feed, so the parser has to read on to the end of the
        // document to notice the second root.
        QTest::newRow("something after the feed") << QByteArray("<rss version=\"2.0\"><channel/></rss><rss/>") << u""_s;
        QTest::newRow("no version") << oneItem(goodEnclosure) << u"no version"_s;
        // A lone space counts as no version, so the text can't be tested for emptiness without
        // trimming it.
        QTest::newRow("empty version") << oneItem("<inkfence:version> </inkfence:version>" + goodEnclosure)
                                       << u"no version"_s;
        // oneItem sets no default namespace, so this element is in none. The right local name
        // alone is not enough.
        QTest::newRow("version in another namespace")
            << oneItem("<version>0.2.0</version>" + goodEnclosure) << u"no version"_s;
        QTest::newRow("two versions")
            << oneItem("<inkfence:version>1</inkfence:version><inkfence:version>2</inkfence:version>" + goodEnclosure)
            << u"more than one version"_s;
        // Leaving the element out is allowed, and the version is then displayed instead. Present
        // but empty is an error.
        QTest::newRow("empty short version")
            << oneItem("<inkfence:version>1</inkfence:version><inkfence:shortVersionString/>" + goodEnclosure)
            << u"short version is empty"_s;
        QTest::newRow("no enclosure") << oneItem("<inkfence:version>1</inkfence:version>") << u"no enclosure"_s;
        // Here the b is a real child element. In the sample the notes carry such markup as plain
        // text, which is accepted.
        QTest::newRow("markup in the notes")
            << oneItem("<inkfence:version>1</inkfence:version><description>a <b>bold</b> move</description>"
                       + goodEnclosure)
            << u""_s;
        // A valid version in front leaves the enclosure as the only thing wrong in the rows below.
        const QByteArray v = "<inkfence:version>1</inkfence:version>";
        QTest::newRow("plain http archive")
            << oneItem(v + enclosure("http://example.com/a.tar.gz", "10", signatureA)) << u"https address"_s;
        QTest::newRow("archive without host")
            << oneItem(v + enclosure("https:///a.tar.gz", "10", signatureA)) << u"https address"_s;
        QTest::newRow("length with letters")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "10kB", signatureA)) << u"length"_s;
        QTest::newRow("negative length")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "-10", signatureA)) << u"length"_s;
        QTest::newRow("zero length")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "0", signatureA)) << u"length"_s;
        // This number overflows 32 bits but fits in 64, so a 64-bit conversion succeeds and only
        // an upper limit can refuse it.
        QTest::newRow("huge length")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "999999999999", signatureA)) << u"length"_s;
        QTest::newRow("short signature")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "10", "AAECAwQF")) << u"signature"_s;
        // The length stays that of a good signature and one character falls outside the alphabet.
        // QByteArray::fromBase64 skips such characters unless told to stop at errors.
        QTest::newRow("signature not Base64")
            << oneItem(v + enclosure("https://example.com/a.tar.gz", "10", "!" + signatureA.mid(1)))
            << u"signature"_s;
        QTest::newRow("no signature")
            << oneItem(v + "<enclosure url=\"https://example.com/a.tar.gz\" length=\"10\" type=\"application/gzip\"/>")
            << u"signature"_s;
        // Both the type and the signature are absent, and the clause expects the type to be
        // reported. The type therefore has to be checked first.
        QTest::newRow("no type")
            << oneItem(v + "<enclosure url=\"https://example.com/a.tar.gz\" length=\"10\"/>") << u"no type"_s;
    }
    void refusesWhatIsNotTheFormat()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, clause);
        const ReleaseFeed::Parsed parsed = ReleaseFeed::parse(document);
        const auto *problem = std::get_if<ReleaseFeed::Problem>(&parsed);
        // Returns from the test when the document was accepted, so the lines below can use the
        // pointer.
        QVERIFY(problem);
        QVERIFY2(problem->what.startsWith(u"line "_s), qPrintable(problem->what));
        // contains() is true for an empty clause, so a row with one checks just the refusal and
        // the line prefix.
        QVERIFY2(problem->what.contains(clause), qPrintable(problem->what));
    }

    void best_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<ReleaseArchive::Kind>("kind");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QString>("offered"); // empty: nothing
        using K = ReleaseArchive::Kind;
        // 0.2.0 asks for at least 2.36 and is offered on exactly 2.36, so the minimum is
        // inclusive. 0.3.0-beta.2 is passed over because it needs a newer system.
        QTest::newRow("newest this system runs") << u"0.1.0"_s << u"2.36"_s << u"x86_64"_s << K::FolderArchive
                                                 << QString() << u"0.2.0"_s;
        QTest::newRow("a newer system takes the beta") << u"0.1.0"_s << u"2.39"_s << u"x86_64"_s << K::FolderArchive
                                                       << QString() << u"0.3.0-beta.2"_s;
        // A release without an archive of the wanted kind is passed over, and the search goes on
        // to the next older one.
        QTest::newRow("the beta has no package") << u"0.1.0"_s << u"2.39"_s << u"x86_64"_s << K::DebianPackage
                                                 << QString() << u"0.2.0"_s;
        QTest::newRow("another processor") << u"0.0.9"_s << u"2.36"_s << u"arm64"_s << K::FolderArchive
                                           << QString() << u"0.1.0"_s;
        QTest::newRow("up to date") << u"0.2.0"_s << u"2.36"_s << u"x86_64"_s << K::FolderArchive << QString()
                                    << QString();
        QTest::newRow("newer than every release") << u"1.0"_s << u"2.39"_s << u"x86_64"_s << K::FolderArchive
                                                  << QString() << QString();
        // Skipping 0.2.0 leaves nothing: 0.1.0 is already running, so there is no older release to
        // fall back to.
        QTest::newRow("skipped") << u"0.1.0"_s << u"2.36"_s << u"x86_64"_s << K::FolderArchive << u"0.2.0"_s
                                 << QString();
        // 0.1.5 lies between the running 0.1.0 and the offered 0.2.0. A skip doesn't hide releases
        // newer than itself.
        QTest::newRow("an older skip doesn't hide it") << u"0.1.0"_s << u"2.36"_s << u"x86_64"_s << K::FolderArchive
                                                       << u"0.1.5"_s << u"0.2.0"_s;
    }
    void best()
    {
        QFETCH(QString, running);
        QFETCH(QString, system);
        QFETCH(QString, arch);
        QFETCH(ReleaseArchive::Kind, kind);
        QFETCH(QString, skipped);
        QFETCH(QString, offered);
        const QList<Release> releases = std::get<QList<Release>>(ReleaseFeed::parse(sample()));
        // These are matched by position and four of them are strings, so two swapped by mistake
        // would still compile.
        const auto offer = ReleaseFeed::best(releases, {running, system, arch, kind, skipped});
        QCOMPARE(offer ? offer->release.version : QString(), offered);
        if (offer) {
            QCOMPARE(offer->archive.kind, kind);
            // The archive has to be one of the offered release's own, not one taken from a
            // neighbouring release.
            QVERIFY(offer->release.archives.contains(offer->archive));
        }
    }
};

QTEST_APPLESS_MAIN(TestReleaseFeed)
#include "tst_releasefeed.moc"
