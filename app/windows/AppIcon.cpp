#include "windows/AppIcon.h"

#include "kit/Symbols.h"
#include "kit/Theme.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace AppIcon {

QIcon of(const QString &iconField)
{
    const QString field = iconField.trimmed();
    if (field.isEmpty())
        return placeholder();
    if (QFileInfo(field).isAbsolute()) {
        // QIcon takes any path without a word; only a readable image will do.
        if (!QFileInfo(field).isFile() || !QImageReader(field).canRead())
            return placeholder();
        return QIcon(field);
    }
    if (QIcon::hasThemeIcon(field))
        return QIcon::fromTheme(field);
    // Some entries name a theme icon with the extension of its file.
    const QString bare = QFileInfo(field).completeBaseName();
    if (bare != field && !bare.isEmpty() && QIcon::hasThemeIcon(bare))
        return QIcon::fromTheme(bare);
    return placeholder();
}

QIcon placeholder()
{
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(u"application-x-executable"_s);
        return themed.isNull() ? Symbols::icon(u"square.grid.2x2"_s, Theme::color(ThemeColor::TextMuted, Appearance::Light))
                               : themed;
    }();
    return icon;
}

} // namespace AppIcon
