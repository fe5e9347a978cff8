/*
 * Reads typed numbers by hand into 64-bit counts. The ends are trimmed, the digits are gathered
 * with an overflow test before each step, and the setup readings then take blank text as 0, refuse
 * negatives and cap minutes. Unreadable text gives an empty optional, so it can't be mistaken for
 * a typed 0.
 */
#include "windows/GoalInput.h"

#include <algorithm>
#include <limits>

namespace GoalInput {

namespace {

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::optional<Count> setupValue(const QString &text, std::optional<Count> cap)
{
    if (trimmed(text).isEmpty())
        return Count(0);
    const std::optional<Count> n = wholeNumber(text);
    if (!n || *n < 0)
        return std::nullopt;
    return cap ? std::min(*n, *cap) : *n;
}

} // namespace

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<Count> wholeNumber(const QString &text)
{
    const QString number = trimmed(text);
    const bool negative = number.startsWith(u'-');
    const qsizetype digitsFrom = negative || number.startsWith(u'+') ? 1 : 0;
    // Empty text or a lone sign has no digits; without this test "-" would read as 0.
    if (number.size() == digitsFrom)
        return std::nullopt;
    // Counted towards the sign's side, so the smallest 64-bit number fits too.
    Count value = 0;
    constexpr Count low = std::numeric_limits<Count>::min();
    constexpr Count high = std::numeric_limits<Count>::max();
    for (qsizetype i = digitsFrom; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (negative) {
            // Tested before multiplying, because signed overflow is undefined. Scaled down to 8
            // bits: after -12, a digit 8 gives (-128 + 8) / 10 = -12, so -128 passes, while a 9
            // gives -11 and is refused.
            if (value < (low + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (high - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::optional<Count> words(const QString &text)
{
    return setupValue(text, std::nullopt);
}

std::optional<Count> minutes(const QString &text)
{
    return setupValue(text, minutesCap);
}

} // namespace GoalInput
