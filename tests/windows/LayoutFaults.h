#pragma once

#include <QStringList>

class QWidget;

// What a person could not fully see in `window` as laid out now, one line
// per widget, naming it:
// - a visible widget that reaches past the part of the window it can show
//   in: every ancestor clips it, except that content scrolled by a
//   QScrollArea may reach past its viewport in a direction the area scrolls
//   (but never in one whose bar is off, such as sideways in our windows);
// - a one-line label narrower than its text;
// - any other widget given less than its minimum size hint, or a widget
//   whose height follows its width given less height than its text needs.
QStringList layoutFaults(const QWidget &window);

// Lays out `window` fully: a layout request climbs one parent per pass of
// the event queue, and rebuilt parts show and go from it too.
void settleLayout(QWidget &window);
