#pragma once

class QWidget;

// Makes a click on `background` itself (not on the controls above it) take
// the keyboard focus away from whatever text field holds it in that window,
// so editing ends and the field commits.
void clickToResign(QWidget *background);
