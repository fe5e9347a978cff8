#pragma once

#include "ReleaseFeed.h"

#include <QByteArray>

// Whether downloaded bytes are the archive the feed announced: its length
// first, then its Ed25519 signature under the build's public key. Nothing
// is touched before this says Good.
namespace ArchiveCheck {

enum class Verdict { Good, CutShort, WrongLength, BadSignature };

Verdict check(const QByteArray &bytes, const ReleaseArchive &archive, const QByteArray &publicKey);

// Whether `signature` signs `bytes` under `publicKey` (32 bytes).
bool signatureHolds(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey);

// False when the signature library can't be used at all.
bool available();

} // namespace ArchiveCheck
