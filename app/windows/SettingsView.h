#pragma once

#include "time/Scheduler.h"
#include "windows/WindowServices.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class EditField;
class KitButton;
class ListRow;
class Note;
class PhraseGate;
class QVBoxLayout;
class ScrollArea;
class SectionCard;
class Stepper;
class ThemedLabel;
class ToggleRow;
class UpdateController;
class UpdateSettingsCard;

// Where everything is changed after setup. Each change is written at once,
// under the rules that make escaping a commitment hard: while blocking, a
// lowered goal waits until tomorrow, and Always on, today's block, start at
// login and every blocked app or site can only be given up with the
// commitment phrase.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WindowServices windows;
        PhraseGate &gate;
        // Deals with running apps that were just blocked.
        std::function<void()> sweep;
        // Null: the Updates card says updates are unavailable.
        UpdateController *updates = nullptr;
    };

    // How long typing must pause before a goal is applied.
    static constexpr qint64 goalPauseMsecs = 600;

    explicit SettingsView(Services services, QWidget *parent = nullptr);
    ~SettingsView() override;

    enum class Goal { Words, Minutes };
    // Applies the typed goal; a finished edit also rewrites the field with
    // the goal in force.
    void applyGoal(Goal which, bool finished);
    void addApp();
    void addDomain();

    // The parts a person uses, for tests.
    EditField *goalField() const { return m_goalField; }
    EditField *minutesField() const { return m_minutesField; }
    EditField *domainField() const { return m_domainField; }
    ToggleRow *alwaysOnRow() const { return m_alwaysOn; }
    Stepper *warningStepper() const { return m_stepper; }
    ToggleRow *startAtLoginRow() const { return m_startAtLogin; }
    ScrollArea *scrollArea() const { return m_scroll; }
    // The card with this title.
    SectionCard *card(const QString &title) const;
    // The visible button with this text, anywhere in the window; null when none.
    KitButton *button(const QString &text) const;
    // The row titled so in a card, or null.
    ListRow *row(const QString &cardTitle, const QString &rowTitle) const;
    // The texts of the card's visible notes, in order.
    QStringList notes(const QString &cardTitle) const;
    QString forceQuitText() const;
    UpdateSettingsCard *updateSettingsCard() const { return m_updates; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The cards (SettingsCards.cpp for all but the daily one).
    SectionCard *dailyCard();
    SectionCard *appsCard();
    SectionCard *sitesCard();
    SectionCard *accessCard();
    SectionCard *enforcementCard();
    SectionCard *accountCard();
    SectionCard *updatesCard();
    QWidget *appRows();
    QWidget *siteRows();
    QWidget *accountRow();
    QWidget *removeRow(const QString &title, const std::optional<QString> &detail, const QString &what,
                       std::function<void()> remove);

    void refresh();
    void refreshDaily();
    void refreshUpdates();
    void tellStatus();
    void goalEdited(Goal which);
    void alwaysOnFlipped(bool on);
    void startAtLoginFlipped(bool on);
    // The switch shows whether Inkfence starts at login now; the note
    // says when the last change could not be made.
    void showStartAtLogin(bool changeFailed);
    void startToday();
    void stopToday();
    void removeGuarded(const QString &name, std::function<void()> remove);
    static void replaceContent(QWidget *holder, QWidget *fresh);

    Services m_s;
    ScrollArea *m_scroll = nullptr;

    SectionCard *m_daily = nullptr;
    EditField *m_goalField = nullptr;
    EditField *m_minutesField = nullptr;
    Note *m_goalProblem = nullptr;
    Note *m_pendingWords = nullptr;
    Note *m_pendingMinutes = nullptr;
    ToggleRow *m_alwaysOn = nullptr;
    KitButton *m_startToday = nullptr;
    KitButton *m_stopToday = nullptr;
    Note *m_alwaysOnNote = nullptr;
    std::optional<QString> m_goalProblemText;
    Scheduler::TimerId m_goalSave = Scheduler::noTimer;
    Scheduler::TimerId m_minutesSave = Scheduler::noTimer;

    QWidget *m_appRows = nullptr;
    Note *m_everyBrowserNote = nullptr;
    QWidget *m_siteRows = nullptr;
    EditField *m_domainField = nullptr;
    Note *m_domainProblem = nullptr;
    ThemedLabel *m_forceQuit = nullptr;
    Stepper *m_stepper = nullptr;
    Note *m_pendingWarning = nullptr;
    ToggleRow *m_startAtLogin = nullptr;
    Note *m_startAtLoginProblem = nullptr;
    SectionCard *m_account = nullptr;
    QWidget *m_accountRow = nullptr;
    UpdateSettingsCard *m_updates = nullptr;
    // What the rebuilt parts show now.
    std::optional<QStringList> m_shownApps;
    std::optional<QStringList> m_shownDomains;
    std::optional<bool> m_shownSignedIn;
    std::optional<QUrl> m_shownNoBrowser;
};
