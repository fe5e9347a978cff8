/*
 * Makes a certificate authority and a server certificate with the openssl tool in a temporary
 * folder, then loads them into Qt's types. Three commands run in order: one makes the self-signed
 * authority, one the server's key and signing request, and the last signs that request, for which
 * it needs the files of the first two. The chain stops at the first failure, whose text stays in
 * m_problem.
 */
#include "TestAuthority.h"

#include <QFile>
#include <QProcess>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened gives an empty array, from which Qt builds a null certificate or
    // key, and isValid() then turns false.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestAuthority::TestAuthority()
{
    const auto at = [this](const char *name) { return m_dir.filePath(QString::fromLatin1(name)); };
    QFile extensions(at("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                            "extendedKeyUsage=serverAuth\n")
            < 0) {
        m_problem = QStringLiteral("can't write the certificate extensions");
        return;
    }
    // The text must be on disk before the third command reads it by name.
    extensions.close();
    // Shared by both key-making commands. "-nodes" leaves the keys unencrypted, so openssl asks
    // for no passphrase and QSslKey needs none.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const bool made =
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
            + QStringList{QStringLiteral("-keyout"), at("ca.key"), QStringLiteral("-out"), at("ca.pem"),
                          QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=Inkfence test authority"), QStringLiteral("-addext"),
                          QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                          QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && run(QStringList{QStringLiteral("req")} + ec
               + QStringList{QStringLiteral("-keyout"), at("server.key"), QStringLiteral("-out"), at("server.csr"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), at("server.csr"),
                QStringLiteral("-CA"), at("ca.pem"), QStringLiteral("-CAkey"), at("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), at("server.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), at("server.ext")});
    // run() has already put the reason in m_problem.
    if (!made)
        return;
    m_authority = QSslCertificate(readFile(at("ca.pem")), QSsl::Pem);
    m_server = QSslCertificate(readFile(at("server.pem")), QSsl::Pem);
    // The algorithm has to match the key type in `ec` above; QSslKey does not work it out from the
    // PEM text.
    m_key = QSslKey(readFile(at("server.key")), QSsl::Ec, QSsl::Pem);
    if (!isValid())
        m_problem = QStringLiteral("openssl made certificates Qt can't read");
}

bool TestAuthority::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() also returns false when openssl could not be started, so a missing tool
    // ends here too.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_problem = QStringLiteral("openssl %1 failed: %2%3")
                        .arg(arguments.first(), openssl.errorString(),
                             QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

QSslConfiguration TestAuthority::trustingClient() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changes a copy only. The process-wide default stays as it was, so other connections do not
    // come to trust this authority.
    configuration.addCaCertificate(m_authority);
    return configuration;
}
