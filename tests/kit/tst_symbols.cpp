#include "kit/Symbols.h"

#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSymbols : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyNameResolves_data()
    {
        QTest::addColumn<QString>("name");
        // Every symbol the windows, the panel and the status item name.
        for (const char *name :
             {"checkmark", "checkmark.circle.fill", "checkmark.seal.fill", "exclamationmark.triangle.fill", "lock.fill",
              "lock.open", "timer", "square.and.pencil", "arrow.down.circle", "person.crop.circle", "square.grid.2x2",
              "globe", "macwindow", "target"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyNameResolves()
    {
        QFETCH(QString, name);
        QVERIFY(Symbols::has(name));
        QVERIFY(Symbols::names().contains(name));
        const QIcon icon = Symbols::icon(name, Qt::red);
        QVERIFY(!icon.isNull());

        // Drawn in the tint, on a transparent ground, at whatever size asked.
        const QImage image = icon.pixmap(48).toImage();
        // A name that resolves to an icon could still scale badly, so the size is checked before
        // pixels are counted.
        QCOMPARE(image.size(), QSize(48, 48));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) {
                    ++inked;
                    // Pixels at or below alpha 200 are skipped: they are soft edges, where the
                    // stored colour is less exact.
                    QVERIFY(c.red() > 240 && c.green() < 16 && c.blue() < 16);
                }
            }
        }
        QVERIFY2(inked > 48, "the symbol shows");
        // The limit is 1152 + 400 = 1552 of 2304 pixels, which leaves room for heavy shapes such
        // as filled circles.
        QVERIFY2(inked < 48 * 48 / 2 + 400, "the symbol is a shape, not a filled square");
    }

    void unknownNameHasNoIcon()
    {
        QVERIFY(!Symbols::has(u"no.such.symbol"_s));
        QVERIFY(Symbols::icon(u"no.such.symbol"_s, Qt::red).isNull());
        // The pixmap path is checked apart from the icon path, since callers can use either one.
        QVERIFY(Symbols::pixmap(u"no.such.symbol"_s, Qt::red, 16).isNull());
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
