// The cards of the setup assistant's six steps.
#include "windows/SetupView.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "status/WordStatus.h"
#include "windows/AppPicker.h"
#include "windows/BrowserAccessList.h"
#include "windows/NoBrowserNote.h"
#include "windows/SetupText.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/Note.h"
#include "kit/RowsBox.h"
#include "kit/SectionCard.h"
#include "kit/SymbolLabel.h"
#include "kit/ThemedLabel.h"
#include "kit/ToggleRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A goal field and its unit, side by side.
QHBoxLayout *goalRow(EditField *field, const QString &unit)
{
    field->setFont(Fonts::system(24, QFont::Light));
    field->setFixedWidth(110);
    // The row has no parent yet; its widgets get one when the caller adds it to the card's layout.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new FieldChrome(field));
    row->addWidget(new ThemedLabel(unit, Fonts::system(16), ThemeColor::TextBody));
    row->addStretch(1);
    return row;
}

} // namespace

// Builds a fresh card from m_model for the current step, so nothing may be kept only in the
// widgets: showStep() replaces them at each change of step. The heading is given the choices made
// so far, with the stored goals standing in for fields that do not read.
SectionCard *SetupView::buildCard()
{
    const SetupText::Heading heading =
        SetupText::heading(m_model.step, !m_model.sites.isEmpty(), m_model.summary(m_s.config.config()));
    auto *card = new SectionCard(heading.icon, heading.title, heading.subtitle, true);
    QVBoxLayout *content = card->content();
    switch (m_model.step) {
    case 0:
        content->setSpacing(12);
        buildAccount(content);
        break;
    case 1:
        content->setSpacing(12);
        buildGoals(content);
        break;
    case 2:
        content->setSpacing(14);
        buildApps(content);
        break;
    case 3:
        content->setSpacing(14);
        buildSites(content);
        break;
    case 4:
        // With no website chosen the card is only its heading, which is told so through its second
        // argument.
        if (!m_model.sites.isEmpty())
            content->addWidget(new BrowserAccessList(m_s.browserAccess()));
        break;
    default:
        content->setSpacing(16);
        buildStart(content);
        break;
    }
    return card;
}

// Shows either the connected mark or the sign-in button. When the status changes, the handler set
// up in the constructor has this step built again, which is how one turns into the other.
void SetupView::buildAccount(QVBoxLayout *content)
{
    if (m_s.status.isSignedIn()) {
        content->addWidget(new SymbolLabel(u"checkmark.circle.fill"_s, u"Connected to Quillstreak"_s,
                                           Fonts::system(15, QFont::DemiBold), ThemeColor::Success));
        return;
    }
    auto *signIn = new ContainedButton(u"Sign in to Quillstreak"_s, true);
    connect(signIn, &QAbstractButton::clicked, this, [this] { m_s.status.beginSignIn(); });
    content->addWidget(signIn, 0, Qt::AlignLeft);
    if (const std::optional<QUrl> page = m_s.status.signInNotOpened())
        content->addWidget(new NoBrowserNote(*page));
    content->addWidget(new Note(u"Your browser opens; press Connect there. You can also do this later, but until you "
                                u"do Inkfence counts 0 words, so anything you block stays blocked."_s,
                                ThemeColor::TextMuted));
}

void SetupView::buildGoals(QVBoxLayout *content)
{
    m_goalField = new EditField(u"500"_s);
    // The text goes in before textChanged is connected, so filling the field does not run the
    // handlers; refreshGoalState() at the end sets the error and the footer instead.
    m_goalField->setText(m_model.goalText);
    m_minutesField = new EditField(u"0"_s);
    m_minutesField->setText(m_model.minutesText);
    content->addLayout(goalRow(m_goalField, u"words a day"_s));
    content->addLayout(goalRow(m_minutesField, u"minutes of writing a day"_s));
    m_goalError = new Note(u"Enter words, minutes or both. 0 turns one off."_s, ThemeColor::Error);
    content->addWidget(m_goalError);
    content->addWidget(new Note(u"With both, the words come first, then the minutes. You can raise either any time; "
                                u"while blocking is on, lowering one waits until tomorrow."_s,
                                ThemeColor::TextMuted));

    connect(m_goalField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.goalText = text;
        refreshGoalState();
    });
    connect(m_minutesField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.minutesText = text;
        refreshGoalState();
    });
    // Enter reaches next() even while Continue is disabled, so next() checks the goals itself.
    connect(m_goalField, &QLineEdit::returnPressed, this, &SetupView::next);
    connect(m_minutesField, &QLineEdit::returnPressed, this, &SetupView::next);
    refreshGoalState();
}

void SetupView::refreshGoalState()
{
    if (m_goalError)
        m_goalError->setVisible(!m_model.goalsAccepted());
    refreshFooter();
}

void SetupView::buildApps(QVBoxLayout *content)
{
    // Kept so that addApp() can swap in new rows without rebuilding the card.
    m_appRows = appRows();
    content->addWidget(m_appRows);

    const QList<SuggestedApp> browsers = Suggestions::browsers(m_s.workspace);
    if (!browsers.isEmpty()) {
        content->addWidget(new ThemedLabel(u"Browsers"_s, Fonts::system(15, QFont::DemiBold), ThemeColor::TextBody));
        content->addWidget(new Note(u"Blocking a browser closes it entirely. In browsers you leave open, only the "
                                    u"websites you choose next are closed."_s,
                                    ThemeColor::TextMuted));
        auto *box = new RowsBox;
        for (const SuggestedApp &browser : browsers)
            box->addRow(toggleRow(browser.name, browser.note, m_model.apps, browser.id));
        content->addWidget(box);
    }

    m_everyBrowserNote = new Note(BlockRules::everyBrowserWarning(), ThemeColor::Secondary);
    content->addWidget(m_everyBrowserNote);
    auto *add = new TextButton(u"Add another app"_s);
    connect(add, &QAbstractButton::clicked, this, &SetupView::addApp);
    content->addWidget(add, 0, Qt::AlignLeft);
    // Has to follow the creation of the note, which would otherwise show whatever is blocked until
    // the first switch is moved.
    refreshAppsState();
}

