#pragma once

#include "kit/Theme.h"

#include <QObject>
#include <QPointer>

class ColorSchemeSource;
class QPalette;

// Keeps Theme's appearance in step with the desktop: its colour-scheme
// preference when it states one, otherwise the application palette.
class AppearanceWatcher final : public QObject {
    Q_OBJECT
public:
    // `source` may be null (no desktop preference); it must outlive the watcher.
    explicit AppearanceWatcher(ColorSchemeSource *source, QObject *parent = nullptr);

    static Appearance fromPalette(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<ColorSchemeSource> m_source;
};
