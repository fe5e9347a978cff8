#pragma once

#include <QWidget>

class QVBoxLayout;

// A bordered, rounded box that stacks rows (usually ListRows) without gaps.
class RowsBox : public QWidget {
    Q_OBJECT
public:
    explicit RowsBox(QWidget *parent = nullptr);

    void addRow(QWidget *row);
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};
