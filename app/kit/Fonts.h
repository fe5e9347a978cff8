#pragma once

#include <QFont>

// The system font at the kit's sizes, given in logical pixels. Digits are
// left to the font: the common UI fonts already use tabular figures, and Qt
// 6.4 offers no way to ask for them.
namespace Fonts {
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);
} // namespace Fonts
