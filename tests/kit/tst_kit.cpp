/*
 * Paints widgets into an offscreen image and compares single pixels with theme colours, then
 * drives a real window to see when a text field gives up focus. The bar and button tests go
 * through render(), which needs no visible window, and near(), which allows for rounding. The
 * focus test does need a window that is shown and active. The appearance is state shared by the
 * whole process, so init() sets it back to light before each row.
 */
#include "kit/BarView.h"
#include "kit/Buttons.h"
#include "kit/ClickToResign.h"
#include "kit/FieldChrome.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QImage render(QWidget &widget, const QColor &ground = Qt::transparent)
{
    // Takes the larger of hint and current size on each side, so a bar already resized to 200 wide
    // isn't shrunk to its hint.
    widget.resize(widget.sizeHint().expandedTo(widget.size()));
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    // DrawChildren without DrawWindowBackground leaves the ground visible wherever the widget
    // paints nothing; the alpha checks on the bar depend on that.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Theme::setAppearance(Appearance::Light); }

    void barClampsItsFill_data()
    {
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<int>("filled"); // of 200 pixels
        QTest::newRow("below 0: empty track") << -0.5 << 0;
        QTest::newRow("empty") << 0.0 << 0;
        QTest::newRow("a quarter") << 0.25 << 50;
        QTest::newRow("above 1: full, no wider") << 1.7 << 200;
        QTest::newRow("not a number") << std::numeric_limits<qreal>::quiet_NaN() << 0;
    }
    void barClampsItsFill()
    {
        QFETCH(qreal, fraction);
        QFETCH(int, filled);
        BarView bar(fraction, ThemeColor::Primary, 6);
        bar.resize(200, 6);
        const QImage image = render(bar);
        int fill = 0;
        int track = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Row 3 runs through the middle of the 6 pixel high bar, away from its top and bottom
            // edges.
            const QColor c = image.pixelColor(x, 3);
            // The alpha test comes first to tell fill from track: the track is a faint tint, so it
            // falls through to the second branch whatever its hue.
            if (c.alpha() > 128 && near(c, Theme::color(ThemeColor::Primary), 40))
                ++fill;
            else if (c.alpha() > 0)
                ++track;
        }
        // A quarter of 200 is 50 pixels; two either way are allowed for the blended ends of the
        // fill.
        QVERIFY2(std::abs(fill - filled) <= 2, qPrintable(u"%1 filled pixels"_s.arg(fill)));
        QVERIFY(fill + track >= 198); // the track spans the whole width
    }

    void containedButtonStates_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QColor>("fill");
        // QTest calls this function before init() runs for the first row, so the light appearance
        // is named instead of taken from the current one.
        const QColor primary = Theme::color(ThemeColor::Primary, Appearance::Light);
        const auto over = [](const QColor &c, qreal opacity) {
            // Blends one channel over white, the ground the button is rendered on: green 172 at 40
            // % gives 68.8 + 153, rounded to 222.
            const auto mix = [opacity](int v) { return int(std::lround(v * opacity + 255 * (1 - opacity))); };
            return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
        };
        QTest::newRow("enabled") << true << false << primary;
        QTest::newRow("pressed: darker") << true << true << ContainedButton::brightened(primary, -0.08);
        QTest::newRow("disabled: 40 %") << false << false << over(primary, 0.4);
        QTest::newRow("disabled and pressed: not darker") << false << true << over(primary, 0.4);
    }
    void containedButtonStates()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, down);
        QFETCH(QColor, fill);
        ContainedButton button(u"Start sprint"_s, true);
        button.setEnabled(enabled);
        button.setDown(down);
        const QImage image = render(button, Qt::white);
        // Just inside the left padding, clear of the label and the corners.
        const QColor sample = image.pixelColor(6, button.height() / 2);
        QVERIFY2(near(sample, fill), qPrintable(sample.name() + u" instead of "_s + fill.name()));
    }

    void backgroundClickEndsEditing()
    {
        QWidget window;
        window.resize(300, 200);
        auto *layout = new QHBoxLayout(&window);
        auto *chrome = new FieldChrome(new QLineEdit);
        auto *button = new TextButton(u"Cancel"_s);
        layout->addWidget(chrome);
        layout->addWidget(button);
        layout->addStretch(1);
        clickToResign(&window);
        window.show();
        window.activateWindow();
        // A window that isn't active gives its children no keyboard focus, so the checks below
        // wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        chrome->field()->setFocus();
        QVERIFY(chrome->isFocused());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(chrome->isFocused(), "a control keeps the field editing");
        // This point is 10 pixels in from the bottom right corner, beyond the button, so the
        // window itself gets the click.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(290, 190));
        QVERIFY(!chrome->isFocused());
    }
};

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
