#include "TestSigner.h"
#include "platform/linux/updates/LinuxInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Both paths are set by the build, through macros that must expand to string literals for
// QStringLiteral to accept them.
const QString helper = QStringLiteral(INKFENCE_TEST_HELPER);
const QString standin = QStringLiteral(INKFENCE_STANDIN_DIR);

// The key the helper built for the tests checks with.
TestSigner signer()
{
    // The fixed seed gives the same key every time and must match the one built into the test
    // helper. TestSigner() without a seed serves below as the wrong key.
    return TestSigner(QByteArrayLiteral("inkfence-install-update-test-key"));
}

// A real Debian package of that name and version.
QByteArray package(const QString &name, const QString &version)
{
    // Holds the tree and the finished package only until this function returns, so the bytes are
    // read out first. Any failure gives an empty array, which callers should check before they use
    // the result.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"tree/DEBIAN"_s));
    QDir().mkpath(dir.filePath(u"tree/usr/share/doc/"_s + name));
    QFile control(dir.filePath(u"tree/DEBIAN/control"_s));
    if (!control.open(QIODevice::WriteOnly))
        return {};
    // Both values are filled in by one arg() call, so a percent sign in the name is not taken for
    // a placeholder. The text must end in a newline, or dpkg-deb rejects the control file.
    control.write(u"Package: %1\nVersion: %2\nArchitecture: all\nMaintainer: Inkfence <tests@example.com>\n"
                  "Description: a package of the tests\n"_s.arg(name, version)
                      .toUtf8());
    // Flushes the text to disk before dpkg-deb, another process, reads it.
    control.close();
    QProcess build;
    build.start(u"dpkg-deb"_s, {u"--root-owner-group"_s, u"--build"_s, dir.filePath(u"tree"_s), dir.filePath(u"p.deb"_s)});
    // This is also false when dpkg-deb could not be started, so a machine without it ends up with
    // an empty package.
    if (!build.waitForFinished(30000) || build.exitCode() != 0)
        return {};
    QFile deb(dir.filePath(u"p.deb"_s));
    return deb.open(QIODevice::ReadOnly) ? deb.readAll() : QByteArray();
}

