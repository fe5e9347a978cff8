#pragma once

#include "platform/linux/browser/BridgeBrowsers.h"

#include <QString>
#include <QUrl>

// A page on this computer that shows how to add the Inkfence extension to
// one browser: where the extension's folder is, the browser's extensions
// page, the steps of its family, and how to let the extension into private
// windows.
namespace ExtensionHelpPage {

// The page for `browser` with the extension in `extensionFolder`.
QString html(const BridgeBrowser &browser, const QString &extensionFolder);

// Writes the page as `<helpFolder>/<browser id>.html`; its address, or an
// empty one when it could not be written.
QUrl write(const BridgeBrowser &browser, const QString &extensionFolder, const QString &helpFolder);

} // namespace ExtensionHelpPage
