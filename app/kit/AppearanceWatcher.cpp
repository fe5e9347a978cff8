/*
 * Feeds Theme from two sources through update(), which the constructor, the source's signal and
 * the palette event all reach. A stated preference wins; the application palette decides only when
 * there is none.
 */
#include "kit/AppearanceWatcher.h"

#include "platform/ColorSchemeSource.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

AppearanceWatcher::AppearanceWatcher(ColorSchemeSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    if (source)
        connect(source, &ColorSchemeSource::preferenceChanged, this, &AppearanceWatcher::update);
    if (qApp)
        qApp->installEventFilter(this);
    update();
}

Appearance AppearanceWatcher::fromPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour of 127 counts as dark and 128 as light.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::Dark : Appearance::Light;
}

bool AppearanceWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void AppearanceWatcher::update()
{
    // A null source, or one already destroyed and so cleared in the QPointer, counts as no
    // preference.
    switch (m_source ? m_source->preference() : ColorSchemePreference::None) {
    case ColorSchemePreference::Dark:
        Theme::setAppearance(Appearance::Dark);
        return;
    case ColorSchemePreference::Light:
        Theme::setAppearance(Appearance::Light);
        return;
    case ColorSchemePreference::None:
        break;
    }
    Theme::setAppearance(fromPalette(QGuiApplication::palette()));
}
