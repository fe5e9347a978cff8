#pragma once

#include <QWidget>

class QHBoxLayout;

// The bar along the bottom of a window that holds its buttons: the card
// colour, a hairline across the top, padding 24 by 16.
class FooterBar final : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(QWidget *parent = nullptr);
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};
