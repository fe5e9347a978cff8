// The settings window's cards below the daily one: blocked apps and
// websites, browser access, enforcement (with start at login), the account
// and updates.
#include "windows/SettingsView.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "phrase/PhraseGate.h"
#include "platform/LoginItems.h"
#include "status/WordStatus.h"
#include "updates/UpdateCardText.h"
#include "updates/UpdateController.h"
#include "updates/UpdateSettingsCard.h"
#include "windows/AppPicker.h"
#include "windows/BrowserAccessList.h"
#include "windows/GoalInput.h"
#include "windows/NoBrowserNote.h"
#include "windows/SettingsText.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/ListRow.h"
#include "kit/Note.h"
#include "kit/RowsBox.h"
#include "kit/SectionCard.h"
#include "kit/Stepper.h"
#include "kit/SymbolLabel.h"
#include "kit/ToggleRow.h"
#include "kit/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A place in a card whose content is replaced as a whole.
QWidget *holder()
{
    auto *w = new QWidget;
    // replaceContent() empties and refills this layout, so the widget must have one before
    // refresh() first runs. The zero margins keep the content flush with the rest of the card.
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

SectionCard *SettingsView::appsCard()
{
    auto *card = new SectionCard(u"square.grid.2x2"_s, u"Blocked apps"_s);
    QVBoxLayout *content = card->content();
    content->setSpacing(12);
    // The holder stays empty here. refresh() fills it from the record, and later swaps the rows
    // inside it without touching the widgets around it.
    m_appRows = holder();
    content->addWidget(m_appRows);
    auto *add = new TextButton(u"Add app"_s);
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addApp);
    content->addWidget(add, 0, Qt::AlignLeft);
    m_everyBrowserNote = new Note(BlockRules::everyBrowserWarning(), ThemeColor::Secondary);
    content->addWidget(m_everyBrowserNote);
    content->addWidget(new Note(u"Adding a browser closes it entirely. In browsers you leave open, only the blocked "
                                u"websites below are closed."_s,
                                ThemeColor::TextMuted));
    return card;
}

// Builds the rows afresh from the record. refresh() calls this only when the list differs from
// m_shownApps or that was reset, since names are looked up here and nowhere later. An empty list
// gives a bare widget, so no empty box is drawn.
QWidget *SettingsView::appRows()
{
    const QStringList apps = m_s.windows.config.config().blockedApps;
    if (apps.isEmpty())
        return new QWidget;
    auto *box = new RowsBox;
    for (const QString &id : apps) {
        const QString name = m_s.windows.picker.displayName(id);
        // id is captured by value because the row outlives the loop. The write goes by id rather
        // than by the displayed name, and removeAll also clears any duplicates of it.
        box->addRow(removeRow(name, id, name, [this, id] {
            m_s.windows.config.update([&id](Config &c) { c.blockedApps.removeAll(id); });
        }));
    }
    return box;
}

// The title and detail are what the row shows, while what names the thing in the phrase gate's
// action. Sites pass no detail, as the domain is already the title.
QWidget *SettingsView::removeRow(const QString &title, const std::optional<QString> &detail, const QString &what,
                                 std::function<void()> remove)
{
    auto *button = new TextButton(u"Remove"_s);
    auto *row = new ListRow(title, detail, button);
    // The handler keeps its own remove and hands removeGuarded() a copy on each click. If the
    // phrase is not given the first time, the button still works on the next click.
    connect(button, &QAbstractButton::clicked, this,
            [this, what, remove = std::move(remove)] { removeGuarded(what, remove); });
    return row;
}

// Works in steps: pick, drop what is already blocked, confirm if needed, write, then sweep. The
// view may be gone once the picker or the question returns, so self is tested after each before
// any member is used.
void SettingsView::addApp()
{
    QPointer<SettingsView> self(this);
    const QStringList picked = m_s.windows.picker.pick(this);
    if (!self)
        return;
    const QStringList current = m_s.windows.config.config().blockedApps;
    QStringList added;
    // Testing added as well as current drops an app picked twice. With a blocked, picking a, b, b
    // leaves only b.
    for (const QString &id : picked) {
        if (!current.contains(id) && !added.contains(id))
            added << id;
    }
    // Nothing new to block ends it here, with no question, no write and no sweep.
    if (added.isEmpty())
        return;
    const QStringList browsers = m_s.windows.picker.installedBrowsers();
    // Asks only when this pick is what brings the list to cover every browser. If the current list
    // already does, the second test fails and adding one more app goes through without a question.
    if (BlockRules::blocksEveryBrowser(current + added, browsers)
        && !BlockRules::blocksEveryBrowser(current, browsers)) {
        const bool confirmed = m_s.windows.picker.confirmBlockingEveryBrowser(this);
        if (!self || !confirmed)
            return;
    }
    // The list is tested again inside the update because current was read before the question was
    // shown, and the record may have changed while it was open.
    m_s.windows.config.update([&added](Config &c) {
        for (const QString &id : added) {
            if (!c.blockedApps.contains(id))
                c.blockedApps << id;
        }
    });
    // A newly blocked app that runs is dealt with now, not at its next start.
    if (m_s.sweep)
        m_s.sweep();
}

