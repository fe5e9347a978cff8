/*
 * Turns a kind of sprint and the text typed for it into a checked number and the words shown
 * around it. The functions keep no state: the caller passes the kind each time, and the result of
 * value() can go straight to explanation(), even when it is empty.
 */
#include "windows/SprintForm.h"

using namespace Qt::StringLiterals;

QList<SprintMode> SprintForm::modes()
{
    return {SprintMode::Words, SprintMode::Minutes, SprintMode::WritingTime};
}

QString SprintForm::label(SprintMode mode)
{
    switch (mode) {
    case SprintMode::Words:
        return u"Words"_s;
    case SprintMode::Minutes:
        return u"Minutes"_s;
    case SprintMode::WritingTime:
        return u"Writing time"_s;
    }
    return {};
}

// The text has to pass value() itself, because the window also uses it as the first entry of each
// kind.
QString SprintForm::placeholder(SprintMode mode)
{
    return mode == SprintMode::Words ? u"250"_s : u"25"_s;
}

QString SprintForm::unit(SprintMode mode)
{
    switch (mode) {
    case SprintMode::Words:
        return u"more words"_s;
    case SprintMode::Minutes:
        return u"minutes"_s;
    case SprintMode::WritingTime:
        return u"more minutes of writing"_s;
    }
    return {};
}

int SprintForm::limit(SprintMode mode)
{
    return mode == SprintMode::Words ? 100000 : 600;
}

// After trimming, " +25 " gives 25 and "-5" gives none; 900 becomes 600 for minutes but stays 900
// for words.
std::optional<int> SprintForm::value(SprintMode mode, const QString &text)
{
    // Only spaces and tabs are trimmed; anything else makes it no number.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    const QStringView number = QStringView(text).sliced(begin, end - begin);

    const qsizetype digitsFrom = !number.isEmpty() && (number.front() == u'+' || number.front() == u'-') ? 1 : 0;
    // True for an empty text (0 == 0) and for a lone sign (1 == 1).
    if (number.size() == digitsFrom)
        return std::nullopt;
    // Checked digit by digit because toLongLong skips surrounding whitespace, so a line break
    // beside the number would get through.
    for (qsizetype i = digitsFrom; i < number.size(); ++i) {
        if (number.at(i) < u'0' || number.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A number too large for qlonglong fails here and gives none, not the limit.
    const qlonglong parsed = number.toLongLong(&ok, 10);
    if (!ok || parsed <= 0)
        return std::nullopt;
    return int(std::min<qlonglong>(parsed, limit(mode)));
}

QString SprintForm::explanation(SprintMode mode, std::optional<int> value)
{
    const int n = value.value_or(0);
    switch (mode) {
    case SprintMode::Words:
        return u"Starts at 0 and ends once you've written %1 more words in Quillstreak."_s.arg(n);
    case SprintMode::Minutes:
        return u"A plain clock: blocks for %1 minutes, however much you write. The tray icon counts down."_s.arg(n);
    case SprintMode::WritingTime:
        return u"Ends once you've spent %1 more minutes writing in Quillstreak. Time away from the page doesn't "
               u"count, so this one waits for you to write. It can finish a minute or so late, because Quillstreak "
               u"counts your time as it saves."_s.arg(n);
    }
    return {};
}
