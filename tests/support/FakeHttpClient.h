/*
 * Lets a test decide when and how each HTTP request ends. send() records the request and queues it
 * with its callback; the answer functions all end in answer(), which runs the oldest callback
 * directly on the test's stack. Answering needs an outstanding request.
 */
#pragma once

#include "HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>

// Holds every request until the test answers it.
class FakeHttpClient final : public HttpClient {
public:
    struct Pending {
        HttpRequest request;
        std::function<void(const HttpResult &)> done;
    };

    void send(const HttpRequest &request, std::function<void(const HttpResult &)> done) override
    {
        sent << request;
        m_pending << Pending{request, std::move(done)};
    }

    int pendingCount() const { return int(m_pending.size()); }
    const HttpRequest &lastRequest() const { return sent.last(); }

    // Answers the oldest outstanding request.
    void answer(const HttpResult &result)
    {
        // Taken off the queue before the callback runs, so a callback that sends again finds a
        // correct queue and its new request waits for the next answer.
        Pending p = m_pending.takeFirst();
        p.done(result);
    }
    void answerStatus(int status, const QByteArray &body = {}, std::optional<QString> retryAfter = std::nullopt)
    {
        HttpResult r;
        r.kind = HttpResult::Kind::Reply;
        r.status = status;
        r.body = body;
        r.retryAfter = std::move(retryAfter);
        answer(r);
    }
    void answerWords(const QString &day, qint64 words, std::optional<qint64> minutes = std::nullopt)
    {
        QJsonObject o{{QStringLiteral("day"), day}, {QStringLiteral("words"), words}};
        // Without a value the key is absent, not null or 0.
        if (minutes)
            o.insert(QStringLiteral("minutes"), *minutes);
        answerStatus(200, QJsonDocument(o).toJson());
    }

    // Requests stay here after they were answered, so lastRequest() works once anything has been
    // sent.
    QList<HttpRequest> sent;

private:
    QList<Pending> m_pending;
};
