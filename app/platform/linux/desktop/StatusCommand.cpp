/*
 * Implements the --status command: it reads the properties DBusStatus exports, turns them back
 * into a StatusReport and prints that as plain text or as one JSON object. A single run reads once
 * and exits. With --watch, a Watch object keeps a copy of the properties, merges change signals
 * into it and reads everything afresh when the service name gets an owner. Status lines go to
 * stdout and messages to stderr, so a consumer can parse stdout alone.
 */
#include "platform/linux/desktop/StatusCommand.h"

#include "platform/linux/desktop/DBusStatus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace StatusCommand {

namespace {

const QString service = QString::fromLatin1(DBusStatus::serviceName);
const QString path = QString::fromLatin1(DBusStatus::objectPath);
const QString interface = QString::fromLatin1(DBusStatus::interfaceName);
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

int percentOf(quint64 done, quint64 target)
{
    // Rounds down and caps: 250 of 400 gives 62, 900 of 400 gives 100. A target of zero counts as
    // reached, which also avoids dividing by it.
    return target == 0 ? 100 : int(std::min<quint64>(100, done * 100 / target));
}

void print(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    // Into a pipe stdout is buffered in blocks; without the flush a reader would get the lines of
    // --watch late.
    std::fflush(stdout);
}

// Everything at once, from the running Inkfence only: the call never starts
// one.
std::optional<QVariantMap> readAll(QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, u"GetAll"_s);
    call << interface;
    call.setAutoStartService(false);
    const QDBusReply<QVariantMap> reply = bus.call(call, QDBus::Block, 5000);
    // An absent service, a refusal and a timeout after five seconds all end here, and callers
    // treat them alike as not running.
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

// Follows the status through changes and restarts, printing a line each
// time it changes.
class Watch final : public QObject {
    Q_OBJECT
public:
    Watch(QDBusConnection bus, bool json)
        : m_bus(std::move(bus))
        , m_json(json)
        , m_watcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        // Subscribed before the first read, so a change that falls between the two still arrives
        // as a signal.
        m_bus.connect(service, path, propertiesInterface, u"PropertiesChanged"_s, this,
                      SLOT(changed(QString, QVariantMap, QStringList)));
        connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &Watch::readAgain);
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { show(std::nullopt); });
        readAgain();
    }

private Q_SLOTS:
    void changed(const QString &of, const QVariantMap &values, const QStringList &)
    {
        // Changes count only on top of a full reading. Built from a partial set alone, a line
        // would show zeros for the properties that are missing.
        if (of != interface || !m_properties)
            return;
        // The signal names just what changed; the other properties keep their values from the last
        // reading.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_properties->insert(it.key(), it.value());
        show(m_properties);
    }

private:
    void readAgain()
    {
        const std::optional<QVariantMap> all = readAll(m_bus);
        if (!all)
            std::fputs("inkfence: Inkfence isn't running; waiting for it.\n", stderr);
        show(all);
    }
    void show(const std::optional<QVariantMap> &properties)
    {
        m_properties = properties;
        const QString text = properties ? line(fromProperties(*properties), m_json) : notRunningLine(m_json);
        // Changes that don't alter the text print nothing: in plain mode a new word count under
        // the same title is silent. Since m_last starts empty, a plain watch begun while Inkfence
        // is absent prints no blank line, but one is printed when Inkfence goes away after a title
        // was shown.
        if (text != m_last)
            print(text);
        m_last = text;
    }

    QDBusConnection m_bus;
    bool m_json;
    // Declared after m_bus because it is constructed from it; members are initialised in the order
    // of their declaration.
    QDBusServiceWatcher m_watcher;
    std::optional<QVariantMap> m_properties;
    QString m_last;
};

} // namespace

// The counterpart of DBusStatus::properties(): the keys have to match. A property that is absent
// reads as false, zero or empty instead of failing.
StatusReport fromProperties(const QVariantMap &p)
{
    StatusReport r;
    r.blocking = p.value(u"Blocking"_s).toBool();
    r.title = p.value(u"Title"_s).toString();
    r.words = p.value(u"Words"_s).toULongLong();
    r.goal = p.value(u"Goal"_s).toULongLong();
    r.minutes = p.value(u"Minutes"_s).toULongLong();
    r.minutesGoal = p.value(u"MinutesGoal"_s).toULongLong();
    r.sprintEnds = p.value(u"SprintEnds"_s).toLongLong();
    r.stage = p.value(u"Stage"_s).toString();
    return r;
}

QString line(const StatusReport &r, bool json)
{
    const QString text = r.title.isEmpty() ? u"Inkfence"_s : r.title;
    if (!json)
        return text;
    QStringList parts;
    // Words are left out only when there is a minutes goal and no word goal, so the tooltip has at
    // least one part. With goals of 500 words and 30 minutes it names both.
    if (r.goal > 0 || r.minutesGoal == 0)
        parts << u"%1 of %2 words"_s.arg(r.words).arg(r.goal);
    if (r.minutesGoal > 0)
        parts << u"%1 of %2 minutes"_s.arg(r.minutes).arg(r.minutesGoal);
    const QString tooltip =
        (r.blocking ? u"Blocking: "_s : u"Not blocking: "_s) + parts.join(u", "_s) + u" today"_s;
    // The stage picks the goal that is measured: "met" is 100 whatever the counts, "minutes" uses
    // the minutes, and any other stage uses the words, so 300 of 500 gives 60.
    const int percentage = r.stage == u"met"_s  ? 100
                           : r.stage == u"minutes"_s ? percentOf(r.minutes, r.minutesGoal)
                                                     : percentOf(r.words, r.goal);
    // Blocking wins over a met goal: a report that is both gets the class "blocking".
    const QString kind = r.blocking ? u"blocking"_s : r.stage == u"met"_s ? u"done"_s : u"open"_s;
    const QJsonObject o{{u"text"_s, text}, {u"tooltip"_s, tooltip}, {u"class"_s, kind}, {u"percentage"_s, percentage}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Has the same keys as line(), so a JSON consumer needs no special case. Plain text is empty.
QString notRunningLine(bool json)
{
    if (!json)
        return {};
    const QJsonObject o{{u"text"_s, QString()}, {u"tooltip"_s, u"Inkfence isn't running"_s}, {u"class"_s, u"stopped"_s},
                        {u"percentage"_s, 0}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Exit codes: 0 after a printed status, 2 for an unknown option, 3 when no status could be read.
// With --watch the code is that of the event loop.
int run(int argc, char *argv[])
{
    bool json = false;
    bool watch = false;
    // Starts at 2, since the usage puts --status itself first. Options are checked before the
    // application object and the bus connection exist.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--watch") == 0)
            watch = true;
        else {
            std::fprintf(stderr, "inkfence: unknown option %s\nusage: inkfence --status [--json] [--watch]\n", argv[i]);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (watch) {
        // The constructor already reads and shows the current status; the event loop then delivers
        // the changes.
        Watch follow(bus, json);
        return QCoreApplication::exec();
    }
    // Without a session bus the result is the same as with no Inkfence running.
    const std::optional<QVariantMap> all = bus.isConnected() ? readAll(bus) : std::nullopt;
    if (!all) {
        std::fputs("inkfence: Inkfence isn't running.\n", stderr);
        return 3;
    }
    print(line(fromProperties(*all), json));
    return 0;
}

} // namespace StatusCommand

#include "StatusCommand.moc"
