// What checking an update costs before anything is installed: the archive's
// size and the time of the length and Ed25519 check (ArchiveCheck, as the
// update service runs it) over it. Figures are printed for people to read,
// never checked.
//   bench_update_verify ARCHIVE [--runs N]
// ARCHIVE is a release archive as the feed would offer it, e.g. the
// .tar.gz of an installed tree; it is signed here with a throw-away key.

#include "updates/ArchiveCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: bench_update_verify ARCHIVE [--runs N]\n", stderr);
        return 2;
    }
    int runs = 50;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());

    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_update_verify: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    if (!ArchiveCheck::available())
        return 1;

    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                        reinterpret_cast<unsigned char *>(secretKey.data()));
    ReleaseArchive archive;
    archive.length = bytes.size();
    archive.signature = QByteArray(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(archive.signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const ArchiveCheck::Verdict verdict = ArchiveCheck::check(bytes, archive, publicKey);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (verdict != ArchiveCheck::Verdict::Good) {
            std::fputs("bench_update_verify: the signature did not hold\n", stderr);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("archive: %lld bytes (%.2f MB)\n", static_cast<long long>(bytes.size()), double(bytes.size()) / 1e6);
    std::printf("length and signature check, %d runs: median %.3f ms, fastest %.3f ms, slowest %.3f ms\n", runs,
                ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
