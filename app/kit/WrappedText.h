#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

class QTextLayout;

// Text that wraps onto as many lines as it needs, never truncated, with extra
// space between lines. Its height follows its width.
class WrappedText : public QWidget {
    Q_OBJECT
public:
    WrappedText(const QString &text, const QFont &font, ThemeColor color, qreal lineSpacing = 0,
                QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(ThemeColor color, qreal opacity = 1.0);
    ThemeColor color() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out at `width`; returns the height used.
    qreal layOut(QTextLayout &layout, qreal width) const;

    QString m_text;
    ThemeColor m_color;
    qreal m_opacity = 1.0;
    qreal m_lineSpacing;
};
