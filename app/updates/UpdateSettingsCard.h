#pragma once

#include "kit/SectionCard.h"

#include <optional>

class Note;
class QCheckBox;
class QPushButton;

// The settings window's "Updates" card: the version, and either why
// updates are unavailable or the automatic-checks switch, the check button
// and a note on when updates install.
class UpdateSettingsCard final : public SectionCard {
    Q_OBJECT
public:
    struct Values {
        QString version;
        bool configured = false;
        bool canCheck = false;
        bool blocking = false;
        std::optional<QString> availableVersion;
        bool automaticChecks = false;
        QString unavailableMessage;
        bool operator==(const Values &) const = default;
    };

    explicit UpdateSettingsCard(QWidget *parent = nullptr);

    void setValues(const Values &values);
    const Values &values() const { return m_values; }

    // The parts a person uses, for tests.
    QCheckBox *automaticToggle() const { return m_automatic; }
    QPushButton *checkButton() const { return m_check; }
    Note *note() const { return m_note; }
    Note *unavailableNote() const { return m_unavailable; }

Q_SIGNALS:
    void checkRequested();
    // Only the user's own flips; the card then shows what the service reports.
    void automaticChecksToggled(bool on);

private:
    void restyle();

    Values m_values;
    Note *m_unavailable;
    QCheckBox *m_automatic;
    QPushButton *m_check;
    Note *m_note;
};
