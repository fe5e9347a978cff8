#pragma once

#include "kit/WrappedText.h"

// A short wrapped paragraph: explanations, warnings, problems.
class Note : public WrappedText {
    Q_OBJECT
public:
    explicit Note(const QString &text, ThemeColor color = ThemeColor::TextMuted, QWidget *parent = nullptr);
};