SectionCard *SettingsView::sitesCard()
{
    auto *card = new SectionCard(u"globe"_s, u"Blocked websites"_s,
                                 u"Subdomains are included. Works in Firefox, Chrome, Chromium, Brave, Edge, Vivaldi and Opera."_s);
    QVBoxLayout *content = card->content();
    content->setSpacing(12);
    m_siteRows = holder();
    content->addWidget(m_siteRows);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(8);
    m_domainField = new EditField(u"Add a site, e.g. news.example.com"_s);
    m_domainField->setFont(Fonts::system(15));
    entry->addWidget(new FieldChrome(m_domainField), 1);
    auto *add = new TextButton(u"Add"_s);
    entry->addWidget(add);
    content->addLayout(entry);
    m_domainProblem = new Note(QString(), ThemeColor::Error);
    // Hidden by hand because refresh() never touches this note. Only addDomain() shows or hides
    // it.
    m_domainProblem->hide();
    content->addWidget(m_domainProblem);

    connect(m_domainField, &QLineEdit::returnPressed, this, &SettingsView::addDomain);
    // Leaving the field adds the site just as Return and the Add button do, so one action can call
    // addDomain() twice, for example when a click on Add also takes the focus.
    connect(m_domainField, &EditField::focusLost, this, &SettingsView::addDomain);
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addDomain);
    return card;
}

// Works as appRows() does, except that the domain serves as the title, the name for the gate and
// the key to remove, and needs no lookup.
QWidget *SettingsView::siteRows()
{
    const QStringList domains = m_s.windows.config.config().blockedDomains;
    if (domains.isEmpty())
        return new QWidget;
    auto *box = new RowsBox;
    for (const QString &domain : domains) {
        box->addRow(removeRow(domain, std::nullopt, domain, [this, domain] {
            m_s.windows.config.update([&domain](Config &c) { c.blockedDomains.removeAll(domain); });
        }));
    }
    return box;
}

// Takes the typed text through three outcomes: blank text only clears an old problem, a refused
// domain stays in the field with the reason below it, and an accepted one empties the field. A
// second call straight after an accepted one finds the field blank and adds nothing.
void SettingsView::addDomain()
{
    const QString typed = m_domainField->text();
    if (GoalInput::trimmed(typed).isEmpty()) {
        m_domainProblem->hide();
        return;
    }
    // From here on the normalized form is used for the refusal, the duplicate test and the record,
    // so two spellings that normalize alike give one entry.
    const QString domain = BlockRules::normalizeDomain(typed);
    if (const auto refusal = BlockRules::refusalForDomain(domain)) {
        m_domainProblem->setText(*refusal);
        m_domainProblem->show();
        return;
    }
    m_domainProblem->hide();
    m_domainField->clear();
    // A domain already on the list counts as accepted: the field is cleared, but nothing is
    // written.
    if (!m_s.windows.config.config().blockedDomains.contains(domain))
        m_s.windows.config.update([&domain](Config &c) { c.blockedDomains << domain; });
}

SectionCard *SettingsView::accessCard()
{
    auto *card = new SectionCard(u"macwindow"_s, u"Browser access"_s,
                                 u"Inkfence reads each browser's tabs to close blocked sites inside it."_s);
    // No member keeps this list, and refresh() does not update it.
    card->content()->addWidget(new BrowserAccessList(m_s.windows.browserAccess()));
    return card;
}

