/*
 * Shows one Values snapshot and turns clicks into signals, deciding nothing itself. setValues()
 * rewrites the subtitle and the widgets from the snapshot, while a click only emits
 * automaticChecksToggled() or checkRequested(), so the owner has to call setValues() again for the
 * card to show the outcome.
 */
#include "updates/UpdateSettingsCard.h"

#include "updates/UpdateCardText.h"
#include "kit/Note.h"
#include "kit/Theme.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

UpdateSettingsCard::UpdateSettingsCard(QWidget *parent)
    : SectionCard(QStringLiteral("arrow.down.circle"), QStringLiteral("Updates"), QString(), false, parent)
    , m_unavailable(new Note(QString(), ThemeColor::TextMuted))
    , m_automatic(new QCheckBox(QStringLiteral("Automatically check for updates")))
    , m_check(new QPushButton)
    , m_note(new Note(QString(), ThemeColor::TextMuted))
{
    QVBoxLayout *box = content();
    box->setSpacing(12);
    box->addWidget(m_unavailable);
    box->addWidget(m_automatic, 0, Qt::AlignLeft);
    box->addWidget(m_check, 0, Qt::AlignLeft);
    box->addWidget(m_note);
    // The buttons never take the keyboard from the window's text fields.
    m_automatic->setFocusPolicy(Qt::NoFocus);
    m_check->setFocusPolicy(Qt::NoFocus);

    // clicked rather than toggled: setChecked() in setValues() doesn't emit it, so showing a
    // reported value never comes back as a request.
    connect(m_automatic, &QAbstractButton::clicked, this, &UpdateSettingsCard::automaticChecksToggled);
    connect(m_check, &QAbstractButton::clicked, this, &UpdateSettingsCard::checkRequested);
    connect(Theme::notifier(), &Theme::changed, this, &UpdateSettingsCard::restyle);
    restyle();
    // The default Values have configured false, so the card starts with just the unavailable note
    // under its subtitle.
    setValues(m_values);
}

void UpdateSettingsCard::setValues(const Values &values)
{
    m_values = values;
    setSubtitle(values.version);
    m_unavailable->setText(values.unavailableMessage);
    m_unavailable->setVisible(!values.configured);
    m_automatic->setVisible(values.configured);
    m_check->setVisible(values.configured);
    m_note->setVisible(values.configured);
    m_automatic->setChecked(values.automaticChecks);
    m_check->setText(UpdateCardText::checkButton(values.availableVersion));
    // With canCheck and blocking both true, the button stays visible but disabled.
    m_check->setEnabled(values.canCheck && !values.blocking);
    m_note->setText(UpdateCardText::note(values.blocking));
}

// The constructor calls this once for the first colours, and the theme's signal calls it after
// that. One role is replaced in a copy of the palette, so the switch keeps its other colours.
void UpdateSettingsCard::restyle()
{
    // The switch's label sits on the card, whose colours follow the kit's
    // appearance rather than the desktop's palette.
    QPalette palette = m_automatic->palette();
    palette.setColor(QPalette::WindowText, Theme::color(ThemeColor::TextBody));
    m_automatic->setPalette(palette);
}
