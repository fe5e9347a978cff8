/*
 * Creates the switch, hands it to ListRow as the trailing widget, then takes it back to relay its
 * clicks as toggled().
 */
#include "kit/ToggleRow.h"

#include "kit/Switch.h"

#include <QSignalBlocker>

namespace {
Switch *makeSwitch(bool on)
{
    auto *s = new Switch;
    s->setChecked(on);
    return s;
}
} // namespace

ToggleRow::ToggleRow(const QString &title, const std::optional<QString> &detail, bool on, QWidget *parent)
    : ListRow(title, detail, makeSwitch(on), parent)
    , m_switch(static_cast<Switch *>(trailing()))
{
    connect(m_switch, &Switch::clicked, this, &ToggleRow::toggled);
}

bool ToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void ToggleRow::setOn(bool on)
{
    // Also keeps code connected to the switch itself from hearing the change.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}
