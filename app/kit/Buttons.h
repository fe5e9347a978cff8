#pragma once

#include <QAbstractButton>
#include <QMargins>

// The two button looks of the windows. Labels are shown upper-cased; the
// buttons never take keyboard focus, so a window's text field keeps it.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    // `symbol` names an optional leading symbol (see Symbols).
    KitButton(const QString &text, bool large, QWidget *parent = nullptr);

    bool isLarge() const { return m_large; }
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    virtual QMargins padding() const = 0;
    // Room around the padded body, for a shadow.
    virtual QMargins outset() const { return {}; }
    QRectF body() const;
    void paintLabel(QPainter &painter, const QColor &color) const;

private:
    bool m_large;
    QString m_symbol;
};

// Filled with the primary colour: the main action of a window.
class ContainedButton final : public KitButton {
    Q_OBJECT
public:
    explicit ContainedButton(const QString &text, bool large = false, QWidget *parent = nullptr);

    // A shift of each channel, as a pressed button is darkened.
    static QColor brightened(const QColor &color, qreal amount);

protected:
    QMargins padding() const override;
    QMargins outset() const override;
    void paintEvent(QPaintEvent *event) override;
};

// Plain text on a hover-free background: secondary actions.
class TextButton final : public KitButton {
    Q_OBJECT
public:
    explicit TextButton(const QString &text, bool large = false, QWidget *parent = nullptr);

protected:
    QMargins padding() const override;
    void paintEvent(QPaintEvent *event) override;
};
