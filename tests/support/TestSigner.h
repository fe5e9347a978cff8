#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

// A throw-away Ed25519 key pair, made fresh for each test, that signs
// archives as the release step does.
class TestSigner {
public:
    TestSigner()
        : m_public(crypto_sign_PUBLICKEYBYTES, '\0')
        , m_secret(crypto_sign_SECRETKEYBYTES, '\0')
    {
        // A return of 1 means the library was already started, as with a second signer in one
        // process; only a negative value is a failure.
        if (sodium_init() < 0)
            qFatal("libsodium can't start");
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                            reinterpret_cast<unsigned char *>(m_secret.data()));
    }

    // The key pair made from a fixed seed of 32 bytes: the one a program
    // built for the tests has the public half of.
    explicit TestSigner(const QByteArray &seed)
        : m_public(crypto_sign_PUBLICKEYBYTES, '\0')
        , m_secret(crypto_sign_SECRETKEYBYTES, '\0')
    {
        if (sodium_init() < 0 || seed.size() != crypto_sign_SEEDBYTES)
            qFatal("libsodium can't start, or the seed is not 32 bytes");
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                                 reinterpret_cast<unsigned char *>(m_secret.data()),
                                 reinterpret_cast<const unsigned char *>(seed.constData()));
    }

    QByteArray publicKey() const { return m_public; }
    QString publicKeyBase64() const { return QString::fromLatin1(m_public.toBase64()); }

    QByteArray sign(const QByteArray &bytes) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The signature is detached: it does not contain the message. Its length is fixed, so no
        // length is asked back.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()),
                             reinterpret_cast<const unsigned char *>(m_secret.constData()));
        return signature;
    }

private:
    QByteArray m_public;
    QByteArray m_secret;
};
