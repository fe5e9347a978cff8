#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

class WrappedText;

// A symbol before text that wraps under itself, both in one Theme colour:
// a state that may need more than one line. Its height follows its width.
class SymbolText final : public QWidget {
    Q_OBJECT
public:
    SymbolText(const QString &symbol, const QString &text, const QFont &font, ThemeColor color,
               QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_color;
    WrappedText *m_text;
};
