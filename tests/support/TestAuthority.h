#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority and a server certificate it signed for
// localhost and 127.0.0.1, made with the openssl tool when the test starts.
// Only a client that adds `authority` to its own configuration trusts it.
class TestAuthority {
public:
    TestAuthority();

    bool isValid() const { return !m_authority.isNull() && !m_server.isNull() && !m_key.isNull(); }
    QString problem() const { return m_problem; }

    QSslCertificate authority() const { return m_authority; }
    QSslCertificate serverCertificate() const { return m_server; }
    QSslKey serverKey() const { return m_key; }

    // The system's trust and this authority on top: for the test's client only.
    QSslConfiguration trustingClient() const;

private:
    bool run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_problem;
    QSslCertificate m_authority;
    QSslCertificate m_server;
    QSslKey m_key;
};
