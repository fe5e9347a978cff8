#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;
class WrappedText;

// The card every window is built from: a tinted icon tile, a title, an
// optional subtitle, and the caller's content below.
class SectionCard : public QWidget {
    Q_OBJECT
public:
    SectionCard(const QString &icon, const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                bool large = false, QWidget *parent = nullptr);

    // Where callers put the card's content (no margins; spacing is theirs).
    QVBoxLayout *content() const { return m_content; }
    QString title() const { return m_title; }
    void setSubtitle(const std::optional<QString> &subtitle);
    std::optional<QString> subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    WrappedText *m_subtitle;
    QVBoxLayout *m_content;
};
