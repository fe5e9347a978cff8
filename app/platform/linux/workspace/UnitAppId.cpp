/*
 * Works out which app a process belongs to from its cgroup file or from the name of a systemd
 * unit. cgroupPath() picks the path out of the file's text, fromPath() tries its segments from the
 * deepest up, and fromUnit() hands each one to the reader for its prefix and suffix. Launcher,
 * Flatpak and D-Bus names are split with their escapes still in place and unescaped last, because
 * a bare dash separates words while an escaped one belongs to the id.
 */
#include "platform/linux/workspace/UnitAppId.h"

#include <QRegularExpression>

namespace UnitAppId {

namespace {

// The words launchers put between "app-" and the id: GNOME Shell and
// gnome-session ("gnome"), Plasma ("KDE", "kde" and "plasma" by version),
// Xfce, COSMIC, MATE, Cinnamon, Budgie, LXQt, Pantheon, Deepin, and the
// Wayland compositors and launchers that follow the convention (niri, sway,
// Hyprland, Wayfire, river, labwc, and uwsm/app2unit naming the compositor).
const QStringList &knownLaunchers()
{
    static const QStringList list{
        QStringLiteral("gnome"),    QStringLiteral("kde"),      QStringLiteral("plasma"),
        QStringLiteral("xfce"),     QStringLiteral("xfce4"),    QStringLiteral("cosmic"),
        QStringLiteral("mate"),     QStringLiteral("cinnamon"), QStringLiteral("budgie"),
        QStringLiteral("lxqt"),     QStringLiteral("lxde"),     QStringLiteral("pantheon"),
        QStringLiteral("deepin"),   QStringLiteral("dde"),      QStringLiteral("niri"),
        QStringLiteral("sway"),     QStringLiteral("hyprland"), QStringLiteral("wayfire"),
        QStringLiteral("river"),    QStringLiteral("labwc"),
    };
    return list;
}

bool isKnownLauncher(const QString &word)
{
    // Launchers differ in case: "KDE" and "Hyprland" both match the lower-case entries.
    return knownLaunchers().contains(word, Qt::CaseInsensitive);
}

// Readings of "[<launcher>-]<id>" split at the dashes that are not escaped.
QStringList launcherReadings(const QStringList &words)
{
    // An empty word means a leading, trailing or doubled dash; such a name gives no ids.
    if (words.isEmpty() || words.contains(QString()))
        return {};
    // A lone word is the id itself, even when it is also a launcher's name.
    if (words.size() == 1)
        return {words.first()};
    // Dashes left bare after the first word stay in the id: "gnome-a-b" gives "a-b".
    const QString rest = words.mid(1).join(QLatin1Char('-'));
    if (isKnownLauncher(words.first()))
        return {rest};
    // With an unknown first word both readings stand: "foo-bar" gives "foo-bar", then "bar".
    return {words.join(QLatin1Char('-')), rest};
}

QStringList unescaped(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids) {
        const QString plain = unescape(id);
        // Keeps the order of the readings, the likeliest first, and drops repeats.
        if (!plain.isEmpty() && !out.contains(plain))
            out.append(plain);
    }
    return out;
}

// The app a unit's name words give: "flatpak-<id>" or "[<launcher>-]<id>".
std::optional<UnitApp> fromWords(const QStringList &words, const QString &unit)
{
    // Has to come before the launcher readings: "flatpak" is not a known launcher, so they would
    // add a second id that begins with it.
    if (words.size() >= 2 && words.first() == QLatin1String("flatpak"))
        return UnitApp{Source::Flatpak, unescaped({words.mid(1).join(QLatin1Char('-'))}), unit};
    const QStringList ids = unescaped(launcherReadings(words));
    if (ids.isEmpty())
        return std::nullopt;
    return UnitApp{Source::Launcher, ids, unit};
}

std::optional<UnitApp> appScope(const QString &unit)
{
    // Cuts off "app-" (4) and ".scope" (6): "app-gnome-foo-12.scope" leaves the words gnome, foo
    // and 12.
    QStringList words = unit.mid(4, unit.size() - 4 - 6).split(QLatin1Char('-'));
    // A single word would be the random part alone, with no id before it.
    if (words.size() < 2)
        return std::nullopt;
    words.removeLast(); // the random part makes each launch a unit of its own
    return fromWords(words, unit);
}

std::optional<UnitApp> appService(const QString &unit)
{
    // Cuts off "app-" (4) and ".service" (8). Unlike a scope, a service keeps its last word, as
    // its random part follows an "@".
    QString body = unit.mid(4, unit.size() - 4 - 8);
    if (const qsizetype at = body.indexOf(QLatin1Char('@')); at >= 0)
        body.truncate(at);
    // systemd's autostart generator named its units so before version 248.
    if (body.endsWith(QLatin1String("-autostart")))
        body.chop(10);
    return fromWords(body.split(QLatin1Char('-')), unit);
}

std::optional<UnitApp> snapUnit(const QString &unit)
{
    // A scope must end in a UUID after a dash or a dot; a service has none. Neither name may hold
    // a dot, so the second one ends the snap's name.
    static const QRegularExpression pattern(QStringLiteral(
        "^snap\\.([a-z0-9][a-z0-9-]*)\\.([A-Za-z0-9][A-Za-z0-9-]*?)"
        "(?:[-.][0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.scope|\\.service)$"));
    const QRegularExpressionMatch m = pattern.match(unit);
    if (!m.hasMatch() || m.captured(2) == QLatin1String("hook"))
        return std::nullopt;
    // Joined the way snapd names desktop files: snap "foo" with app "bar" gives "foo_bar".
    return UnitApp{Source::Snap, {m.captured(1) + QLatin1Char('_') + m.captured(2)}, unit};
}

std::optional<UnitApp> dbusService(const QString &unit)
{
    static const QRegularExpression pattern(QStringLiteral("^dbus-:[0-9]+\\.[0-9]+-(.+)@[0-9]+\\.service$"));
    const QRegularExpressionMatch m = pattern.match(unit);
    if (!m.hasMatch())
        return std::nullopt;
    const QStringList ids = unescaped({m.captured(1)});
    if (ids.isEmpty())
        return std::nullopt;
    return UnitApp{Source::DBus, ids, unit};
}

} // namespace

