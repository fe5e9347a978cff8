#include "windows/BrowserAccessList.h"

#include "BlockRules.h"
#include "platform/BrowserExtensions.h"
#include "platform/Workspace.h"
#include "windows/BrowserAccessText.h"
#include "kit/BesideOrBelowLayout.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/SymbolText.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QGuiApplication>
#include <QVBoxLayout>

using State = BrowserAccess::State;

BrowserAccessList::BrowserAccessList(Services services, QWidget *parent)
    : QWidget(parent)
    , m_s(services)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    stack->addLayout(m_rows);
    stack->addWidget(new WrappedText(BrowserAccessText::note(), Fonts::system(13), ThemeColor::TextMuted));

    // A change made in the browser shows once the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden list can skip this, because showEvent() refreshes it anyway.
        if (state == Qt::ApplicationActive && isVisible())
            refresh();
    });
    connect(&m_s.extensions, &BrowserExtensions::linkChanged, this, &BrowserAccessList::refresh);
    // No state has been queried yet, so these first rows all read as not asked until the list is
    // shown.
    rebuildRows();
}

BrowserAccessList::~BrowserAccessList()
{
    // Timers still pending are cancelled, so the scheduler keeps no callbacks for a list that is
    // gone.
    for (Scheduler::TimerId id : std::as_const(m_timers))
        m_s.scheduler.cancel(id);
}

QStringList BrowserAccessList::listed() const
{
    QStringList ids;
    for (const BrowserInfo &browser : BlockRules::scannableBrowsers()) {
        if (m_s.workspace.desktopApp(browser.bundleID))
            ids << browser.bundleID;
    }
    return ids;
}

State BrowserAccessList::shownState(const QString &browserId) const
{
    return m_states.value(browserId, State::NotAsked);
}

QString BrowserAccessList::stateText(const QString &browserId) const
{
    return m_texts.value(browserId);
}

KitButton *BrowserAccessList::button(const QString &browserId) const
{
    return m_buttons.value(browserId);
}

void BrowserAccessList::refresh()
{
    // Every query answers at once here (nothing waits for a system
    // prompt), so the main thread never blocks on it.
    QHash<QString, State> states;
    // The map is built afresh, so a browser uninstalled since the last look loses its old state.
    for (const QString &id : listed())
        states.insert(id, m_s.access.state(id, false));
    m_states = states;
    rebuildRows();
}

void BrowserAccessList::ask(const QString &browserId)
{
    // The first ask of a run opens the help page; a later press shows it again.
    const bool askedBefore = m_s.access.wasAsked(browserId);
    m_states.insert(browserId, m_s.access.state(browserId, true));
    if (askedBefore)
        m_s.access.showHelp(browserId);
    // The row turns to "not allowed" once the minute is over, if nothing came.
    if (m_s.access.wasAsked(browserId))
        refreshLater(BrowserAccess::answerMsecs);
    rebuildRows();
}

void BrowserAccessList::launch(const QString &browserId)
{
    // The browser may have been uninstalled since its row was built.
    if (!m_s.workspace.desktopApp(browserId))
        return;
    // A failed start is not reported: the look that follows shows the truth.
    m_s.workspace.open(browserId);
    refreshLater(launchSettleMsecs);
}

// Each call adds a timer of its own, so several may be pending at once. An extra refresh does no
// harm, as it only queries the states again.
void BrowserAccessList::refreshLater(qint64 msecs)
{
    QPointer<BrowserAccessList> self(this);
    // The callback needs its own timer id, which is known only once after() has returned. Both
    // sides therefore share one id, filled in by the assignment below.
    auto id = std::make_shared<Scheduler::TimerId>(Scheduler::noTimer);
    *id = m_s.scheduler.after(msecs, [self, id] {
        if (!self)
            return;
        // A timer that has fired is forgotten, which leaves only pending ones for the destructor
        // to cancel.
        self->m_timers.remove(*id);
        self->refresh();
    });
    // This relies on after() returning before the callback runs. Otherwise the callback's removal
    // would come too early and the spent id would stay in the set.
    m_timers.insert(*id);
}

void BrowserAccessList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void BrowserAccessList::rebuildRows()
{
    // Rows go later: this may run inside a click on one of their buttons.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared along with the rows, since the old buttons are about to be deleted and button() must
    // not hand them out.
    m_buttons.clear();
    m_texts.clear();
    for (const BrowserInfo &browser : BlockRules::scannableBrowsers()) {
        if (m_s.workspace.desktopApp(browser.bundleID))
            m_rows->addWidget(row(browser.bundleID, browser.name));
    }
}

QWidget *BrowserAccessList::row(const QString &browserId, const QString &name)
{
    const State state = shownState(browserId);
    auto *row = new QWidget;
    // The button goes under the texts when the window is too narrow for
    // both, so nothing is cut off whatever the font.
    auto *line = new BesideOrBelowLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    auto *texts = new QWidget;
    auto *stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new ThemedLabel(name, Fonts::system(15), ThemeColor::TextBody));

    const QString text = BrowserAccessText::state(state, name);
    m_texts.insert(browserId, text);
    const QString symbol = BrowserAccessText::symbol(state);
    const ThemeColor color = BrowserAccessText::color(state);
    if (symbol.isEmpty())
        stack->addWidget(new WrappedText(text, Fonts::system(14), color));
    else
        stack->addWidget(new SymbolText(symbol, text, Fonts::system(14), color));
    line->addWidget(texts);

    const QString buttonTitle = BrowserAccessText::button(state);
    if (!buttonTitle.isEmpty()) {
        auto *button = new TextButton(buttonTitle);
        line->addWidget(button);
        m_buttons.insert(browserId, button);
        switch (state) {
        case State::Denied:
            connect(button, &QAbstractButton::clicked, this, [this, browserId] { m_s.access.showHelp(browserId); });
            break;
        case State::NotRunning:
            connect(button, &QAbstractButton::clicked, this, [this, browserId] { launch(browserId); });
            break;
        default:
            connect(button, &QAbstractButton::clicked, this, [this, browserId] { ask(browserId); });
            break;
        }
    }
    return row;
}
