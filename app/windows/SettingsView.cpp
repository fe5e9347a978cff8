/*
 * Builds the settings window, runs its daily minimum controls and keeps the whole window in step
 * with the config store and the word status. A control calls a handler, which writes to the store,
 * or asks the phrase gate first if the change would loosen a running block. The change signals
 * then lead back to refresh(), which reads the state again. Typed goals wait on one scheduler
 * timer per field, and that timer must be cancelled once its text is applied, replaced or gone
 * with the window.
 */
#include "windows/SettingsView.h"

#include "config/ConfigStore.h"
#include "phrase/PhraseGate.h"
#include "status/WordStatus.h"
#include "updates/UpdateController.h"
#include "windows/GoalInput.h"
#include "windows/SettingsText.h"
#include "kit/Buttons.h"
#include "kit/ClickToResign.h"
#include "kit/EditField.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/ListRow.h"
#include "kit/Note.h"
#include "kit/RowsBox.h"
#include "kit/ScrollArea.h"
#include "kit/SectionCard.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/ToggleRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// CustomizeWindowHint turns off the default title bar set, so only the title and the close button
// are asked for, which suits a window of fixed size.
SettingsView::SettingsView(Services services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_s(std::move(services))
{
    setWindowTitle(u"Inkfence Settings"_s);
    setFixedSize(600, 720);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    m_scroll = new ScrollArea;
    window->addWidget(m_scroll);
    auto *page = new QWidget;
    auto *cards = new QVBoxLayout(page);
    cards->setContentsMargins(24, 24, 24, 24);
    cards->setSpacing(16);
    // A braced list is evaluated from left to right, so the cards are built in the order they
    // appear. Each builder also sets the member pointers that refresh() needs.
    for (SectionCard *card :
         {dailyCard(), appsCard(), sitesCard(), accessCard(), enforcementCard(), accountCard(), updatesCard()})
        cards->addWidget(card);
    cards->addStretch(1);
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false); // the window's own background shows through
    clickToResign(page);
    clickToResign(this);

    // The background is painted by hand in paintEvent(), so a new theme needs a repaint. qOverload
    // picks the update() that takes no arguments.
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Whatever changes the record or the engine, here or elsewhere, shows here.
    connect(&m_s.windows.config, &ConfigStore::changed, this, &SettingsView::refresh);
    connect(&m_s.windows.status, &WordStatus::changed, this, &SettingsView::refresh);
    if (m_s.updates)
        connect(m_s.updates, &UpdateController::changed, this, &SettingsView::refreshUpdates);
    // Comes after all the cards are built, because it uses their widgets without null checks and
    // fills in the texts they left empty.
    refresh();
}

// The timer callbacks also test for a deleted view. Cancelling here means the scheduler is not
// left holding them.
SettingsView::~SettingsView()
{
    m_s.windows.scheduler.cancel(m_goalSave);
    m_s.windows.scheduler.cancel(m_minutesSave);
}

SectionCard *SettingsView::dailyCard()
{
    m_daily = new SectionCard(u"target"_s, u"Daily minimum"_s, QString());
    QVBoxLayout *content = m_daily->content();
    content->setSpacing(14);

    const auto fieldRow = [content](EditField *field, const QString &unit) {
        field->setFont(Fonts::system(24, QFont::Light));
        field->setFixedWidth(110);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new FieldChrome(field));
        row->addWidget(new ThemedLabel(unit, Fonts::system(16), ThemeColor::TextBody));
        row->addStretch(1);
        content->addLayout(row);
    };
    m_goalField = new EditField(u"500"_s);
    m_minutesField = new EditField(u"0"_s);
    fieldRow(m_goalField, u"words a day"_s);
    fieldRow(m_minutesField, u"minutes of writing a day"_s);
    content->addWidget(new Note(u"0 turns either one off. With both set, the words come first, then the minutes; the "
                                u"tray icon counts whichever is left."_s,
                                ThemeColor::TextMuted));
    // refreshDaily() decides whether this note and the two pending ones are visible.
    m_goalProblem = new Note(SettingsText::neitherGoal(), ThemeColor::Error);
    m_pendingWords = new Note(QString(), ThemeColor::Secondary);
    m_pendingMinutes = new Note(QString(), ThemeColor::Secondary);
    content->addWidget(m_goalProblem);
    content->addWidget(m_pendingWords);
    content->addWidget(m_pendingMinutes);

    auto *box = new RowsBox;
    m_alwaysOn = new ToggleRow(u"Always on"_s, u"Block every day until you reach your daily minimum."_s);
    box->addRow(m_alwaysOn);
    content->addWidget(box);

    m_startToday = new ContainedButton(u"Start blocking today"_s, true);
    m_stopToday = new TextButton(u"Stop for today"_s, true);
    content->addWidget(m_startToday, 0, Qt::AlignLeft);
    content->addWidget(m_stopToday, 0, Qt::AlignLeft);
    m_alwaysOnNote = new Note(QString(), ThemeColor::TextMuted);
    content->addWidget(m_alwaysOnNote);

    // Typing applies after a pause; Return and leaving the field at once.
    connect(m_goalField, &QLineEdit::textEdited, this, [this] { goalEdited(Goal::Words); });
    connect(m_minutesField, &QLineEdit::textEdited, this, [this] { goalEdited(Goal::Minutes); });
    connect(m_goalField, &QLineEdit::returnPressed, this, [this] { applyGoal(Goal::Words, true); });
    connect(m_minutesField, &QLineEdit::returnPressed, this, [this] { applyGoal(Goal::Minutes, true); });
    connect(m_goalField, &EditField::focusLost, this, [this] { applyGoal(Goal::Words, true); });
    connect(m_minutesField, &EditField::focusLost, this, [this] { applyGoal(Goal::Minutes, true); });
    connect(m_alwaysOn, &ToggleRow::toggled, this, &SettingsView::alwaysOnFlipped);
    connect(m_startToday, &QAbstractButton::clicked, this, &SettingsView::startToday);
    connect(m_stopToday, &QAbstractButton::clicked, this, &SettingsView::stopToday);
    return m_daily;
}

