#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

// A symbol followed by one line of text, both in one Theme colour: short
// states such as "Connected to Quillstreak".
class SymbolLabel final : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, const QString &text, const QFont &font, ThemeColor color,
                QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    ThemeColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_text;
    ThemeColor m_color;
};
