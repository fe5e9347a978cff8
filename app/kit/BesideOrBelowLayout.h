#pragma once

#include <QLayout>

// A lead widget and an optional trailing one (usually a button): side by
// side, the trailing one at the right, while both fit at their preferred
// widths; else the trailing one goes under the lead, at the left. The lead
// takes the width left to it, so text in it may wrap.
class BesideOrBelowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit BesideOrBelowLayout(QWidget *parent = nullptr);
    ~BesideOrBelowLayout() override;

    // The first item added leads, the second trails; later ones are ignored.
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // Whether both share one line at this width (margins included).
    bool isBeside(int width) const;
    QLayoutItem *lead() const { return m_items.value(0); }
    // The trailing item when there is one to show.
    QLayoutItem *trail() const;
    // Places the items in `rect` when `place`; returns the height they take.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
};