QString unescape(const QString &name)
{
    QByteArray out;
    // Works on bytes, since an escape stands for one byte of UTF-8: "\xc3\xa9" becomes a single
    // character only once both bytes are in place.
    const QByteArray in = name.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            // "\x00" is kept as written, so no null byte gets into the name.
            if (ok && byte > 0) {
                out.append(char(byte));
                // Together with the loop's own step this passes the four characters of the escape.
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString cgroupPath(const QByteArray &cgroupFile)
{
    QString unified;
    QString hybrid;
    for (const QByteArray &line : cgroupFile.split('\n')) {
        if (line.startsWith("0::"))
            unified = QString::fromUtf8(line.mid(3));
        // The number before the first colon varies, so the name is looked for after it:
        // "1:name=systemd:/a" gives "/a", 13 being the length of "name=systemd:".
        const qsizetype first = line.indexOf(':');
        if (first >= 0 && line.mid(first + 1).startsWith("name=systemd:"))
            hybrid = QString::fromUtf8(line.mid(first + 1 + 13));
    }
    // In a hybrid layout the unified hierarchy may be mounted and unused.
    return unified.isEmpty() || unified == QLatin1String("/") ? hybrid : unified;
}

std::optional<UnitApp> fromUnit(const QString &unit)
{
    // The readers cut by fixed lengths and rely on the prefix and suffix checked here.
    if (unit.startsWith(QLatin1String("app-")) && unit.endsWith(QLatin1String(".scope")))
        return appScope(unit);
    if (unit.startsWith(QLatin1String("app-")) && unit.endsWith(QLatin1String(".service")))
        return appService(unit);
    if (unit.startsWith(QLatin1String("snap.")))
        return snapUnit(unit);
    if (unit.startsWith(QLatin1String("dbus-:")))
        return dbusService(unit);
    return std::nullopt;
}

std::optional<UnitApp> fromPath(const QString &cgroupPath)
{
    const QStringList units = cgroupPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // For ".../app-gnome-foo-12.scope/sub", "sub" names no app and the scope above it answers.
    for (auto it = units.crbegin(); it != units.crend(); ++it) {
        if (auto app = fromUnit(*it))
            return app;
    }
    return std::nullopt;
}

} // namespace UnitAppId
