/*
 * Turns a running process or program path into the app id of a browser the bridge serves, and ids
 * into their table entries. One static table feeds every lookup. A process is judged by its
 * executable link first; its short kernel name counts when that link cannot be read. Unknown input
 * comes back as an empty id or a null pointer.
 */
#include "platform/linux/browser/BridgeBrowsers.h"

#include <QFile>

#include <climits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace BridgeBrowsers {

namespace {

// The leading slash stays in the result: "/opt/google/chrome/chrome" gives "/chrome/chrome". A
// path with fewer than two slashes gives an empty string.
QString lastTwoParts(const QString &path)
{
    const qsizetype last = path.lastIndexOf(u'/');
    // Stopping at 0 also keeps last - 1 from being -1, which lastIndexOf takes as the end of the
    // string: "/firefox" would find its one slash again and pass for two parts.
    if (last <= 0)
        return {};
    const qsizetype before = path.lastIndexOf(u'/', last - 1);
    return before < 0 ? QString() : path.mid(before);
}

} // namespace

const QList<BridgeBrowser> &all()
{
    // Built on the first call and unchanged until exit, so the pointers find() returns stay valid.
    // Entries that end after their channels take the struct's defaults: the Chromium family and no
    // system-wide host folders.
    static const QList<BridgeBrowser> browsers{
        {u"com.google.Chrome"_s, u"Google Chrome"_s, u"chrome://extensions"_s,
         {{u"google-chrome"_s, u"/opt/google/chrome/chrome"_s},
          {u"google-chrome-beta"_s, u"/opt/google/chrome-beta/chrome"_s},
          {u"google-chrome-unstable"_s, u"/opt/google/chrome-unstable/chrome"_s}},
         BridgeBrowser::Family::Chromium,
         {u"/etc/opt/chrome/native-messaging-hosts"_s}},
        {u"org.chromium.Chromium"_s, u"Chromium"_s, u"chrome://extensions"_s,
         {{u"chromium"_s, u"/usr/lib/chromium/chromium"_s},
          {u"chromium"_s, u"/usr/lib64/chromium-browser/chromium-browser"_s},
          {u"chromium"_s, u"/usr/lib/chromium-browser/chromium-browser"_s}},
         BridgeBrowser::Family::Chromium,
         {u"/etc/chromium/native-messaging-hosts"_s}},
        {u"com.brave.Browser"_s, u"Brave"_s, u"brave://extensions"_s,
         {{u"BraveSoftware/Brave-Browser"_s, u"/opt/brave.com/brave/brave"_s},
          {u"BraveSoftware/Brave-Browser-Beta"_s, u"/opt/brave.com/brave-beta/brave"_s},
          {u"BraveSoftware/Brave-Browser-Nightly"_s, u"/opt/brave.com/brave-nightly/brave"_s}}},
        {u"com.microsoft.edgemac"_s, u"Microsoft Edge"_s, u"edge://extensions"_s,
         {{u"microsoft-edge"_s, u"/opt/microsoft/msedge/msedge"_s},
          {u"microsoft-edge-beta"_s, u"/opt/microsoft/msedge-beta/msedge"_s},
          {u"microsoft-edge-dev"_s, u"/opt/microsoft/msedge-dev/msedge"_s}},
         BridgeBrowser::Family::Chromium,
         {u"/etc/opt/edge/native-messaging-hosts"_s}},
        {u"com.vivaldi.Vivaldi"_s, u"Vivaldi"_s, u"vivaldi://extensions"_s,
         {{u"vivaldi"_s, u"/opt/vivaldi/vivaldi-bin"_s},
          {u"vivaldi-snapshot"_s, u"/opt/vivaldi-snapshot/vivaldi-bin"_s}},
         BridgeBrowser::Family::Chromium,
         {u"/etc/opt/vivaldi/native-messaging-hosts"_s}},
        {u"com.operasoftware.Opera"_s, u"Opera"_s, u"opera://extensions"_s,
         {{u"opera"_s, u"/usr/lib/x86_64-linux-gnu/opera/opera"_s},
          {u"opera"_s, u"/usr/lib/opera/opera"_s},
          {u"opera"_s, u"/usr/lib64/opera/opera"_s}}},
        // Firefox starts its hosts from its main process, the program
        // itself (no wrapper in between).
        {u"org.mozilla.firefox"_s, u"Firefox"_s, u"about:addons"_s,
         {{{}, u"/usr/lib/firefox-esr/firefox-esr"_s},
          {{}, u"/usr/lib/firefox/firefox"_s},
          {{}, u"/usr/lib64/firefox/firefox"_s},
          {{}, u"/opt/firefox/firefox"_s},
          {{}, u"/usr/lib/firefox-esr/firefox-bin"_s},
          {{}, u"/usr/lib/firefox/firefox-bin"_s}},
         BridgeBrowser::Family::Firefox,
         // /usr/lib64 where Firefox is built for it (Fedora); Debian's reads /usr/lib.
         {u"/usr/lib/mozilla/native-messaging-hosts"_s, u"/usr/lib64/mozilla/native-messaging-hosts"_s}},
    };
    return browsers;
}

