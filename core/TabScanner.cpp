/*
 * Produces the AppleScript for one browser by filling three markers in a fixed template. When run,
 * the script walks the tabs of each window, takes the host out of the address, and points a
 * blocked tab at the redirect with its host appended. It returns the number of tabs it changed.
 */
#include "TabScanner.h"

#include <utility>

namespace TabScanner {

namespace {

constexpr char16_t scriptTemplate[] = uR"(on hostOf(u)
    set oldTID to AppleScript's text item delimiters
    set h to ""
    try
        set AppleScript's text item delimiters to "://"
        if (count of text items of u) > 1 then
            set afterScheme to text item 2 of u
            set AppleScript's text item delimiters to "/"
            set h to text item 1 of afterScheme
            set AppleScript's text item delimiters to ":"
            set h to text item 1 of h
        end if
    end try
    set AppleScript's text item delimiters to oldTID
    return h
end hostOf

on isBlocked(h, blockedList)
    if h is "" then return false
    repeat with d in blockedList
        set d to d as text
        if h is d or h ends with ("." & d) then return true
    end repeat
    return false
end isBlocked

set blockedList to {@DOMAINS@}
set n to 0
tell application "@APP@"
    repeat with w in windows
        try
            repeat with t in tabs of w
                set u to ""
                try
                    set u to (URL of t) as text
                end try
                if my isBlocked(my hostOf(u), blockedList) then
                    set URL of t to "@REDIRECT@" & my hostOf(u)
                    set n to n + 1
                end if
            end repeat
        end try
    end repeat
end tell
return n)";

} // namespace

QString script(const QString &app, const QStringList &domains, const QString &redirect)
{
    QStringList quoted;
    quoted.reserve(domains.size());
    for (const QString &d : domains)
        quoted << QLatin1Char('"') + d + QLatin1Char('"');
    // The markers come in this order; the text is cut at each one, so
    // nothing inserted is ever searched for a marker.
    const QString source = QString::fromUtf16(scriptTemplate);
    const std::pair<QLatin1String, QString> inserts[] = {
        {QLatin1String("@DOMAINS@"), quoted.join(QLatin1String(", "))},
        {QLatin1String("@APP@"), app},
        {QLatin1String("@REDIRECT@"), redirect},
    };
    QString text;
    qsizetype from = 0;
    for (const auto &[marker, value] : inserts) {
        // The search resumes behind the previous marker, so this table must follow the template's
        // order; a marker out of place would not be found.
        const qsizetype at = source.indexOf(marker, from);
        text += QStringView(source).mid(from, at - from);
        text += value;
        from = at + marker.size();
    }
    text += QStringView(source).mid(from);
    return text;
}

} // namespace TabScanner
