/*
 * Checks the colour table, the repaint of open windows when the appearance flips, and how the
 * watcher picks an appearance from the desktop's preference and the palette. Theme and the
 * application palette are process-wide, so init() puts both back to light before each row. The
 * watcher tests feed it a fake preference source and real palette changes, then read the outcome
 * from Theme::appearance().
 */
#include "kit/AppearanceWatcher.h"
#include "platform/ColorSchemeSource.h"
#include "kit/RowsBox.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the desktop setting. Assigning value directly changes it silently, for use before
// a watcher exists; set() also announces the change.
class FakeColorScheme final : public ColorSchemeSource {
public:
    ColorSchemePreference preference() const override { return value; }
    void set(ColorSchemePreference p)
    {
        // The value is stored before the signal goes out, so a listener that calls preference()
        // from its slot reads the new one.
        value = p;
        Q_EMIT preferenceChanged();
    }
    ColorSchemePreference value = ColorSchemePreference::None;
};

// Starts from the current palette and replaces the window colour alone, the role these tests use
// to make a palette light or dark.
QPalette paletteWithWindow(const QColor &window)
{
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, window);
    return p;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QApplication::setPalette(paletteWithWindow(Qt::white));
        Theme::setAppearance(Appearance::Light);
    }

    void values_data()
    {
        QTest::addColumn<ThemeColor>("color");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        const auto add = [](const char *name, ThemeColor c, QRgb light, QRgb dark, int alpha = 255) {
            // fromRgb() ignores the alpha bits and gives an opaque colour, so plain six-digit
            // values work here and the alpha is set separately.
            QColor l = QColor::fromRgb(light);
            QColor d = QColor::fromRgb(dark);
            l.setAlpha(alpha);
            d.setAlpha(alpha);
            QTest::newRow(name) << c << l << d;
        };
        add("primary", ThemeColor::Primary, 0x00ACC1, 0x26C6DA);
        add("primaryContrast", ThemeColor::PrimaryContrast, 0xFFFFFF, 0x000000);
        add("secondary stays amber", ThemeColor::Secondary, 0xFFC107, 0xFFC107);
        add("surfaceApp", ThemeColor::SurfaceApp, 0xF7F7F7, 0x171717);
        add("surfaceCard", ThemeColor::SurfaceCard, 0xFFFFFF, 0x232327);
        add("border", ThemeColor::Border, 0xD8D8D8, 0x505050);
        add("textBody", ThemeColor::TextBody, 0x363636, 0xEDEDED);
        add("textMuted", ThemeColor::TextMuted, 0x808080, 0xAFAFAF);
        add("success", ThemeColor::Success, 0x00796B, 0x009688);
        add("error", ThemeColor::Error, 0xD32F2F, 0xC62828);
        add("tier1", ThemeColor::Tier1, 0x546E7A, 0x607D8B);
        // 10 % of 255 is 25.5, rounded up to 26; the same alpha applies to both appearances.
        add("track at 10 %", ThemeColor::Track, 0x000000, 0xFFFFFF, 26);
    }
    void values()
    {
        QFETCH(ThemeColor, color);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(Theme::color(color, Appearance::Light).rgba(), light.rgba());
        QCOMPARE(Theme::color(color, Appearance::Dark).rgba(), dark.rgba());
        // Without an appearance argument the lookup follows the current one: light here, as init()
        // left it, and dark after the switch below.
        QCOMPARE(Theme::color(color).rgba(), light.rgba());
        Theme::setAppearance(Appearance::Dark);
        QCOMPARE(Theme::color(color).rgba(), dark.rgba());
    }

    void openWindowsRepaintOnFlip()
    {
        RowsBox box;
        box.resize(120, 60);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const auto centre = [&box] {
            // Reads the screen, not a fresh render, so the check fails if the window was never
            // repainted. The point is the middle of the 120 by 60 box.
            return box.screen()->grabWindow(box.winId()).toImage().pixelColor(60, 30).rgb();
        };
        QCOMPARE(centre(), Theme::color(ThemeColor::SurfaceApp, Appearance::Light).rgb());

        QSignalSpy changed(Theme::notifier(), &Theme::changed);
        Theme::setAppearance(Appearance::Dark);
        // Setting the appearance it already has must stay silent, hence one signal for two calls.
        Theme::setAppearance(Appearance::Dark);
        QCOMPARE(changed.count(), 1);
        // The repaint comes later through the event loop, so this comparison is retried; the one
        // before the flip is not.
        QTRY_COMPARE(centre(), Theme::color(ThemeColor::SurfaceApp, Appearance::Dark).rgb());
    }

    void watcherDecides_data()
    {
        QTest::addColumn<ColorSchemePreference>("preference");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<Appearance>("appearance");
        // The first two rows pair a preference with a palette that says the opposite, so they fail
        // if the palette wins.
        QTest::newRow("desktop prefers dark") << ColorSchemePreference::Dark << QColor(Qt::white) << Appearance::Dark;
        QTest::newRow("desktop prefers light") << ColorSchemePreference::Light << QColor(0x30, 0x30, 0x30)
                                               << Appearance::Light;
        QTest::newRow("no preference, dark palette") << ColorSchemePreference::None << QColor(0x30, 0x30, 0x30)
                                                     << Appearance::Dark;
        QTest::newRow("no preference, light palette") << ColorSchemePreference::None << QColor(0xEF, 0xEF, 0xEF)
                                                      << Appearance::Light;
    }
    void watcherDecides()
    {
        QFETCH(ColorSchemePreference, preference);
        QFETCH(QColor, window);
        QFETCH(Appearance, appearance);
        QApplication::setPalette(paletteWithWindow(window));
        FakeColorScheme source;
        source.value = preference;
        // The constructor alone must decide: palette and preference are set beforehand and no
        // signal follows. The dark rows also prove that it wrote to Theme, since init() left it
        // light.
        AppearanceWatcher watcher(&source);
        QCOMPARE(Theme::appearance(), appearance);
    }

    void watcherFollowsChanges()
    {
        FakeColorScheme source;
        AppearanceWatcher watcher(&source);
        QCOMPARE(Theme::appearance(), Appearance::Light);

        // With no preference stated the palette decides, and the change must arrive without the
        // test running the event loop.
        QApplication::setPalette(paletteWithWindow(QColor(0x20, 0x20, 0x20)));
        QCOMPARE(Theme::appearance(), Appearance::Dark);

        source.set(ColorSchemePreference::Light); // a stated preference wins over the palette
        QCOMPARE(Theme::appearance(), Appearance::Light);
        // Withdrawing the preference must bring back the verdict of the current palette, still the
        // dark one set above, not keep the last answer.
        source.set(ColorSchemePreference::None);
        QCOMPARE(Theme::appearance(), Appearance::Dark);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
