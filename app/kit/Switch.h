#pragma once

#include <QAbstractButton>

// An on/off switch tinted with the primary colour.
class Switch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
