/*
 * Only fixes a 14 pixel system font; WrappedText does the rest.
 */
#include "kit/Note.h"

#include "kit/Fonts.h"

Note::Note(const QString &text, ThemeColor color, QWidget *parent)
    : WrappedText(text, Fonts::system(14), color, 4, parent)
{
}