SectionCard *SettingsView::enforcementCard()
{
    auto *card = new SectionCard(u"timer"_s, u"Enforcement"_s);
    auto *row = new QHBoxLayout;
    m_forceQuit = new ThemedLabel(QString(), Fonts::system(15), ThemeColor::TextBody);
    row->addWidget(m_forceQuit);
    row->addStretch(1);
    m_stepper = new Stepper(3, 60);
    row->addWidget(m_stepper);
    card->content()->addLayout(row);
    // The label, this note and the stepper's value are left blank here, as refresh() sets all
    // three from the record.
    m_pendingWarning = new Note(QString(), ThemeColor::Secondary);
    card->content()->addWidget(m_pendingWarning);
    connect(m_stepper, &Stepper::stepped, this, [this](int seconds) {
        // A longer warning loosens the block, so while it is on it waits as
        // a lower goal does.
        ConfigStore &store = m_s.windows.config;
        // The second argument says whether the change may apply at once, which is so only while
        // today's block is not active. applyGoal() passes the same flag for the goals.
        store.setWarningSeconds(seconds, !store.isActiveToday());
    });

    auto *box = new RowsBox;
    m_startAtLogin = new ToggleRow(u"Start Inkfence at login"_s,
                                   u"Without it, nothing is blocked until you open Inkfence yourself."_s);
    box->addRow(m_startAtLogin);
    card->content()->addWidget(box);
    m_startAtLoginProblem = new Note(u"Your desktop's autostart folder could not be changed."_s, ThemeColor::Error);
    card->content()->addWidget(m_startAtLoginProblem);
    connect(m_startAtLogin, &ToggleRow::toggled, this, &SettingsView::startAtLoginFlipped);
    showStartAtLogin(false);
    return card;
}

// Turning it on, or off while nothing is blocked, happens at once. Turning it off while blocking
// has to pass the phrase gate first.
void SettingsView::startAtLoginFlipped(bool on)
{
    LoginItems &items = m_s.windows.loginItems;
    if (on || !m_s.windows.status.blocking()) {
        // setEnabled() reports success, so its result is negated to say whether the change failed.
        showStartAtLogin(!items.setEnabled(on));
        return;
    }
    // Not starting with the session is a way out of tomorrow's block.
    QPointer<SettingsView> self(this);
    m_s.gate.require(u"turning off start at login"_s, [self] {
        if (self)
            self->showStartAtLogin(!self->m_s.windows.loginItems.setEnabled(false));
    });
    // The click has already moved the switch, so it is set back to the real state while the change
    // waits for the phrase.
    showStartAtLogin(false);
}

// Reads the state back instead of trusting what was asked for, so a change that failed puts the
// switch back where it was.
void SettingsView::showStartAtLogin(bool changeFailed)
{
    m_startAtLogin->setOn(m_s.windows.loginItems.isEnabled());
    m_startAtLoginProblem->setVisible(changeFailed);
}

QString SettingsView::forceQuitText() const
{
    return m_forceQuit->text();
}

SectionCard *SettingsView::accountCard()
{
    // The subtitle depends on being signed in, so it starts empty. refresh() sets it together with
    // the row.
    m_account = new SectionCard(u"person.crop.circle"_s, u"Quillstreak account"_s, QString());
    m_accountRow = holder();
    m_account->content()->addWidget(m_accountRow);
    return m_account;
}

// Signed in, the row has the status and Sign out. Signed out, it has the sign-in button, with the
// page's address below it when no browser could be opened. It is built whole for one state, so
// refresh() must replace it when either input changes.
QWidget *SettingsView::accountRow()
{
    WordStatus &status = m_s.windows.status;
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *line = new QHBoxLayout;
    stack->addLayout(line);
    if (status.isSignedIn()) {
        line->addWidget(new SymbolLabel(u"checkmark.circle.fill"_s, u"Connected to Quillstreak"_s,
                                        Fonts::system(15, QFont::DemiBold), ThemeColor::Success));
        line->addStretch(1);
        auto *signOut = new TextButton(u"Sign out"_s);
        // Signing out asks for no phrase. As accountSubtitle() puts it, Inkfence then counts 0
        // words and what is blocked stays blocked.
        connect(signOut, &QAbstractButton::clicked, this, [this] { m_s.windows.status.signOut(); });
        line->addWidget(signOut);
    } else {
        auto *signIn = new ContainedButton(u"Sign in to Quillstreak"_s, true);
        connect(signIn, &QAbstractButton::clicked, this, [this] { m_s.windows.status.beginSignIn(); });
        line->addWidget(signIn);
        line->addStretch(1);
        if (const std::optional<QUrl> page = status.signInNotOpened())
            stack->addWidget(new NoBrowserNote(*page));
    }
    return row;
}