// Each key press restarts the field's own timer, so only the last text is applied. Typing 3, 0, 0
// with less than 600 ms between keys applies 300 once, not 3 and then 30. Words and minutes have
// separate timers, so editing one does not hold back the other.
void SettingsView::goalEdited(Goal which)
{
    Scheduler::TimerId &pending = which == Goal::Words ? m_goalSave : m_minutesSave;
    m_s.windows.scheduler.cancel(pending);
    QPointer<SettingsView> self(this);
    // The callback finds the timer member again through self, because pending refers into a view
    // that may be gone by then. It clears the id before applying, as the timer it named has
    // already fired.
    pending = m_s.windows.scheduler.after(goalPauseMsecs, [self, which] {
        if (!self)
            return;
        (which == Goal::Words ? self->m_goalSave : self->m_minutesSave) = Scheduler::noTimer;
        self->applyGoal(which, false);
    });
}

void SettingsView::applyGoal(Goal which, bool finished)
{
    ConfigStore &store = m_s.windows.config;
    const bool words = which == Goal::Words;
    EditField *field = words ? m_goalField : m_minutesField;
    const std::optional<Count> typed = GoalInput::wholeNumber(field->text());
    // Text that is no whole number, or is negative, leaves the record alone. During typing it
    // stays in the field, and a finished edit replaces it with the goal in force.
    if (typed && *typed >= 0) {
        const Config &c = store.config();
        const Count current = words ? c.goal : c.minutesGoal;
        const bool waiting = words ? c.pendingGoal.has_value() : c.pendingMinutesGoal.has_value();
        // Typing the goal in force again cancels a lowering that waits.
        if (*typed != current || waiting) {
            // With today's block not active there is nothing to escape, so the store may take even
            // a lower goal at once.
            const bool now = !store.isActiveToday();
            const bool accepted = words ? store.setGoal(*typed, now)
                                        : store.setMinutesGoal(std::min(*typed, GoalInput::minutesCap), now);
            if (accepted) {
                m_goalProblemText.reset();
                tellStatus();
            } else {
                // Kept in a member so that later refreshes go on showing the problem. An accepted
                // goal clears it.
                m_goalProblemText = SettingsText::neitherGoal();
            }
            // Called directly because no change signal reports m_goalProblemText.
            refreshDaily();
        }
    }
    if (finished) {
        // A finished edit overtakes the typing pause. Were the timer left running, it would apply
        // the field a second time.
        Scheduler::TimerId &pending = words ? m_goalSave : m_minutesSave;
        m_s.windows.scheduler.cancel(pending);
        pending = Scheduler::noTimer;
        // A lowering that waits shows in its note, not in the field.
        field->setText(QString::number(words ? store.config().goal : store.config().minutesGoal));
    }
}

void SettingsView::alwaysOnFlipped(bool on)
{
    ConfigStore &store = m_s.windows.config;
    // Turning it on only tightens the block and needs no phrase. Turning it off needs one only
    // while something is blocked.
    if (on || !m_s.windows.status.blocking()) {
        store.setAlwaysOn(on);
        tellStatus();
    } else {
        QPointer<SettingsView> self(this);
        m_s.gate.require(u"turning off Always on"_s, [self] {
            if (!self)
                return;
            self->m_s.windows.config.setAlwaysOn(false);
            self->tellStatus();
        });
    }
    // The switch shows the record, so it stays on until the phrase is given.
    m_alwaysOn->setOn(store.config().blocking.alwaysOn);
}

void SettingsView::startToday()
{
    m_s.windows.config.startToday();
    tellStatus();
}

// Without a running block the day is stopped at once. Otherwise the stop runs only from the gate's
// callback, which tests self because the view may have closed in the meantime.
void SettingsView::stopToday()
{
    if (!m_s.windows.status.blocking()) {
        m_s.windows.config.stopToday();
        tellStatus();
        return;
    }
    QPointer<SettingsView> self(this);
    m_s.gate.require(u"stopping today's block"_s, [self] {
        if (!self)
            return;
        self->m_s.windows.config.stopToday();
        self->tellStatus();
    });
}

