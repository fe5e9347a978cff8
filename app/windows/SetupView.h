#pragma once

#include "windows/SetupModel.h"
#include "windows/WindowServices.h"
#include "kit/EditField.h"
#include "kit/SectionCard.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BarView;
class KitButton;
class Note;
class QLabel;
class QVBoxLayout;
class ScrollArea;
class ThemedLabel;
class ToggleRow;

// The setup assistant: six steps from signing in to starting the first
// block. Its edits stay in the window until it is finished; only signing
// in takes effect at once.
class SetupView final : public QWidget {
    Q_OBJECT
public:
    explicit SetupView(WindowServices services, int startAt = 0, QWidget *parent = nullptr);

    const SetupModel &model() const { return m_model; }
    int step() const { return m_model.step; }

    // The image at `path` as the top bar shows it: 28 by 28, rounded; null
    // when there is no image there.
    static QPixmap roundedLogo(const QString &path, qreal devicePixelRatio);

    // The Continue action.
    void next();
    void back();
    void addApp();
    void addTypedSite();
    // Writes the configuration, tells the status engine, and says finished().
    void finish(bool start);

    // The parts a person uses, for tests.
    SectionCard *card() const { return m_card; }
    KitButton *backButton() const { return m_back; }
    KitButton *skipButton() const { return m_skip; }
    KitButton *continueButton() const { return m_continue; }
    QString stepCounterText() const;
    EditField *goalField() const { return m_goalField; }
    EditField *minutesField() const { return m_minutesField; }
    EditField *siteField() const { return m_siteField; }
    // The visible switch row with this title on the current step; null when none.
    ToggleRow *row(const QString &title) const;
    // The visible button with this text on the current step; null when none.
    KitButton *button(const QString &text) const;
    // The texts of the visible notes on the current step, in order.
    QStringList notes() const;

Q_SIGNALS:
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The steps' cards (SetupSteps.cpp).
    SectionCard *buildCard();
    void buildAccount(QVBoxLayout *content);
    void buildGoals(QVBoxLayout *content);
    void buildApps(QVBoxLayout *content);
    void buildSites(QVBoxLayout *content);
    void buildStart(QVBoxLayout *content);
    QWidget *appRows();
    QWidget *siteRows();
    ToggleRow *toggleRow(const QString &title, const std::optional<QString> &note, QStringList &list,
                         const QString &item);

    QWidget *topBar();
    QWidget *footer();
    void showStep();
    void refreshGoalState();
    void refreshAppsState();
    void refreshSiteState();
    void refreshFooter();
    void replaceRows(QPointer<QWidget> &rows, QWidget *fresh);

    WindowServices m_s;
    SetupModel m_model;

    ThemedLabel *m_counter = nullptr;
    BarView *m_progress = nullptr;
    ScrollArea *m_scroll = nullptr;
    KitButton *m_back = nullptr;
    KitButton *m_skip = nullptr;
    KitButton *m_continue = nullptr;

    // The current card and the parts of it that change in place.
    QPointer<SectionCard> m_card;
    QPointer<EditField> m_goalField;
    QPointer<EditField> m_minutesField;
    QPointer<Note> m_goalError;
    QPointer<QWidget> m_appRows;
    QPointer<Note> m_everyBrowserNote;
    QPointer<QWidget> m_siteRows;
    QPointer<EditField> m_siteField;
    QPointer<Note> m_siteProblem;
};
