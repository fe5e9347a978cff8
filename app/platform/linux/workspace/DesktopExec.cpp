/*
 * Takes the Exec value of a desktop entry from raw text to runnable argument lists. The text is
 * first cut into arguments by split; commands then fills in the field codes, giving one or several
 * command lines, while program reads the same arguments to find what really starts. That search
 * calls split and itself again for a shell's -c text. The functions keep no state between calls
 * beyond constant tables.
 */
#include "platform/linux/workspace/DesktopExec.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace DesktopExec {

namespace {

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isShell(const QString &name)
{
    static const QStringList shells{QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("dash"),
                                    QStringLiteral("zsh"), QStringLiteral("ksh"),  QStringLiteral("fish")};
    return shells.contains(name);
}

bool isAssignment(const QString &arg)
{
    // The name must start with a letter or underscore, so LANG=C counts but an option such as
    // --mode=x does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    return pattern.match(arg).hasMatch();
}

// An address as a path when it is a local file's, for %f and %F.
QString asFile(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : url;
}

// One argument with its embedded field codes replaced; nothing when it was
// only a code that has no value.
std::optional<QString> expand(const QString &arg, const QString &one)
{
    QString out;
    bool hadCode = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] != QLatin1Char('%') || i + 1 == arg.size()) {
            out.append(arg[i]);
            continue;
        }
        const QChar code = arg[++i];
        if (code == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            continue;
        }
        hadCode = true;
        if (code == QLatin1Char('u') || code == QLatin1Char('U'))
            out.append(one);
        else if (code == QLatin1Char('f') || code == QLatin1Char('F'))
            out.append(one.isEmpty() ? one : asFile(one));
    }
    // Tells a code without a value from an argument meant to be empty: %f without an address
    // vanishes, while a quoted empty argument stays and --file=%f becomes --file=.
    if (hadCode && out.isEmpty())
        return std::nullopt;
    return out;
}

QStringList command(const QStringList &args, const QStringList &all, const QString &one)
{
    QStringList out;
    for (const QString &arg : args) {
        // As a whole argument the code spreads into one argument per address, or none for an empty
        // list; expand could give just one.
        if (arg == QLatin1String("%U")) {
            out += all;
        } else if (arg == QLatin1String("%F")) {
            for (const QString &url : all)
                out.append(asFile(url));
        } else if (auto expanded = expand(arg, one)) {
            out.append(*expanded);
        }
    }
    return out;
}

} // namespace

std::optional<QStringList> split(const QString &exec)
{
    QStringList args;
    QString current;
    // Kept apart from current, so that a quoted empty string still becomes an argument.
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A closing quote does not end the argument: a"b c"d is the single argument ab cd.
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.append(current);
    if (args.isEmpty() || args.first().isEmpty())
        return std::nullopt;
    return args;
}

QList<QStringList> commands(const QStringList &args, const QStringList &urls)
{
    const bool takesAll = args.contains(QLatin1String("%U")) || args.contains(QLatin1String("%F"));
    const bool takesOne = std::any_of(args.cbegin(), args.cend(), [](const QString &arg) {
        return arg.contains(QLatin1String("%u")) || arg.contains(QLatin1String("%f"));
    });
    // Two addresses with %u give two commands; with %U, or with no address code, one. For an empty
    // list value(0) is an empty string, so the codes have no value.
    if (urls.size() <= 1 || takesAll || !takesOne)
        return {command(args, urls, urls.value(0))};
    QList<QStringList> out;
    for (const QString &url : urls)
        out.append(command(args, urls, url));
    return out;
}

bool isInterpreter(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:sh|bash|dash|zsh|ksh|fish|env|python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|ruby[0-9.]*|node|nodejs"
        "|gjs|gjs-console|java|mono|electron[0-9]*|wine|wine64|lua[0-9.]*|tclsh[0-9.]*|wish[0-9.]*)$"));
    return pattern.match(name).hasMatch();
}

QString program(const QStringList &args)
{
    qsizetype at = 0;
    while (at < args.size()) {
        // What a shell command sets up before the program it runs.
        if (isAssignment(args[at]) || args[at] == QLatin1String("exec")) {
            ++at;
            continue;
        }
        const QString name = fileName(args[at]);
        if (name == QLatin1String("env")) {
            ++at;
            // With env -u A B=1 python3 -O /x/y.py this stops at python3, and the outer loop goes
            // on from there to return /x/y.py. When -u is the last word, at passes the end, which
            // both loops check.
            while (at < args.size() && (args[at].startsWith(QLatin1Char('-')) || isAssignment(args[at]))) {
                // env -u NAME takes the next word as well.
                if (args[at] == QLatin1String("-u") || args[at] == QLatin1String("--unset"))
                    ++at;
                ++at;
            }
            continue;
        }
        if (isShell(name)) {
            // A shell without -c goes on to the interpreter case below, where its script is the
            // answer. With -c, the text FOO=1 exec /opt/run is split anew and gives /opt/run.
            const qsizetype c = args.indexOf(QStringLiteral("-c"), at + 1);
            if (c >= 0 && c + 1 < args.size()) {
                const auto inner = split(args[c + 1]);
                return inner ? program(*inner) : QString();
            }
        }
        if (name == QLatin1String("flatpak") || name == QLatin1String("snap"))
            return {};
        if (isInterpreter(name)) {
            ++at;
            while (at < args.size() && args[at].startsWith(QLatin1Char('-')))
                ++at;
            // A field code in the script's place stands for a file opened later, so there is no
            // script to name.
            return at < args.size() && !args[at].startsWith(QLatin1Char('%')) ? args[at] : QString();
        }
        return args[at];
    }
    return {};
}

} // namespace DesktopExec
