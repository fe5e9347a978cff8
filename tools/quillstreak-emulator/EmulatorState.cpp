/*
 * Issues tokens, adds up writing figures and hands out a pending fault a set number of times. A
 * figure that was not set stays absent until an amount for it arrives, and toJson() leaves its key
 * out.
 */
#include "EmulatorState.h"

#include "ServiceConfig.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Figures stay within what a JSON number carries exactly, however often the
// writing page adds to them.
qint64 boundedSum(qint64 a, qint64 b)
{
    // With both operands within 2^53 the sum is at most 2^54, so it can't overflow before the
    // clamp.
    constexpr qint64 limit = qint64(1) << 53;
    return std::clamp(a + b, -limit, limit);
}

void add(std::optional<qint64> &figure, const std::optional<qint64> &amount)
{
    // No amount leaves the figure alone, so an unset one doesn't turn into 0.
    if (amount)
        figure = boundedSum(figure.value_or(0), *amount);
}

} // namespace

QJsonObject Figures::toJson(bool withMinutes) const
{
    QJsonObject o;
    if (words)
        o.insert(u"words"_s, *words);
    if (netWords)
        o.insert(u"netWords"_s, *netWords);
    if (minutes && withMinutes)
        o.insert(u"minutes"_s, *minutes);
    return o;
}

QString EmulatorState::issueToken()
{
    std::array<quint32, 8> words; // 32 bytes
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // The 32 bytes become 43 URL-safe characters without padding.
    const QByteArray raw(reinterpret_cast<const char *>(words.data()), sizeof(words));
    const QString token = QString::fromLatin1(ServiceConfig::tokenPrefix)
        + QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_tokens.insert(token);
    return token;
}

void EmulatorState::addProgress(const Figures &progress)
{
    add(m_figures.words, progress.words);
    add(m_figures.netWords, progress.netWords);
    add(m_figures.minutes, progress.minutes);
}

std::optional<Fault> EmulatorState::takeFault()
{
    if (!m_fault)
        return std::nullopt;
    // Copied first, because the reset below destroys the stored fault. With times at 2, two calls
    // return it and the third returns nothing.
    Fault fault = *m_fault;
    if (--m_fault->times <= 0)
        m_fault.reset();
    return fault;
}

void EmulatorState::reset()
{
    m_tokens.clear();
    m_figures = {};
    m_fault.reset();
    m_requests = {};
}