const BridgeBrowser *find(const QString &id)
{
    for (const BridgeBrowser &browser : all()) {
        if (browser.id == id)
            return &browser;
    }
    return nullptr;
}

QString idOfProgram(const QString &path)
{
    QString program = path;
    // The suffix, with its leading space, is the 10 characters chopped here.
    if (program.endsWith(u" (deleted)"_s))
        program.chop(10);
    if (!program.startsWith(u'/'))
        return {};
    const QString tail = lastTwoParts(program);
    // Full paths are compared across the whole table before any tail is, so an exact match wins
    // over an earlier entry that merely ends alike.
    for (const BridgeBrowser &browser : all()) {
        for (const BridgeBrowser::Channel &channel : browser.channels) {
            if (program == channel.program)
                return browser.id;
        }
    }
    // Second pass, for other install places: "/usr/local/lib/firefox/firefox" is in no entry, but
    // its tail "/firefox/firefox" is that of "/usr/lib/firefox/firefox".
    for (const BridgeBrowser &browser : all()) {
        for (const BridgeBrowser::Channel &channel : browser.channels) {
            if (!tail.isEmpty() && tail == lastTwoParts(channel.program))
                return browser.id;
        }
    }
    return {};
}

// Table names are cut like the kernel's before comparing: "chromium-browser" has 16 characters and
// is matched as "chromium-browse". The paths are ASCII, so 15 characters are 15 bytes.
QString idOfName(const QString &comm)
{
    if (comm.isEmpty())
        return {};
    for (const BridgeBrowser &browser : all()) {
        for (const BridgeBrowser::Channel &channel : browser.channels) {
            // The kernel keeps the first 15 bytes of the name.
            if (channel.program.mid(channel.program.lastIndexOf(u'/') + 1).left(15) == comm)
                return browser.id;
        }
    }
    return {};
}

QString idOfProcess(qint64 pid)
{
    if (pid <= 1)
        return {}; // orphaned: whoever started us is gone
    // readlink itself: the link's text is wanted as the kernel gives it.
    char target[PATH_MAX];
    const ssize_t size = readlink(QFile::encodeName(u"/proc/%1/exe"_s.arg(pid)).constData(), target, sizeof target);
    // readlink adds no terminating zero, hence the explicit size below. A result that fills the
    // buffer may be cut short, so it is not used. A link that was read settles the answer, even
    // when its program is unknown: the name is not tried then.
    if (size > 0 && size < ssize_t(sizeof target))
        return idOfProgram(QFile::decodeName(QByteArray(target, size)));
    // The link is hidden from us (a process that changed its credentials,
    // a restricted /proc); its name is all there is to go by.
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a newline, which would defeat the exact comparison if it were
    // not trimmed.
    return idOfName(QString::fromUtf8(comm.readAll()).trimmed());
}

} // namespace BridgeBrowsers