// Shared by the app and site rows. The remove function holds a plain pointer to this view, so the
// self test has to come before the call and not inside it.
void SettingsView::removeGuarded(const QString &name, std::function<void()> remove)
{
    if (!m_s.windows.status.blocking()) {
        remove();
        return;
    }
    QPointer<SettingsView> self(this);
    m_s.gate.require(SettingsText::unblocking(name), [self, remove = std::move(remove)] {
        if (self)
            remove();
    });
}

// Called after the store has been written, so that the status announces and checks against the new
// record. The goal, Always on, start and stop handlers use it.
void SettingsView::tellStatus()
{
    m_s.windows.status.announce();
    m_s.windows.status.requestCheck(false);
}

void SettingsView::refreshDaily()
{
    const ConfigStore &store = m_s.windows.config;
    const WordStatus &status = m_s.windows.status;
    const Config &c = store.config();
    const bool active = store.isActiveToday();
    const bool met = status.stage().isMet();
    // The word goal comes from the status and the minutes goal from the record, so the subtitle
    // depends on both objects.
    m_daily->setSubtitle(SettingsText::dailySubtitle(active, met, DailyGoal(status.goal(), c.minutesGoal)));
    m_goalProblem->setVisible(m_goalProblemText.has_value());
    m_pendingWords->setText(c.pendingGoal ? SettingsText::pendingWords(*c.pendingGoal) : QString());
    m_pendingWords->setVisible(c.pendingGoal.has_value());
    m_pendingMinutes->setText(c.pendingMinutesGoal ? SettingsText::pendingMinutes(*c.pendingMinutesGoal) : QString());
    m_pendingMinutes->setVisible(c.pendingMinutesGoal.has_value());
    m_alwaysOn->setOn(c.blocking.alwaysOn);
    // At most one of the two buttons shows: Start while the day is off, Stop while it is active
    // and unmet. Once the minimum is met on an active day, both are hidden.
    m_startToday->setVisible(!active);
    m_stopToday->setVisible(active && !met);
    m_alwaysOnNote->setText(SettingsText::alwaysOnNote(c.blocking.alwaysOn));
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored. Stopping here keeps text that is still being typed.
    if (event->spontaneous())
        return;
    // Names may have changed with the installed apps since it was last shown.
    m_shownApps.reset();
    refresh();
    // What was typed and not applied is replaced, and must not apply later.
    for (Scheduler::TimerId *pending : {&m_goalSave, &m_minutesSave}) {
        m_s.windows.scheduler.cancel(*pending);
        *pending = Scheduler::noTimer;
    }
    // Start at login may have been changed in the desktop's own settings.
    showStartAtLogin(false);
    // The goal fields are filled here and after a finished edit, but not in refresh(), where a
    // change signal would overwrite what is being typed.
    m_goalField->setText(QString::number(m_s.windows.config.config().goal));
    m_minutesField->setText(QString::number(m_s.windows.config.config().minutesGoal));
    m_s.windows.status.requestCheck(true);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The page does not fill its own background, so this colour is what shows between the cards.
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceApp));
}

// Swaps the content of a widget made by holder(), which must already have a layout. The layout
// gives fresh its parent, and with it an owner.
void SettingsView::replaceContent(QWidget *holder, QWidget *fresh)
{
    QLayout *layout = holder->layout();
    // What is replaced goes later: this may run inside a click on it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop, and until then old
            // and new would both show. It also keeps the lookups below from finding the old rows,
            // which remain children for that time.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from its widget and has to be
        // deleted as well.
        delete item;
    }
    layout->addWidget(fresh);
}

SectionCard *SettingsView::card(const QString &title) const
{
    for (SectionCard *c : findChildren<SectionCard *>()) {
        if (c->title() == title)
            return c;
    }
    return nullptr;
}

KitButton *SettingsView::button(const QString &text) const
{
    for (KitButton *b : findChildren<KitButton *>()) {
        // isVisibleTo() asks whether the button would show if the window did, so this also works
        // before the window is shown. Hidden buttons, such as Stop on a day that is off, are
        // skipped.
        if (b->isVisibleTo(this) && b->text() == text)
            return b;
    }
    return nullptr;
}

ListRow *SettingsView::row(const QString &cardTitle, const QString &rowTitle) const
{
    const SectionCard *c = card(cardTitle);
    if (!c)
        return nullptr;
    for (ListRow *r : c->findChildren<ListRow *>()) {
        // Measured against the card, so a replaced row that still waits for deletion is not
        // returned.
        if (r->isVisibleTo(c) && r->title() == rowTitle)
            return r;
    }
    return nullptr;
}

QStringList SettingsView::notes(const QString &cardTitle) const
{
    QStringList texts;
    const SectionCard *c = card(cardTitle);
    // An unknown card gives an empty list, the same as a card with no visible notes.
    if (!c)
        return texts;
    for (const Note *note : c->findChildren<Note *>()) {
        if (note->isVisibleTo(c))
            texts << note->text();
    }
    return texts;
}
