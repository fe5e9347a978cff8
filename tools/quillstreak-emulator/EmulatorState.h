#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

// Today's writing figures. A figure nobody has set is left out of replies,
// which lets tests play a service that does not report it.
struct Figures {
    std::optional<qint64> words;
    std::optional<qint64> netWords;
    std::optional<qint64> minutes;

    QJsonObject toJson(bool withMinutes = true) const;
};

// What the next function requests get instead of their normal answer.
struct Fault {
    std::optional<int> status;
    std::optional<QByteArray> retryAfter;
    std::optional<QByteArray> location;
    QByteArray body;
    bool cutBody = false;
    int delayMs = 0;
    int times = 1;
    bool drop = false;
};

// Everything the emulator remembers between requests; both ports share it.
class EmulatorState {
public:
    QString issueToken();
    bool knowsToken(const QString &token) const { return m_tokens.contains(token); }
    bool revokeToken(const QString &token) { return m_tokens.remove(token); }

    const Figures &figures() const { return m_figures; }
    void setFigures(const Figures &figures) { m_figures = figures; }
    // Adds to the figures given, counting an unset figure as zero.
    void addProgress(const Figures &progress);

    void setFault(const Fault &fault) { m_fault = fault; }
    // The pending fault for one request, used up after its last time.
    std::optional<Fault> takeFault();

    void logRequest(const QJsonObject &entry) { m_requests.append(entry); }
    const QJsonArray &requests() const { return m_requests; }

    void reset();

private:
    QSet<QString> m_tokens;
    Figures m_figures;
    std::optional<Fault> m_fault;
    QJsonArray m_requests;
};