SectionCard *SettingsView::updatesCard()
{
    m_updates = new UpdateSettingsCard;
    // The update controller may be null, so both handlers test it when they run. Without one, a
    // flipped switch goes back to off, because refreshUpdates() reports automatic checks as false.
    connect(m_updates, &UpdateSettingsCard::checkRequested, this, [this] {
        if (m_s.updates)
            m_s.updates->checkForUpdates();
    });
    connect(m_updates, &UpdateSettingsCard::automaticChecksToggled, this, [this](bool on) {
        if (m_s.updates)
            m_s.updates->setAutomaticChecks(on);
        // The switch shows what the service holds, which reports any change.
        refreshUpdates();
    });
    return m_updates;
}

// Gathers a full set of values each time, so the card keeps nothing from an earlier state. With no
// controller, the version comes from the build itself, every update flag is false and no available
// version is given. The tests on u come first in each expression and keep it from being used when
// null.
void SettingsView::refreshUpdates()
{
    const UpdateController *u = m_s.updates;
    UpdateSettingsCard::Values v;
    v.version = u ? u->versionLabel() : BuildInfo::compiled().versionLabel();
    v.configured = u && u->isConfigured();
    v.canCheck = u && u->canCheck();
    v.blocking = m_s.windows.status.blocking();
    v.availableVersion = u ? u->availableVersion() : std::nullopt;
    v.automaticChecks = u && u->automaticChecks();
    v.unavailableMessage = UpdateCardText::unavailable(u ? u->configurationError() : std::nullopt);
    m_updates->setValues(v);
}

// Brings every state-dependent part except the goal fields and start at login in line with the
// record and the status. It runs on each change signal, so it must be cheap and must leave typed
// text alone.
void SettingsView::refresh()
{
    refreshDaily();
    const Config &c = m_s.windows.config.config();
    // Rows are rebuilt only when what they show changed, so a check that
    // comes in while the pointer is on a Remove button leaves it there.
    if (!m_shownApps || *m_shownApps != c.blockedApps) {
        m_shownApps = c.blockedApps;
        replaceContent(m_appRows, appRows());
    }
    // Worked out on each refresh, outside the test above, because the installed browsers can
    // change while the blocked list stays the same.
    m_everyBrowserNote->setVisible(
        BlockRules::blocksEveryBrowser(c.blockedApps, m_s.windows.picker.installedBrowsers()));
    if (!m_shownDomains || *m_shownDomains != c.blockedDomains) {
        m_shownDomains = c.blockedDomains;
        replaceContent(m_siteRows, siteRows());
    }
    // The label shows the time in force, while the stepper below shows the waiting one. With 10 in
    // force and 30 waiting, the label says 10 and the next step starts from 30.
    m_forceQuit->setText(SettingsText::forceQuit(c.warningSeconds));
    // A stored count outside int's range is pinned to the nearest limit before the cast, so it
    // cannot turn into another number. With a 32-bit int, 3000000000 becomes 2147483647.
    constexpr Count low = std::numeric_limits<int>::min();
    constexpr Count high = std::numeric_limits<int>::max();
    // The stepper goes on from the value that waits, if one does.
    m_stepper->setValue(int(std::clamp<Count>(c.pendingWarningSeconds.value_or(c.warningSeconds), low, high)));
    m_pendingWarning->setText(c.pendingWarningSeconds ? SettingsText::pendingWarning(*c.pendingWarningSeconds)
                                                      : QString());
    m_pendingWarning->setVisible(c.pendingWarningSeconds.has_value());
    const bool signedIn = m_s.windows.status.isSignedIn();
    const std::optional<QUrl> noBrowser = m_s.windows.status.signInNotOpened();
    // m_shownSignedIn starts empty, which forces the first build. The page alone could not do
    // that, since no page shown yet equals no page to show.
    if (!m_shownSignedIn || *m_shownSignedIn != signedIn || m_shownNoBrowser != noBrowser) {
        m_shownSignedIn = signedIn;
        m_shownNoBrowser = noBrowser;
        m_account->setSubtitle(SettingsText::accountSubtitle(signedIn));
        // This can run inside a click on Sign out or the sign-in button, which sit in the row
        // being replaced. replaceContent() allows for that by deleting the old row later.
        replaceContent(m_accountRow, accountRow());
    }
    refreshUpdates();
}
