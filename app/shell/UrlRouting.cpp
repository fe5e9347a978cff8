/*
 * Recognises the settings link by scheme and host alone; path and query play no part.
 */
#include "shell/UrlRouting.h"

namespace UrlRouting {

bool isSettingsLink(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("quillstreak-focus"), Qt::CaseInsensitive) == 0
        && url.host().compare(QLatin1String("settings"), Qt::CaseInsensitive) == 0;
}

} // namespace UrlRouting
