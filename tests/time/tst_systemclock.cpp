/*
 * Checks that SystemClock takes its time zone from a given localtime file, and follows that file
 * when it changes under an existing clock. Each test sets the file up in its own temporary folder
 * with place(), asks the clock, and compares the answer with the expected zone, by its rules or by
 * its id. TZ is unset before the first test, and the one test that sets it unsets it again.
 */
#include "time/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString zoneInfo = u"/usr/share/zoneinfo/"_s;

enum class Form { Link, Copy, CopyInPlace };

// Puts the zone in place as the tools do: a new link or copy beside the
// file, renamed over it; or, for CopyInPlace, the file itself rewritten.
bool place(Form form, const QString &zone, const QString &path)
{
    // The new name is in the same folder, so the rename stays within one file system and replaces
    // the old file in one step.
    const QString target = form == Form::CopyInPlace ? path : path + u".#new"_s;
    if (form == Form::Link) {
        // A zone that starts with a slash is taken as a path, which lets a link point outside the
        // zone folder; a name such as Asia/Tokyo is looked up under zoneInfo.
        if (!QFile::link(zone.startsWith(u'/') ? zone : zoneInfo + zone, target))
            return false;
    } else {
        QFile source(zoneInfo + zone);
        QFile copy(target);
        // An empty source would pass the length comparison as 0 == 0, so its size is checked as
        // well.
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || copy.write(source.readAll()) != source.size() || source.size() == 0)
            return false;
    }
    // The copy went out of scope above, which closed it, so its data is written before the rename.
    // A file rewritten in place needs no rename.
    return target == path
        || std::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// Same rules: the same offsets in winter and in summer, on both sides of
// the equator.
bool sameRules(const QTimeZone &a, const QTimeZone &b)
{
    // One sample would not do, since zones can agree for half the year. New York is at -5 and -4
    // hours on these dates, Sydney at +11 and +10.
    for (const QDateTime &at : {QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC),
                                QDateTime(QDate(2025, 7, 15), QTime(12, 0), Qt::UTC)}) {
        if (a.offsetFromUtc(at) != b.offsetFromUtc(at))
            return false;
    }
    return true;
}

} // namespace

class TestSystemClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // TZ would override the zone file; these tests are about the file.
        qunsetenv("TZ");
    }

    void zoneFollowsTheZoneFile_data()
    {
        QTest::addColumn<Form>("formBefore");
        QTest::addColumn<QString>("before");
        QTest::addColumn<Form>("formAfter");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("named"); // a link names its zone exactly
        QTest::newRow("link to link") << Form::Link << u"Etc/UTC"_s << Form::Link << u"Asia/Tokyo"_s << true;
        QTest::newRow("copy to copy") << Form::Copy << u"Etc/UTC"_s << Form::Copy << u"America/New_York"_s << false;
        QTest::newRow("copy rewritten in place")
            << Form::Copy << u"Europe/Berlin"_s << Form::CopyInPlace << u"Asia/Kolkata"_s << false;
        QTest::newRow("link to copy") << Form::Link << u"Asia/Tokyo"_s << Form::Copy << u"Australia/Sydney"_s
                                      << false;
        QTest::newRow("copy to link") << Form::Copy << u"America/New_York"_s << Form::Link << u"Europe/Berlin"_s
                                      << true;
    }
    void zoneFollowsTheZoneFile()
    {
        QFETCH(Form, formBefore);
        QFETCH(QString, before);
        QFETCH(Form, formAfter);
        QFETCH(QString, after);
        QFETCH(bool, named);
        QTemporaryDir etc;
        const QString localtime = etc.filePath(u"localtime"_s);
        QVERIFY(place(formBefore, before, localtime));

        const SystemClock clock(localtime);
        // This first question matters for the second: a clock that kept this answer would fail the
        // check after the change.
        QVERIFY(sameRules(clock.timeZone(), QTimeZone(before.toUtf8())));
        // The same clock, asked again after the change.
        QVERIFY(place(formAfter, after, localtime));
        const QTimeZone zone = clock.timeZone();
        QVERIFY2(sameRules(zone, QTimeZone(after.toUtf8())), zone.id().constData());
        // A copied file does not tell its zone's name, and several zones can share the same rules,
        // so the id is compared only for links.
        if (named)
            QCOMPARE(zone.id(), after.toUtf8());
    }

    void linkOutsideTheZoneFolderIsReadForItsRules()
    {
        QTemporaryDir etc;
        const QString localtime = etc.filePath(u"localtime"_s);
        const QString elsewhere = etc.filePath(u"zone"_s);
        QVERIFY(place(Form::Copy, u"Asia/Kolkata"_s, elsewhere));
        // The link leads to a file called "zone", whose path says nothing about Asia/Kolkata. Only
        // its content can give the offset of +5:30.
        QVERIFY(place(Form::Link, elsewhere, localtime));
        QVERIFY(sameRules(SystemClock(localtime).timeZone(), QTimeZone("Asia/Kolkata")));
    }

    void tzOverridesTheZoneFile()
    {
        QTemporaryDir etc;
        const QString localtime = etc.filePath(u"localtime"_s);
        QVERIFY(place(Form::Link, u"America/New_York"_s, localtime));
        qputenv("TZ", "Asia/Tokyo");
        // A failed QCOMPARE returns from the function at once; the guard unsets TZ then too, so it
        // can't leak into another test.
        const auto unset = qScopeGuard([] { qunsetenv("TZ"); });
        QCOMPARE(SystemClock(localtime).timeZone().id(), "Asia/Tokyo"_ba);
    }
};

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
