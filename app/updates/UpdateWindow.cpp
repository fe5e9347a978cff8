/*
 * Builds one window and reuses it for the stages of an update. The show calls go through enter,
 * which records the stage and decides which parts are visible; setButtons then swaps the footer's
 * buttons and present brings the window forward. The choice about a found release travels back
 * through a stored callback, at most once per offer. Cancel and OK go through close, so closeEvent
 * decides what leaving means in the current stage.
 */
#include "updates/UpdateWindow.h"

#include "updates/UpdateText.h"
#include "kit/BarView.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/FooterBar.h"
#include "kit/Note.h"
#include "kit/ScrollArea.h"
#include "kit/SectionCard.h"
#include "kit/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

UpdateWindow::UpdateWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(u"Software Update"_s);
    setFixedWidth(540);
    // Closing only hides the window, so the same object can show the next check.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    auto *area = new QVBoxLayout;
    area->setContentsMargins(24, 24, 24, 24);
    m_card = new SectionCard(u"arrow.down.circle"_s, u"Software Update"_s, QString(), true);
    QVBoxLayout *content = m_card->content();
    content->setSpacing(12);
    m_detail = new Note(QString(), ThemeColor::TextBody);
    content->addWidget(m_detail);

    // Release notes are shown as the text they are: markup stays visible
    // as characters and never becomes links or pictures.
    m_notesArea = new ScrollArea;
    m_notesArea->setFixedHeight(180);
    m_notes = new WrappedText(QString(), Fonts::system(14), ThemeColor::TextBody, 4);
    m_notesArea->setWidget(m_notes);
    content->addWidget(m_notesArea);

    m_bar = new BarView(0, ThemeColor::Primary, 8);
    content->addWidget(m_bar);
    m_progress = new Note(QString(), ThemeColor::TextMuted);
    content->addWidget(m_progress);
    m_message = new Note(QString(), ThemeColor::TextBody);
    content->addWidget(m_message);
    area->addWidget(m_card);
    window->addLayout(area);
    window->addStretch(1);

    auto *footer = new FooterBar;
    m_footer = footer->row();
    window->addWidget(footer);
    // paintEvent looks its colour up on each paint, so a repaint is enough to follow a theme
    // change.
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The stage's title is kept as the card's subtitle, because the card's own title stays the same
// throughout.
QString UpdateWindow::title() const
{
    return m_card->subtitle().value_or(QString());
}

// Reads the note that the current stage uses. While checking, installing or hidden this is empty,
// since enter was given no detail text.
QString UpdateWindow::detail() const
{
    if (m_mode == Mode::Message)
        return m_message->text();
    if (m_mode == Mode::Downloading)
        return m_progress->text();
    return m_detail->text();
}

QString UpdateWindow::notes() const
{
    // isVisibleTo leaves out whether the window itself is on screen, so the result follows the
    // stage.
    return m_notesArea->isVisibleTo(this) ? m_notes->text() : QString();
}

KitButton *UpdateWindow::button(const QString &text) const
{
    for (KitButton *b : m_buttons) {
        if (b->text() == text && b->isVisibleTo(this) && b->isEnabled())
            return b;
    }
    return nullptr;
}

// Visibility of the notes depends on the text already in m_notes, so that text has to be set
// before this call.
void UpdateWindow::enter(Mode mode, const QString &title, const QString &detail)
{
    m_mode = mode;
    m_card->setSubtitle(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty() && mode != Mode::Message);
    m_notesArea->setVisible(mode == Mode::Found && !m_notes->text().isEmpty());
    m_bar->setVisible(mode == Mode::Checking || mode == Mode::Downloading || mode == Mode::Installing);
    m_progress->setVisible(mode == Mode::Downloading);
    m_message->setVisible(mode == Mode::Message);
    // An offer left unanswered ends with its stage, so a later close can't answer it.
    if (mode != Mode::Found)
        m_reply = nullptr;
}

void UpdateWindow::setButtons(const QList<KitButton *> &buttons)
{
    // Old buttons go later: this may run inside a click on one of them.
    for (KitButton *b : std::as_const(m_buttons)) {
        b->hide();
        b->deleteLater();
    }
    m_buttons = buttons;
    // Deleting an item frees the layout's entry or stretch, not the button in it; the loop above
    // has seen to the buttons.
    while (QLayoutItem *item = m_footer->takeAt(0))
        delete item;
    // The first button sits at the leading edge, the rest at the trailing.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Three buttons give skip, stretch, later, install; a single one gets the stretch before
        // it and so sits at the trailing edge.
        if (i == 1 || (i == 0 && buttons.size() == 1))
            m_footer->addStretch(1);
        m_footer->addWidget(buttons[i], 0, Qt::AlignVCenter);
    }
}

