#pragma once

#include <QUrl>

// Which of the addresses the desktop hands Inkfence do what.
namespace UrlRouting {

// quillstreak-focus://settings, scheme and host in any case.
bool isSettingsLink(const QUrl &url);

} // namespace UrlRouting
