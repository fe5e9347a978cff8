#pragma once

#include <QWidget>

#include <optional>

class WrappedText;

// One row of a RowsBox: title and optional detail on the left, any widget on
// the right, and a hairline under it.
class ListRow : public QWidget {
    Q_OBJECT
public:
    ListRow(const QString &title, const std::optional<QString> &detail = std::nullopt, QWidget *trailing = nullptr,
            QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QWidget *trailing() const { return m_trailing; }
    std::optional<QString> detail() const;
    void setDetail(const std::optional<QString> &detail);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QWidget *m_trailing;
    WrappedText *m_detail;
};
