/*
 * Ranks two version texts by splitting each into release parts and pre-release identifiers, then
 * comparing these pair by pair until one pair differs. The release parts decide first, and the
 * pre-release is looked at only when they tie.
 */
#include "VersionOrder.h"

#include <QList>

namespace {

// Only the digits 0 to 9 count, so "-1" or an empty part is not a number.
bool isNumber(QStringView part)
{
    if (part.isEmpty())
        return false;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Whole numbers of any length, compared without converting them, so a
// build number longer than 64 bits can't overflow into a wrong order.
std::weak_ordering compareNumbers(QStringView a, QStringView b)
{
    // One digit is kept, so "000" becomes "0" and equals it. With leading zeros gone, the longer
    // number is the larger, and at equal length character order is numeric order.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? std::weak_ordering::less : std::weak_ordering::greater;
    const int c = a.compare(b);
    return c == 0 ? std::weak_ordering::equivalent : c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
}

std::weak_ordering compareTexts(QStringView a, QStringView b)
{
    // Parts differing only in case are equivalent though not identical, hence the weak ordering.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c == 0 ? std::weak_ordering::equivalent : c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
}

// One part: numbers by value, numbers before text, text by its letters. An
// empty part ("1..2", or no version at all) counts as 0.
std::weak_ordering compareParts(QStringView a, QStringView b)
{
    if (a.isEmpty())
        a = u"0";
    if (b.isEmpty())
        b = u"0";
    const bool na = isNumber(a);
    const bool nb = isNumber(b);
    if (na && nb)
        return compareNumbers(a, b);
    if (na != nb)
        return na ? std::weak_ordering::less : std::weak_ordering::greater;
    return compareTexts(a, b);
}

// The views point into the caller's text, which must outlive them.
struct Split {
    QList<QStringView> release;
    QList<QStringView> preRelease; // empty: a final release
};

Split split(QStringView version)
{
    version = version.trimmed();
    // Build metadata goes first, so a dash inside it, as in "1.0+a-b", doesn't start a
    // pre-release.
    if (const qsizetype plus = version.indexOf(u'+'); plus >= 0)
        version = version.left(plus);
    Split s;
    QStringView pre;
    if (const qsizetype dash = version.indexOf(u'-'); dash >= 0) {
        pre = version.mid(dash + 1);
        version = version.left(dash);
    }
    s.release = version.split(u'.');
    // Null means there was no dash at all, which marks a final release.
    if (!pre.isNull())
        s.preRelease = pre.split(u'.');
    return s;
}

} // namespace

namespace VersionOrder {

// For "1.10" and "1.9" the first parts tie, then 10 beats 9 by its length, so the result is
// greater.
std::weak_ordering compare(QStringView a, QStringView b)
{
    const Split sa = split(a);
    const Split sb = split(b);
    const qsizetype parts = std::max(sa.release.size(), sb.release.size());
    for (qsizetype i = 0; i < parts; ++i) {
        // "1.2" is "1.2.0": a missing part counts as 0.
        const QStringView pa = i < sa.release.size() ? sa.release[i] : QStringView(u"0");
        const QStringView pb = i < sb.release.size() ? sb.release[i] : QStringView(u"0");
        if (const auto c = compareParts(pa, pb); c != 0)
            return c;
    }
    const bool finalA = sa.preRelease.isEmpty();
    const bool finalB = sb.preRelease.isEmpty();
    if (finalA || finalB) {
        if (finalA == finalB)
            return std::weak_ordering::equivalent;
        return finalA ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    // Only the shared identifiers are compared here; if they tie, the shorter list ranks lower, so
    // "1.0-rc" comes before "1.0-rc.1".
    const qsizetype ids = std::min(sa.preRelease.size(), sb.preRelease.size());
    for (qsizetype i = 0; i < ids; ++i) {
        if (const auto c = compareParts(sa.preRelease[i], sb.preRelease[i]); c != 0)
            return c;
    }
    if (sa.preRelease.size() == sb.preRelease.size())
        return std::weak_ordering::equivalent;
    return sa.preRelease.size() < sb.preRelease.size() ? std::weak_ordering::less : std::weak_ordering::greater;
}

} // namespace VersionOrder
