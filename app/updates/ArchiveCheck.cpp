/*
 * Judges a download by the cheap length comparison before libsodium's signature check, and the
 * verdict keeps the reasons for refusal apart.
 */
#include "updates/ArchiveCheck.h"

#include <sodium.h>

namespace ArchiveCheck {

bool available()
{
    // Safe to call again and from any thread; 1 means it already ran.
    return sodium_init() >= 0;
}

bool signatureHolds(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey)
{
    // libsodium reads 64 signature bytes and 32 key bytes through bare pointers, so other sizes
    // must be refused before the call.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES || !available())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

Verdict check(const QByteArray &bytes, const ReleaseArchive &archive, const QByteArray &publicKey)
{
    // With 1000 bytes announced, 999 are CutShort and 1001 are WrongLength; only exactly 1000
    // reach the signature.
    if (bytes.size() < archive.length)
        return Verdict::CutShort;
    if (bytes.size() != archive.length)
        return Verdict::WrongLength;
    return signatureHolds(bytes, archive.signature, publicKey) ? Verdict::Good : Verdict::BadSignature;
}

} // namespace ArchiveCheck
