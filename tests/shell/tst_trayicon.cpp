/*
 * Checks that the tray icon can be read on three panel shades, and that a live item redraws when
 * the theme changes. The first test draws with TrayIconArt directly, lays the result on a plain
 * panel and counts the pixels with enough contrast. The second goes through StatusItem and takes
 * the same TrayIconArt call as its expected image.
 */
#include "shell/StatusItem.h"
#include "shell/TrayIconArt.h"
#include "kit/Theme.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Appearance)

namespace {

double luminance(QColor c)
{
    // Undoes the sRGB curve, as the weights below hold only for linear light.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    // The order of the two colours does not matter. On the 0x23 panel, luminance about 0.017,
    // white scores about 15.7 and black about 1.3, so black pixels do not count there.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of the icon, laid on the panel, that stand out from it as much as
// non-text content should (3:1).
int readablePixels(const QImage &icon, QColor panel)
{
    QImage onPanel(icon.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the panel goes in first; translucent edges are then
    // judged by their blended colour.
    onPanel.fill(panel);
    QPainter(&onPanel).drawImage(0, 0, icon);
    int count = 0;
    for (int y = 0; y < onPanel.height(); ++y) {
        for (int x = 0; x < onPanel.width(); ++x)
            count += contrast(onPanel.pixelColor(x, y), panel) >= 3.0;
    }
    return count;
}

} // namespace

class TestTrayIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A panel may be dark while the desktop prefers light windows (GNOME's
    // top bar) and the other way round, so the icon must read on both.
    void readsOnEitherPanel_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<bool>("progress");
        for (const auto &[appearance, name] : {std::pair{Appearance::Light, "light"}, {Appearance::Dark, "dark"}}) {
            for (const auto &[panel, panelName] : {std::pair{QColor(0x23, 0x23, 0x23), "dark panel"},
                                                   std::pair{QColor(0xf2, 0xf2, 0xf2), "light panel"},
                                                   std::pair{QColor(0xdd, 0xdd, 0xdd), "grey panel"}}) {
                for (bool progress : {false, true})
                    QTest::addRow("%s desktop, %s%s", name, panelName, progress ? ", with progress" : "")
                        << appearance << panel << progress;
            }
        }
    }
    void readsOnEitherPanel()
    {
        QFETCH(Appearance, appearance);
        QFETCH(QColor, panel);
        QFETCH(bool, progress);
        const QImage icon = TrayIconArt::image(u"lock.fill"_s, progress ? std::optional(0.5) : std::nullopt, appearance, 22);
        QVERIFY2(readablePixels(icon, panel) >= 30, qPrintable(QString::number(readablePixels(icon, panel))));
    }

    void flippingTheAppearanceRedrawsTheIcon()
    {
        Theme::setAppearance(Appearance::Light);
        StatusItem item;
        // 120 / 500 is 0.24. The title is set just once, so the second image can differ only if
        // the item follows the theme.
        item.setTitle(StatusTitle{u"lock.fill"_s, u"120 / 500"_s}, 0.24);
        const QImage light = item.icon().pixmap(22).toImage();
        Theme::setAppearance(Appearance::Dark);
        const QImage dark = item.icon().pixmap(22).toImage();
        QVERIFY(light != dark);
        // Differing from the light image is not enough, it must be the dark drawing. QImage
        // equality also takes in the format, hence the conversion.
        QCOMPARE(dark.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 TrayIconArt::image(u"lock.fill"_s, 0.24, Appearance::Dark, 22));
    }
};

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
