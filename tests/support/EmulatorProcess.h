#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QUrl>

// A running quillstreak-emulator on free loopback ports, for tests. The
// constructor starts it and waits for its ready line; check isReady() before
// use. The destructor stops it.
class EmulatorProcess {
public:
    // What came back from one request made through exchange().
    struct Reply {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0; // 0 when no HTTP answer arrived
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
        QJsonObject json() const;
    };

    EmulatorProcess();
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    bool isReady() const { return m_ready; }
    // Sends SIGTERM and waits; true when the emulator then exited with status 0.
    bool stop();
    QString errorString() const { return m_error; }

    // From the ready line, e.g. http://127.0.0.1:N/quillstreak-dev/us-central1
    // and http://localhost:M.
    QUrl functionsBase() const { return m_functionsBase; }
    QUrl studio() const { return m_studio; }
    // functionsBase() with a function name appended.
    QUrl function(const QString &name) const;

    // The admin API; each waits for the answer. The setters return whether the
    // emulator accepted the request.
    QString newToken();
    bool setCounts(const QJsonObject &counts);
    bool setFault(const QJsonObject &fault);
    QJsonArray requests();
    bool reset();

    // One request, waited for (bounded), redirects not followed.
    static Reply exchange(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                          const QList<QPair<QByteArray, QByteArray>> &headers = {});

private:
    QUrl adminUrl(const QString &name) const;
    Reply admin(const QByteArray &method, const QString &name, const QJsonObject &body = {});
    void waitForReadyLine();

    QProcess m_process;
    bool m_ready = false;
    QString m_error;
    QUrl m_functionsBase;
    QUrl m_studio;
};