// Takes its rows from the installed suggestions and otherApps, and each switch's position from
// m_model.apps. An added app that is switched off therefore stays in view and can be switched on
// again.
QWidget *SetupView::appRows()
{
    auto *box = new RowsBox;
    const QList<SuggestedApp> suggestions = SetupModel::installedSuggestions(m_s.workspace);
    for (const SuggestedApp &app : suggestions)
        box->addRow(toggleRow(app.name, app.note, m_model.apps, app.id));
    for (const QString &id : std::as_const(m_model.otherApps))
        box->addRow(toggleRow(m_s.picker.displayName(id), std::nullopt, m_model.apps, id));
    // An empty box would say nothing. The note goes once an added app gets a row, because addApp()
    // has the rows built anew.
    if (suggestions.isEmpty() && m_model.otherApps.isEmpty()) {
        auto *none = new QWidget;
        auto *padding = new QVBoxLayout(none);
        padding->setContentsMargins(0, 10, 0, 10);
        padding->addWidget(
            new Note(u"None of the usual suspects are installed. Add any app below."_s, ThemeColor::TextMuted));
        box->addRow(none);
    }
    return box;
}

void SetupView::refreshAppsState()
{
    // Site switches come here too through toggleRow(); without the note there is nothing to do.
    if (m_everyBrowserNote)
        m_everyBrowserNote->setVisible(
            BlockRules::blocksEveryBrowser(m_model.apps, m_s.picker.installedBrowsers()));
}

void SetupView::buildSites(QVBoxLayout *content)
{
    m_siteRows = siteRows();
    content->addWidget(m_siteRows);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(8);
    m_siteField = new EditField(u"Add a site, e.g. news.example.com"_s);
    m_siteField->setFont(Fonts::system(15));
    // Text refused earlier is still in the model, so it returns together with its message when the
    // user comes back to this step.
    m_siteField->setText(m_model.newSite);
    entry->addWidget(new FieldChrome(m_siteField), 1);
    auto *add = new TextButton(u"Add"_s);
    entry->addWidget(add);
    content->addLayout(entry);
    m_siteProblem = new Note(QString(), ThemeColor::Error);
    content->addWidget(m_siteProblem);

    connect(m_siteField, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.newSite = text; });
    connect(m_siteField, &QLineEdit::returnPressed, this, &SetupView::addTypedSite);
    // Typed text counts without Enter or Add: leaving the field is enough. A press on Add can thus
    // call addTypedSite() twice, and the second call finds the field empty or refuses the same
    // text again.
    connect(m_siteField, &EditField::focusLost, this, &SetupView::addTypedSite);
    connect(add, &QAbstractButton::clicked, this, &SetupView::addTypedSite);
    refreshSiteState();
}

QWidget *SetupView::siteRows()
{
    auto *box = new RowsBox;
    // Pointers avoid copying the lists; as_const gives both entries the same type, const
    // QStringList *.
    for (const QStringList *list : {&Suggestions::sites(), &std::as_const(m_model.otherSites)}) {
        for (const QString &domain : *list)
            box->addRow(toggleRow(domain, std::nullopt, m_model.sites, domain));
    }
    return box;
}

void SetupView::refreshSiteState()
{
    if (!m_siteProblem)
        return;
    m_siteProblem->setText(m_model.siteProblem.value_or(QString()));
    m_siteProblem->setVisible(m_model.siteProblem.has_value());
}

void SetupView::buildStart(QVBoxLayout *content)
{
    content->addWidget(new Note(u"Press Start whenever you sit down to write. Blocking lasts until you reach your goal "
                                u"or midnight, whichever comes first. To have it start by itself every day, turn on "
                                u"Always on in Settings."_s,
                                ThemeColor::TextBody));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *start = new ContainedButton(u"Start blocking now"_s, true);
    auto *later = new TextButton(u"Finish without starting"_s, true);
    buttons->addWidget(start);
    buttons->addWidget(later);
    buttons->addStretch(1);
    content->addLayout(buttons);
    // Both buttons save the setup and differ only in whether today's block starts at once;
    // Continue is hidden on this step.
    connect(start, &QAbstractButton::clicked, this, [this] { finish(true); });
    connect(later, &QAbstractButton::clicked, this, [this] { finish(false); });
}

// The switch writes straight to `list`, which is captured by reference and must still exist
// whenever the switch is moved. The m_model lists do: load() changes their contents, not the
// objects. `item` is copied, because callers pass loop variables and the handler runs long after
// the loop.
ToggleRow *SetupView::toggleRow(const QString &title, const std::optional<QString> &note, QStringList &list,
                                const QString &item)
{
    auto *row = new ToggleRow(title, note, list.contains(item));
    connect(row, &ToggleRow::toggled, this, [this, &list, item](bool on) {
        SetupModel::setMember(list, item, on);
        // Blocking the last open browser shows the warning at once, without waiting for Continue.
        refreshAppsState();
    });
    return row;
}
