/*
 * Copies the application's font and changes only size, weight and, when it is not zero, letter
 * spacing.
 */
#include "kit/Fonts.h"

#include <QGuiApplication>

QFont Fonts::system(int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}
