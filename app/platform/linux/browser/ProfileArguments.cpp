/*
 * Reduces a browser's command line to the options that select its profile. of() brings both
 * spellings of an option to one form, key() joins the result into a string that can be compared,
 * and reachesRunning() separately looks for the Firefox options that keep a launch apart from a
 * running instance.
 */
#include "platform/linux/browser/ProfileArguments.h"

using namespace Qt::StringLiterals;

namespace ProfileArguments {

namespace {

// An option and, where it takes one, its value; "--name=value" and
// "--name value" alike (Firefox also takes a single dash).
struct Option {
    QString name;
    bool takesValue;
};

const QList<Option> &optionsOf(BridgeBrowser::Family family)
{
    static const QList<Option> chromium{{u"--user-data-dir"_s, true}, {u"--profile-directory"_s, true},
                                        {u"--no-sandbox"_s, false}};
    static const QList<Option> firefox{{u"--profile"_s, true}, {u"-profile"_s, true}, {u"-P"_s, true},
                                       {u"--P"_s, true}};
    return family == BridgeBrowser::Family::Chromium ? chromium : firefox;
}

} // namespace

QStringList of(BridgeBrowser::Family family, const QStringList &argv)
{
    QStringList picked;
    // The first entry is the program itself, and a bare "--" ends the options.
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString &arg = argv[i];
        if (arg == u"--"_s)
            break;
        for (const Option &option : optionsOf(family)) {
            if (arg == option.name) {
                if (!option.takesValue) {
                    picked << arg;
                } else if (i + 1 < argv.size()) {
                    // "--user-data-dir" followed by "/x" becomes "--user-data-dir=/x". The value
                    // is skipped so that it is not taken for an option; an option at the very end
                    // with no value is dropped.
                    picked << arg + u'=' + argv[i + 1];
                    ++i;
                }
                break;
            }
            if (option.takesValue && arg.startsWith(option.name + u'=')) {
                picked << arg;
                break;
            }
        }
    }
    if (family == BridgeBrowser::Family::Firefox) {
        // Firefox reads "-P name" but not "-P=name".
        QStringList split;
        for (const QString &arg : std::as_const(picked)) {
            // Only the first equals sign splits: "--profile=/a=b" gives "--profile" and "/a=b".
            const qsizetype equals = arg.indexOf(u'=');
            split << arg.left(equals) << arg.mid(equals + 1);
        }
        return split;
    }
    return picked;
}

QString key(BridgeBrowser::Family family, const QStringList &argv)
{
    QStringList profile = of(family, argv);
    // This option does not choose a profile, so launches with and without it share a key. With no
    // profile options the key is empty.
    profile.removeAll(u"--no-sandbox"_s);
    return profile.join(u'\n');
}

bool reachesRunning(BridgeBrowser::Family family, const QStringList &argv)
{
    if (family != BridgeBrowser::Family::Firefox)
        return true;
    for (const QString &arg : argv) {
        // Drops one of two dashes, so "--no-remote" and "-no-remote" compare alike.
        const QString bare = arg.startsWith(u"--"_s) ? arg.mid(1) : arg;
        if (bare == u"-no-remote"_s || bare == u"-new-instance"_s)
            return false;
    }
    return true;
}

} // namespace ProfileArguments
