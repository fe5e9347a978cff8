/*
 * Builds an HTML page of numbered instructions for one browser and saves it as a file that can be
 * opened by URL. Saving calls the builder, which fills a fixed template and takes the list items
 * from a helper that picks their wording by browser family. Text from the browser table and the
 * folder path is HTML-escaped on its way into the page.
 */
#include "platform/linux/browser/ExtensionHelpPage.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace ExtensionHelpPage {

namespace {

// The numbered steps for each family. Firefox keeps an add-on loaded by
// hand only until it quits; the package's copy is the lasting one.
QString steps(const BridgeBrowser &browser, const QString &name, const QString &folder)
{
    // The name and folder arrive already escaped, so only the page address is escaped here;
    // escaping the others twice would garble an ampersand in a path.
    const QString page = browser.extensionsPage.toHtmlEscaped();
    if (browser.family == BridgeBrowser::Family::Firefox)
        return uR"(<li>Open <code>%2</code> in %1: type it into the address bar and press Enter.</li>
<li>Find Inkfence among the extensions and switch it on.</li>
<li>Press Inkfence, then set <strong>Run in Private Windows</strong> to <strong>Allow</strong>, so that blocked sites close in private windows too.</li>
<li>Inkfence not listed? Open <code>about:debugging#/runtime/this-firefox</code>, press <strong>Load Temporary Add-on</strong> and choose <code>manifest.json</code> in this folder:<br><code>%3</code><br>%1 keeps it until it quits.</li>
)"_s.arg(name, page, folder);
    return uR"(<li>Open <code>%2</code> in %1: type it into the address bar and press Enter.</li>
<li>Switch on <strong>Developer mode</strong>.</li>
<li>Press <strong>Load unpacked</strong> and choose this folder:<br><code>%3</code></li>
<li>Inkfence now appears among the extensions. Leave it switched on.</li>
<li>Press <strong>Details</strong> under Inkfence and switch on <strong>Allow in Incognito</strong>, so that blocked sites close in private windows too.</li>
)"_s.arg(name, page, folder);
}

} // namespace

QString html(const BridgeBrowser &browser, const QString &extensionFolder)
{
    const QString name = browser.name.toHtmlEscaped();
    // With several strings, arg fills all the places in one pass, so a folder with %1 in its name
    // is not taken for a placeholder.
    return uR"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Add Inkfence to %1</title>
<style>
body { font: 17px/1.5 system-ui, sans-serif; max-width: 40em; margin: 3em auto; padding: 0 1em; color: #23304a; }
code { font-size: .95em; background: #efeae0; padding: .1em .3em; border-radius: .2em; overflow-wrap: anywhere; }
li { margin: .5em 0; }
</style>
</head>
<body>
<h1>Add Inkfence to %1</h1>
<ol>
%2</ol>
</body>
</html>
)"_s.arg(name, steps(browser, name, extensionFolder.toHtmlEscaped()));
}

QUrl write(const BridgeBrowser &browser, const QString &extensionFolder, const QString &helpFolder)
{
    const QString path = helpFolder + u'/' + browser.id + u".html"_s;
    const QByteArray content = html(browser, extensionFolder).toUtf8();
    QSaveFile file(path);
    // The folder must exist before open, because QSaveFile puts its temporary file beside the
    // target. The target changes only at commit, so a failure leaves an earlier page as it was.
    if (!QDir().mkpath(helpFolder) || !file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !file.commit())
        return {};
    return QUrl::fromLocalFile(path);
}

} // namespace ExtensionHelpPage
