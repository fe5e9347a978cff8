#pragma once

#include "kit/ListRow.h"

class Switch;

// A ListRow whose trailing widget is a switch.
class ToggleRow final : public ListRow {
    Q_OBJECT
public:
    ToggleRow(const QString &title, const std::optional<QString> &detail = std::nullopt, bool on = false,
              QWidget *parent = nullptr);

    bool isOn() const;
    // Does not emit toggled().
    void setOn(bool on);
    Switch *toggle() const { return m_switch; }

Q_SIGNALS:
    // Only for the user's own flips.
    void toggled(bool on);

private:
    Switch *m_switch;
};
