#pragma once

#include "platform/linux/browser/ChromiumBrowsers.h"

#include <QString>
#include <QUrl>

// A page on this computer that shows how to add the Inkfence extension to
// one browser: where the extension's folder is, the browser's extensions
// page, and the Load-unpacked steps.
namespace ExtensionHelpPage {

// The page for `browser` with the extension in `extensionFolder`.
QString html(const ChromiumBrowser &browser, const QString &extensionFolder);

// Writes the page as `<helpFolder>/<browser id>.html`; its address, or an
// empty one when it could not be written.
QUrl write(const ChromiumBrowser &browser, const QString &extensionFolder, const QString &helpFolder);

} // namespace ExtensionHelpPage
