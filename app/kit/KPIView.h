/*
 * Declares a view whose label and highlight are set once, at construction.
 */
#pragma once

#include <QWidget>

class ThemedLabel;

// A small upper-cased label over a large figure.
class KPIView : public QWidget {
    Q_OBJECT
public:
    KPIView(const QString &label, const QString &value, bool highlight = false, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const;
    bool highlight() const { return m_highlight; }

private:
    QString m_label;
    bool m_highlight;
    // Owned as a child widget; also the only store of the value.
    ThemedLabel *m_value;
};