QString digest(const QByteArray &bytes)
{
    // Lowercase hex, the form in which the log lines are compared.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the stand-in apt-get was given, one "uid digest" line each.
QStringList installedLog()
{
    QFile log(standin + u"/installed.log"_s);
    // The log is deleted before each test, so a missing file means that nothing was installed.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void setInstalled(const QString &version)
{
    QFile file(standin + u"/installed-version"_s);
    if (version.isEmpty()) {
        file.remove();
        return;
    }
    // Opening for writing truncates, so a shorter version leaves no tail of a longer one.
    if (file.open(QIODevice::WriteOnly))
        file.write(version.toUtf8());
}

} // namespace

// The root side of a package update, for real as root, with stand-ins only
// for what would change the system: it installs the package it was handed
// only when the signature holds under its own key and the package is
// Inkfence, of the version offered, newer than the one installed.
class TestInstallHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before every test and every table row. Without root they are all skipped, not
        // failed.
        if (::geteuid() != 0)
            QSKIP("the install helper runs as root");
        // Tests compare the whole log, so a line left by an earlier one would make them fail.
        QFile::remove(standin + u"/installed.log"_s);
        setInstalled({});
    }

    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");  // the package's own
        QTest::addColumn<QString>("offered");  // as the feed offered it
        QTest::addColumn<QString>("installed"); // empty: none
        QTest::addColumn<bool>("signedRight");
        // The exit code expected: 0 installed, 4 the signature does not hold, 5 not the package or
        // version offered, 6 not newer than the one installed.
        QTest::addColumn<int>("status");
        QTest::newRow("the release offered") << u"inkfence"_s << u"0.2.0"_s << u"0.2.0"_s << u"0.1.0"_s << true << 0;
        QTest::newRow("nothing installed yet") << u"inkfence"_s << u"0.2.0"_s << u"0.2.0"_s << QString() << true << 0;
        QTest::newRow("signed by another key") << u"inkfence"_s << u"0.2.0"_s << u"0.2.0"_s << u"0.1.0"_s << false << 4;
        // An old signed release relabelled as a newer one.
        QTest::newRow("another version than offered")
            << u"inkfence"_s << u"0.1.5"_s << u"99.0.0"_s << u"0.1.0"_s << true << 5;
        // Signature and versions are right here, so only the package name can cause the refusal.
        QTest::newRow("another package") << u"notinkfence"_s << u"0.2.0"_s << u"0.2.0"_s << u"0.1.0"_s << true << 5;
        // An equal version counts as not newer: 0.2.0 over 0.2.0 gives 6, just like 0.2.0 over
        // 0.3.0.
        QTest::newRow("the version installed") << u"inkfence"_s << u"0.2.0"_s << u"0.2.0"_s << u"0.2.0"_s << true << 6;
        QTest::newRow("a downgrade") << u"inkfence"_s << u"0.2.0"_s << u"0.2.0"_s << u"0.3.0"_s << true << 6;
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, offered);
        QFETCH(QString, installed);
        QFETCH(bool, signedRight);
        QFETCH(int, status);
        const QByteArray deb = package(name, version);
        QVERIFY(!deb.isEmpty());
        setInstalled(installed);
        // Both branches sign the very same bytes, so the rows differ in the key alone.
        const QByteArray signature = signedRight ? signer().sign(deb) : TestSigner().sign(deb);
        QProcess run;
        run.start(helper, {offered, QString::fromLatin1(signature.toBase64())});
        run.write(deb);
        // Ends the helper's input. A helper that reads the package to its end would otherwise go
        // on waiting until the timeout.
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), status);
        // The leading 0 is the user id, so apt-get must have run as root, exactly once, on exactly
        // these bytes. On a refusal it must not have run at all.
        QCOMPARE(installedLog(), status == 0 ? QStringList{u"0 "_s + digest(deb)} : QStringList());
        if (status != 0)
            QVERIFY(!run.readAllStandardError().isEmpty()); // it says why
        // Nothing of root's copy is left behind.
        QVERIFY(QDir(QStringLiteral(INKFENCE_STANDIN_DIR "/../helper-work"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    void garbageAndBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        const QByteArray junk("not a package");
        // Correctly signed, so the first row gets past the signature check and fails with 5
        // because the bytes are no package.
        const QString junkSigned = QString::fromLatin1(signer().sign(junk).toBase64());
        QTest::newRow("signed, but no package") << QStringList{u"0.2.0"_s, junkSigned} << junk << 5;
        // The signature is good, so the refusal comes from the version argument, which must not be
        // passed on as an option.
        QTest::newRow("a version that is an option") << QStringList{u"--force"_s, junkSigned} << junk << 2;
        // AAAA is valid base64 but decodes to just three bytes, so it counts as a bad signature
        // (4) and not as bad arguments (2).
        QTest::newRow("a signature of the wrong size") << QStringList{u"0.2.0"_s, u"AAAA"_s} << junk << 4;
        QTest::newRow("no signature") << QStringList{u"0.2.0"_s} << junk << 2;
    }
    void garbageAndBadArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QProcess run;
        run.start(helper, args);
        run.write(input);
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(30000));
        // Only the exit code and the log count, so it does not matter how much of the input was
        // read before the helper stopped.
        QCOMPARE(run.exitCode(), status);
        QVERIFY(installedLog().isEmpty());
    }

    // The app's hand-off, through a pkexec that waits for the password
    // while another of the user's processes replaces every update file it
    // can find: what is installed is what was checked, and no file of the
    // user's is there to replace.
    void theHandOffInstallsWhatWasChecked()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString cache = home.filePath(u".cache/Inkfence/updates"_s);
        QVERIFY(QDir().mkpath(cache));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standin + u"/bin:"_s) + path);
        // A failed check returns from the test at once; the guard restores PATH on that way out
        // too.
        auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        const QByteArray deb = package(u"inkfence"_s, u"0.2.0"_s);
        const QByteArray other = package(u"inkfence"_s, u"0.2.0-evil"_s);
        QVERIFY(!deb.isEmpty() && !other.isEmpty());
        setInstalled(u"0.1.0"_s);
        LinuxInstallation installation(u"/usr/bin/inkfence"_s, helper);
        QCOMPARE(installation.packageHandOff(), Installation::HandOff::InstallThenRelaunch);
        // Stays empty until the callback runs, which is how the wait below knows that an answer
        // has come.
        std::optional<Installation::PackageResult> result;
        installation.installPackage(deb, {u"0.2.0"_s, signer().sign(deb)},
                                    [&](const Installation::PackageResult &r) { result = r; });
        // Keeps the event loop running, so the hand-off gets under way while pkexec is still
        // waiting.
        QTest::qWait(500);
        int replaced = 0;
        for (const QString &file : QDir(cache).entryList(QDir::Files)) {
            QFile f(QDir(cache).filePath(file));
            replaced += f.open(QIODevice::WriteOnly) && f.write(other) == other.size() ? 1 : 0;
        }
        // The answer arrives through the event loop, so the wait must go on processing events and
        // not just sleep.
        QTRY_VERIFY_WITH_TIMEOUT(result, 30000);
        QVERIFY2(result->installed, qPrintable(result->problem));
        QCOMPARE(replaced, 0);
        QCOMPARE(installedLog(), QStringList{u"0 "_s + digest(deb)});
    }

    // A refusal reaches the app in the root side's own words.
    void theHandOffSaysWhyItWasRefused()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standin + u"/bin:"_s) + path);
        auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        const QByteArray deb = package(u"inkfence"_s, u"0.1.5"_s);
        LinuxInstallation installation(u"/usr/bin/inkfence"_s, helper);
        std::optional<Installation::PackageResult> result;
        // The package says 0.1.5 and the offer says 99.0.0, the mismatch that ends with exit code
        // 5 in the table above. Here the matching sentence must come through the callback.
        installation.installPackage(deb, {u"99.0.0"_s, signer().sign(deb)},
                                    [&](const Installation::PackageResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result, 30000);
        QVERIFY(!result->installed);
        QCOMPARE(result->problem, u"the package is not the version offered"_s);
        QVERIFY(installedLog().isEmpty());
    }

    // apt says its own lines first: the reason is still the root side's.
    void aFailedInstallSaysSoInTheRootSidesWords()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standin + u"/bin:"_s) + path);
        QFile marker(standin + u"/apt-fails"_s);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        // init() does not remove the marker, so it has to go here. If it stayed, later installs
        // would fail as well.
        auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            QFile::remove(standin + u"/apt-fails"_s);
        });
        setInstalled(u"0.1.0"_s);
        // Package, signature and versions are all in order, so the helper gets as far as apt-get
        // and the failure can only come from there.
        const QByteArray deb = package(u"inkfence"_s, u"0.2.0"_s);
        LinuxInstallation installation(u"/usr/bin/inkfence"_s, helper);
        std::optional<Installation::PackageResult> result;
        installation.installPackage(deb, {u"0.2.0"_s, signer().sign(deb)},
                                    [&](const Installation::PackageResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result, 30000);
        QVERIFY(!result->installed);
        QCOMPARE(result->problem, u"apt-get could not install the package"_s);
    }
};

QTEST_GUILESS_MAIN(TestInstallHelper)
#include "tst_installhelper.moc"