void UpdateWindow::present()
{
    adjustSize();
    // Centred only when it comes up from hidden: a window the user has moved stays where it is as
    // the stages change.
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void UpdateWindow::showChecking()
{
    m_bar->setFraction(0);
    enter(Mode::Checking, UpdateText::checkingTitle(), QString());
    auto *cancel = new TextButton(u"Cancel"_s, true);
    // Going through close makes this button and the title bar's close button do the same thing:
    // closeEvent calls m_cancel.
    connect(cancel, &QAbstractButton::clicked, this, &QWidget::close);
    setButtons({cancel});
    present();
}

void UpdateWindow::showUpdateFound(const Release &release, const QString &runningVersion,
                                   std::function<void(UpdateChoice)> answer)
{
    // Set ahead of enter, which keeps the notes area hidden when the release has no notes.
    m_notes->setText(release.notes);
    enter(Mode::Found, UpdateText::foundTitle(), UpdateText::foundDetail(release.displayVersion, runningVersion));
    m_reply = std::move(answer);
    auto *skip = new TextButton(u"Skip This Version"_s, true);
    auto *later = new TextButton(u"Remind Me Later"_s, true);
    auto *install = new ContainedButton(u"Install and Relaunch"_s, true);
    connect(skip, &QAbstractButton::clicked, this, [this] { reply(UpdateChoice::Skip); });
    connect(later, &QAbstractButton::clicked, this, [this] { reply(UpdateChoice::Dismiss); });
    connect(install, &QAbstractButton::clicked, this, [this] { reply(UpdateChoice::Install); });
    setButtons({skip, later, install});
    present();
}

void UpdateWindow::showDownloadProgress(qint64 received, qint64 total)
{
    // Only the first report of a download switches the stage. Later ones update the bar and text
    // alone, so the Cancel button isn't replaced under the pointer and the window isn't raised
    // again.
    if (m_mode != Mode::Downloading) {
        enter(Mode::Downloading, UpdateText::downloadingTitle(), QString());
        auto *cancel = new TextButton(u"Cancel"_s, true);
        connect(cancel, &QAbstractButton::clicked, this, &QWidget::close);
        setButtons({cancel});
        present();
    }
    // 25 of 100 bytes gives 0.25; a total of zero or less leaves the bar empty instead of dividing
    // by it.
    m_bar->setFraction(total > 0 ? qreal(received) / qreal(total) : 0);
    m_progress->setText(UpdateText::progress(received, total));
}

void UpdateWindow::showInstalling()
{
    m_bar->setFraction(1);
    enter(Mode::Installing, UpdateText::installingTitle(), QString());
    // No buttons here, matching closeEvent, which refuses to close during this stage.
    setButtons({});
    present();
}

void UpdateWindow::showMessage(const QString &title, const QString &text, bool problem)
{
    enter(Mode::Message, title, QString());
    m_message->setText(text);
    // The note is reused, so its colour is set each time; otherwise an error's colour would stay
    // on the next plain message.
    m_message->setColor(problem ? ThemeColor::Error : ThemeColor::TextBody);
    auto *ok = new ContainedButton(u"OK"_s, true);
    connect(ok, &QAbstractButton::clicked, this, &QWidget::close);
    setButtons({ok});
    present();
}

// Closes from the service's side: hide sends no close event, so neither the cancel callback nor a
// waiting answer is called.
void UpdateWindow::dismiss()
{
    enter(Mode::Hidden, QString(), QString());
    setButtons({});
    hide();
}

void UpdateWindow::reply(UpdateChoice choice)
{
    // One answer per offer; what it leads to replaces the window's content.
    auto answer = std::move(m_reply);
    // Emptied before the call, because the answer may lead to a new offer that stores its own
    // callback here. A second click finds nothing to call. The explicit null is needed since a
    // moved-from std::function has no specified content.
    m_reply = nullptr;
    if (answer)
        answer(choice);
}

// Leaving an offer counts as Dismiss, leaving a check or download calls the cancel callback, and a
// message or hidden window has nothing to report.
void UpdateWindow::closeEvent(QCloseEvent *event)
{
    switch (m_mode) {
    case Mode::Found:
        reply(UpdateChoice::Dismiss);
        break;
    case Mode::Checking:
    case Mode::Downloading:
        if (m_cancel)
            m_cancel();
        break;
    case Mode::Installing:
        // Unpacking or the package installer runs to its end.
        event->ignore();
        return;
    case Mode::Hidden:
    case Mode::Message:
        break;
    }
    enter(Mode::Hidden, QString(), QString());
    QWidget::closeEvent(event);
}

void UpdateWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceApp));
}
