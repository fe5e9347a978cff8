/*
 * Turns JSON request bodies into Figures and Fault values, or returns nothing and puts a sentence
 * for the client in *error. Each body first goes through object(), which refuses unknown keys, so
 * a misspelt key is reported instead of ignored. counts() and progress() share one reader and
 * differ in the lowest value they allow, while fault() also checks which keys go together. Reading
 * stops at the first problem.
 */
#include "RequestBodies.h"

#include "JsonRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace RequestBodies {

namespace {

// An empty body fails to parse and is refused, but an empty object passes; whether that is enough
// is up to the caller.
std::optional<QJsonObject> object(const QByteArray &body, const QStringList &keys, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = u"The body must be a JSON object."_s;
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!keys.contains(it.key())) {
            *error = u"Unknown key \"%1\"; known keys: %2."_s.arg(it.key(), keys.join(u", "_s));
            return std::nullopt;
        }
    }
    return o;
}

// Reads an optional whole number within [low, high]; null counts as absent.
bool readInteger(const QJsonObject &o, const QString &key, qint64 low, qint64 high,
                 std::optional<qint64> &out, QString *error)
{
    const QJsonValue v = o.value(key);
    // Succeeds without touching out, so the caller's optional stays empty and means "not given".
    if (v.isUndefined() || v.isNull())
        return true;
    out = JsonRead::integer(v);
    if (!out || *out < low || *out > high) {
        *error = u"\"%1\" must be a whole number from %2 to %3."_s.arg(key).arg(low).arg(high);
        return false;
    }
    return true;
}

std::optional<Figures> figures(const QByteArray &body, qint64 lowest, QString *error)
{
    constexpr qint64 limit = qint64(1) << 53;
    const auto o = object(body, {u"words"_s, u"netWords"_s, u"minutes"_s}, error);
    Figures f;
    // The chain stops at the first failure, which keeps that message in *error and makes sure *o
    // is read only if the object is there. netWords may be negative even when lowest is 0.
    if (!o || !readInteger(*o, u"words"_s, lowest, limit, f.words, error)
        || !readInteger(*o, u"netWords"_s, -limit, limit, f.netWords, error)
        || !readInteger(*o, u"minutes"_s, lowest, limit, f.minutes, error))
        return std::nullopt;
    return f;
}

std::optional<QByteArray> headerText(const QJsonObject &o, const QString &key, QString *error)
{
    const auto text = JsonRead::string(o.value(key));
    // Line breaks would let the value end the header and start another.
    if (!text || text->contains(QLatin1Char('\r')) || text->contains(QLatin1Char('\n'))) {
        *error = u"\"%1\" must be a string on one line."_s.arg(key);
        return std::nullopt;
    }
    return text->toUtf8();
}

} // namespace

std::optional<Figures> counts(const QByteArray &body, QString *error)
{
    constexpr qint64 limit = qint64(1) << 53;
    // Set figures may be negative where added progress may not: "words": -5 passes here and is
    // refused by progress().
    return figures(body, -limit, error);
}

std::optional<Figures> progress(const QByteArray &body, QString *error)
{
    return figures(body, 0, error);
}

std::optional<Fault> fault(const QByteArray &body, QString *error)
{
    const auto o = object(body,
                          {u"status"_s, u"retryAfter"_s, u"location"_s, u"body"_s, u"cutBody"_s, u"delayMs"_s,
                           u"times"_s, u"drop"_s},
                          error);
    if (!o)
        return std::nullopt;
    Fault f;
    std::optional<qint64> status, delayMs, times;
    // These ranges also make the casts to int below lossless; the largest value, 1000000, fits
    // easily.
    if (!readInteger(*o, u"status"_s, 100, 599, status, error)
        || !readInteger(*o, u"delayMs"_s, 0, 600000, delayMs, error)
        || !readInteger(*o, u"times"_s, 1, 1000000, times, error))
        return std::nullopt;
    if (status)
        f.status = int(*status);
    f.delayMs = int(delayMs.value_or(0));
    // Without "times" the fault strikes one request.
    f.times = int(times.value_or(1));
    if (o->contains(u"retryAfter"_s)) {
        f.retryAfter = headerText(*o, u"retryAfter"_s, error);
        if (!f.retryAfter)
            return std::nullopt;
    }
    if (o->contains(u"location"_s)) {
        f.location = headerText(*o, u"location"_s, error);
        if (!f.location)
            return std::nullopt;
    }
    if (o->contains(u"body"_s)) {
        const auto text = JsonRead::string(o->value(u"body"_s));
        if (!text) {
            *error = u"\"body\" must be a string."_s;
            return std::nullopt;
        }
        f.body = text->toUtf8();
    }
    // The pairs point at the members of f, so one loop body checks and stores both flags.
    for (const auto &[key, flag] : {std::pair{u"drop"_s, &f.drop}, std::pair{u"cutBody"_s, &f.cutBody}}) {
        if (!o->contains(key))
            continue;
        const auto value = JsonRead::boolean(o->value(key));
        if (!value) {
            *error = u"\"%1\" must be true or false."_s.arg(key);
            return std::nullopt;
        }
        *flag = *value;
    }
    // Tests the flag's value, not its presence, so "drop": false may stand beside a status. Both
    // together are refused because serveWithFault() looks at drop first and would ignore the
    // status.
    if (f.drop && status) {
        *error = u"A dropped request gets no status; leave out \"status\" or \"drop\"."_s;
        return std::nullopt;
    }
    // These parts are used only for a reply with a status. The body is looked up by key because an
    // empty string given as "body" would look the same in f.body as none at all.
    if (!status && (f.retryAfter || f.location || f.cutBody || o->contains(u"body"_s))) {
        *error = u"\"retryAfter\", \"location\", \"body\" and \"cutBody\" need a \"status\"."_s;
        return std::nullopt;
    }
    // Looks at whether the delay was given, not at its size: "delayMs": 0 is accepted and leads to
    // a normal answer, while "times": 3 alone is refused.
    if (!status && !f.drop && !delayMs) {
        *error = u"A fault needs \"status\", \"delayMs\" or \"drop\"."_s;
        return std::nullopt;
    }
    return f;
}

} // namespace RequestBodies
