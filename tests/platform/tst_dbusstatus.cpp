/*
 * Publishes status reports through a DBusStatus on the session bus and reads them back over a
 * second connection, then checks the text and JSON that StatusCommand makes of a report. Requests
 * are built by propertiesCall and sent by answered, which keeps the event loop running so that the
 * object in this same thread can reply. Change signals gather in a Changes object. The line tests
 * need no bus traffic: they turn a report into output, and into properties and back.
 */
#include "platform/linux/desktop/DBusStatus.h"
#include "platform/linux/desktop/StatusCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Before the data tables that use it: an optimised build instantiates it there.
Q_DECLARE_METATYPE(StatusReport)

namespace {

const StatusReport blocking{true, u"120/500"_s, 120, 500, 5, 20, 0, u"words"_s};

// The arguments go in the order the member expects: the interface, then the property name, then
// for Set the new value.
QDBusMessage propertiesCall(const QString &member, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DBusStatus::serviceName),
                                                       QString::fromLatin1(DBusStatus::objectPath),
                                                       u"org.freedesktop.DBus.Properties"_s, member);
    call.setArguments(args);
    return call;
}

// The call answered, while this thread's event loop runs: the object it
// asks lives in this process.
QDBusMessage answered(QDBusConnection &bus, const QDBusMessage &call)
{
    // A blocking call would stop the loop that has to deliver the request to the status object, so
    // no answer could come.
    QDBusPendingCall pending = bus.asyncCall(call);
    // Unanswered, the reply is an error, which the caller's checks show.
    (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 5000);
    return pending.reply();
}

// Collects PropertiesChanged of the status object.
class Changes : public QObject {
    Q_OBJECT
public:
    // One map for each signal accepted, in order of arrival, holding the values that signal
    // carried.
    QList<QVariantMap> seen;
public Q_SLOTS:
    // The connection names this slot by a string, so its name and parameter types must match the
    // SLOT() text below; a mismatch shows only at run time.
    void changed(const QString &interface, const QVariantMap &values, const QStringList &)
    {
        if (interface == QLatin1StringView(DBusStatus::interfaceName))
            seen << values;
    }
};

} // namespace

// The status object on a private session bus, read as a bar would, and the
// lines `inkfence --status` makes of it.
class TestDBusStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here keeps every other test from running, the line tests included.
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs on with-private-bus.sh"); }

    void propertiesAreReadAndChangesTold()
    {
        DBusStatus status(QDBusConnection::sessionBus());
        QVERIFY(status.isRegistered());
        status.publish(blocking);

        // Another connection, as a bar's.
        QDBusConnection reader = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"reader"_s);
        const QDBusReply<QVariantMap> all =
            answered(reader, propertiesCall(u"GetAll"_s, {u"com.quillstreak.Inkfence1"_s}));
        QVERIFY2(all.isValid(), qPrintable(all.error().message()));
        QCOMPARE(all.value(), DBusStatus::properties(blocking));
        // QVariant compares numbers by value across integer types, so the map comparison alone
        // would not notice a changed wire type.
        QCOMPARE(all.value().value(u"Words"_s).metaType(), QMetaType::fromType<quint64>());
        QCOMPARE(all.value().value(u"SprintEnds"_s).metaType(), QMetaType::fromType<qint64>());
        const QDBusReply<QDBusVariant> title =
            answered(reader, propertiesCall(u"Get"_s, {u"com.quillstreak.Inkfence1"_s, u"Title"_s}));
        QCOMPARE(title.value().variant().toString(), u"120/500"_s);
        // The value is wrapped in a QDBusVariant as Set requires, so the error is not owed to a
        // malformed call.
        const QDBusMessage set = answered(reader,
            propertiesCall(u"Set"_s, {u"com.quillstreak.Inkfence1"_s, u"Title"_s, QVariant::fromValue(QDBusVariant(u"x"_s))}));
        QCOMPARE(set.type(), QDBusMessage::ErrorMessage);
        const QDBusMessage other = answered(reader, propertiesCall(u"Get"_s, {u"org.example.Other"_s, u"Title"_s}));
        QCOMPARE(other.type(), QDBusMessage::ErrorMessage);

        Changes changes;
        QVERIFY(reader.connect(QString::fromLatin1(DBusStatus::serviceName), QString::fromLatin1(DBusStatus::objectPath),
                               u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, &changes,
                               SLOT(changed(QString, QVariantMap, QStringList))));
        // Title and goal stay as they were, so the signal must leave them out and carry just the
        // three values changed here.
        StatusReport met = blocking;
        met.blocking = false;
        met.words = 512;
        met.stage = u"met"_s;
        status.publish(met);
        status.publish(met); // nothing new: nothing told
        QTRY_COMPARE(changes.seen.size(), 1);
        // The first signal already satisfies the check above; a second one would need this time to
        // arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(changes.seen.size(), 1);
        QCOMPARE(changes.seen.first(), (QVariantMap{{u"Blocking"_s, false},
                                                    {u"Words"_s, QVariant::fromValue<quint64>(512)},
                                                    {u"Stage"_s, u"met"_s}}));
        QDBusConnection::disconnectFromBus(u"reader"_s);
    }

    void lines_data()
    {
        QTest::addColumn<StatusReport>("report");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::newRow("blocking, words and minutes")
            << blocking << u"120/500"_s
            << uR"({"class":"blocking","percentage":24,"text":"120/500","tooltip":"Blocking: 120 of 500 words, 5 of 20 minutes today"})"_s;
        StatusReport minutes = blocking;
        // Without a word goal the words leave the tooltip and the percentage comes from the
        // minutes: 5 of 20 is 25, where 120 of 500 gave 24.
        minutes.goal = 0;
        minutes.stage = u"minutes"_s;
        QTest::newRow("a minutes goal only")
            << minutes << u"120/500"_s
            << uR"({"class":"blocking","percentage":25,"text":"120/500","tooltip":"Blocking: 5 of 20 minutes today"})"_s;
        // The empty title falls back to a fixed text, and 600 of 500 words shows as 100 percent,
        // not 120.
        StatusReport met{false, QString(), 600, 500, 0, 0, 0, u"met"_s};
        QTest::newRow("met, no title") << met << u"Inkfence"_s
                                       << uR"({"class":"done","percentage":100,"text":"Inkfence","tooltip":"Not blocking: 600 of 500 words today"})"_s;
    }
    void lines()
    {
        QFETCH(StatusReport, report);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QCOMPARE(StatusCommand::line(report, false), text);
        QCOMPARE(StatusCommand::line(report, true), json);
        QCOMPARE(StatusCommand::fromProperties(DBusStatus::properties(report)), report);
    }
};

QTEST_GUILESS_MAIN(TestDBusStatus)
#include "tst_dbusstatus.moc"
