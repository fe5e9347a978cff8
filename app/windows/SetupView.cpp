/*
 * Runs the setup assistant's window: a top bar and footer that stay, and a scrolled card that
 * showStep() builds anew from m_model for each step. Buttons and keys lead to next() and back(),
 * which change the step and then call showStep(), while typed text and switches are written to
 * m_model as they change. Handlers can run inside events of the widgets they replace, so old pages
 * and rows are hidden and deleted later. finish() hands the model to the config store and emits
 * finished().
 */
#include "windows/SetupView.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "platform/LoginItems.h"
#include "status/WordStatus.h"
#include "windows/AppPicker.h"
#include "windows/SetupText.h"
#include "kit/BarView.h"
#include "kit/Buttons.h"
#include "kit/ClickToResign.h"
#include "kit/EditField.h"
#include "kit/Fonts.h"
#include "kit/FooterBar.h"
#include "kit/Note.h"
#include "kit/ScrollArea.h"
#include "kit/SectionCard.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/ToggleRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr QSize kSize(600, 640);
} // namespace

QPixmap SetupView::roundedLogo(const QString &path, qreal devicePixelRatio)
{
    const QImage image(path);
    if (image.isNull())
        return {};
    // At a ratio of 1.5 the pixmap is 42 pixels wide, with corners of radius 6.
    const int side = qRound(28 * devicePixelRatio);
    QPixmap rounded(side, side);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 4 * devicePixelRatio, 4 * devicePixelRatio);
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, side, side), image);
    p.end();
    // Set after painting: a painter on a pixmap with a ratio works in logical units, so the pixel
    // sizes used above would be scaled twice. From here on the pixmap measures 28 by 28.
    rounded.setDevicePixelRatio(devicePixelRatio);
    return rounded;
}

SetupView::SetupView(WindowServices services, int startAt, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_s(services)
{
    // A start of 9 becomes 5 and -1 becomes 0, so buildCard() and the footer get a step that
    // exists.
    m_model.step = std::clamp(startAt, 0, SetupModel::stepCount - 1);
    setWindowTitle(u"Set Up Inkfence"_s);
    setFixedSize(kSize);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(topBar());
    m_scroll = new ScrollArea;
    window->addWidget(m_scroll, 1);
    window->addWidget(footer());

    clickToResign(this);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Signing in in the browser turns the first step by itself.
    connect(&m_s.status, &WordStatus::changed, this, [this] {
        // Only this step's card shows the sign-in state. Rebuilding another one would replace
        // fields while the user types in them.
        if (m_model.step == 0)
            showStep();
        refreshFooter();
    });
    showStep();
}

QWidget *SetupView::topBar()
{
    auto *bar = new QWidget;
    auto *stack = new QVBoxLayout(bar);
    stack->setContentsMargins(24, 20, 24, 0);
    stack->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    const QPixmap image = roundedLogo(u":/blocked-assets/logo.png"_s, devicePixelRatioF());
    if (!image.isNull()) {
        auto *mark = new QLabel;
        mark->setPixmap(image);
        mark->setFixedSize(28, 28);
        line->addWidget(mark);
    }
    line->addWidget(new ThemedLabel(u"Inkfence"_s, Fonts::system(16, QFont::Bold), ThemeColor::TextBody));
    line->addStretch(1);
    m_counter = new ThemedLabel(QString(), Fonts::system(13), ThemeColor::TextMuted);
    line->addWidget(m_counter);
    stack->addLayout(line);
    m_progress = new BarView(0, ThemeColor::TextMuted, 4);
    m_progress->setColor(ThemeColor::TextMuted, 0.6);
    stack->addWidget(m_progress);
    return bar;
}

QWidget *SetupView::footer()
{
    auto *bar = new FooterBar;
    m_back = new TextButton(u"Back"_s, true);
    m_skip = new TextButton(u"Skip for now"_s, true);
    m_continue = new ContainedButton(u"Continue"_s, true);
    bar->row()->addWidget(m_back, 0, Qt::AlignVCenter);
    bar->row()->addStretch(1);
    bar->row()->addWidget(m_skip, 0, Qt::AlignVCenter);
    bar->row()->addWidget(m_continue, 0, Qt::AlignVCenter);
    connect(m_back, &QAbstractButton::clicked, this, &SetupView::back);
    connect(m_skip, &QAbstractButton::clicked, this, &SetupView::next);
    connect(m_continue, &QAbstractButton::clicked, this, &SetupView::next);
    // As high as its tallest button, whichever of them shows.
    bar->setFixedHeight(bar->sizeHint().height());
    return bar;
}

QString SetupView::stepCounterText() const
{
    return m_counter->text();
}

void SetupView::showStep()
{
    // The old card's fields lose the focus while still whole, so a
    // half-typed site is dealt with before the card goes.
    if (QWidget *focused = focusWidget(); focused && m_card && m_card->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // The old page goes later: this may run inside a key press or a click
    // on one of its parts.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        // takeWidget() gives the page up, so it has to be deleted here.
        old->deleteLater();
    }
    auto *page = new QWidget;
    auto *padding = new QVBoxLayout(page);
    padding->setContentsMargins(24, 20, 24, 20);
    m_card = buildCard();
    padding->addWidget(m_card);
    padding->addStretch(1);
    m_scroll->setWidget(page);
    // setWidget() turns the background fill on, so this has to follow it for the window's own
    // colour to show through.
    m_scroll->widget()->setAutoFillBackground(false);

    // The goals are typed at once; the text is selected, so typing replaces it.
    if (m_goalField)
        m_goalField->setFocus(Qt::TabFocusReason);

    m_counter->setText(SetupText::stepCounter(m_model.step, SetupModel::stepCount));
    // Counts the current step as covered: step 0 gives 1/6 and step 5 a full bar.
    m_progress->setFraction(double(m_model.step + 1) / SetupModel::stepCount);
    refreshFooter();
}

// Step 0 offers Skip while signed out and Continue once signed in, never both. The last step shows
// neither, as its card has its own buttons. On step 1 Continue stays visible but disabled until
// the goals are accepted.
void SetupView::refreshFooter()
{
    const int step = m_model.step;
    const bool signedOut = !m_s.status.isSignedIn();
    m_back->setVisible(step > 0);
    m_skip->setVisible(step == 0 && signedOut);
    m_continue->setVisible(!(step == 0 && signedOut) && step < SetupModel::stepCount - 1);
    m_continue->setEnabled(step != 1 || m_model.goalsAccepted());
}

void SetupView::next()
{
    switch (m_model.step) {
    case 1:
        if (!m_model.goalsAccepted())
            return;
        break;
    case 2:
        if (BlockRules::blocksEveryBrowser(m_model.apps, m_s.picker.installedBrowsers())) {
            // The question waits for an answer, and the view may be destroyed meanwhile. This
            // pointer tells, and is tested before any member is used again.
            QPointer<SetupView> self(this);
            const bool confirmed = m_s.picker.confirmBlockingEveryBrowser(this);
            if (!self || !confirmed)
                return;
        }
        break;
    case 3:
        addTypedSite();
        if (m_model.siteProblem)
            return;
        break;
    default:
        break;
    }
    m_model.step = std::min(m_model.step + 1, SetupModel::stepCount - 1);
    showStep();
}

void SetupView::back()
{
    if (m_model.step == 0)
        return;
    --m_model.step;
    showStep();
}

void SetupView::addApp()
{
    QPointer<SetupView> self(this);
    const QStringList picked = m_s.picker.pick(this);
    if (!self || picked.isEmpty())
        return;
    m_model.addPicked(picked, m_s.workspace);
    if (m_model.step == 2)
        replaceRows(m_appRows, appRows());
    refreshAppsState();
}

void SetupView::addTypedSite()
{
    m_model.addTypedSite();
    if (m_siteField && m_siteField->text() != m_model.newSite)
        m_siteField->setText(m_model.newSite);
    // back() has already lowered the step when showStep() takes the focus from the field, so this
    // can run with step 2 current. The site is still added, but its row is left to the next build
    // of the card.
    if (m_model.step == 3)
        replaceRows(m_siteRows, siteRows());
    refreshSiteState();
}

void SetupView::finish(bool start)
{
    m_model.save(m_s.config, start);
    // Blocking only works while Inkfence runs, so from now on it starts
    // with the session; the settings window can turn that off.
    m_s.loginItems.setEnabled(true);
    m_s.status.announce();
    m_s.status.requestCheck(false);
    // Comes last because a connected slot may close or delete this window.
    Q_EMIT finished();
}

// `rows` is the member itself, so it is pointed at `fresh` only after the old widget is hidden and
// queued for deletion. When there are no rows to replace, `fresh` has no owner and is deleted
// here.
void SetupView::replaceRows(QPointer<QWidget> &rows, QWidget *fresh)
{
    if (!rows) {
        delete fresh;
        return;
    }
    // The old rows go later: this may run inside a click on one of them.
    rows->parentWidget()->layout()->replaceWidget(rows, fresh);
    rows->hide();
    rows->deleteLater();
    rows = fresh;
}

void SetupView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The window's default button: Start on the last step, else Continue
    // where it shows and is enabled.
    if (m_model.step == SetupModel::stepCount - 1)
        finish(true);
    else if (m_continue->isVisible() && m_continue->isEnabled())
        next();
}

void SetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows sent by the window system, such as restoring a minimised window, must not reload, or
    // unsaved edits would be lost.
    if (event->spontaneous())
        return;
    // The constructor built its card from an empty model; this one gets the stored values. The
    // step itself is kept.
    m_model.load(m_s.config.config(), m_s.workspace);
    showStep();
}

void SetupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceApp));
}

ToggleRow *SetupView::row(const QString &title) const
{
    if (!m_card)
        return nullptr;
    for (ToggleRow *r : m_card->findChildren<ToggleRow *>()) {
        // isVisibleTo() ignores whether the window is shown, and it skips rows that replaceRows()
        // has hidden but that are not deleted yet.
        if (r->isVisibleTo(m_card) && r->title() == title)
            return r;
    }
    return nullptr;
}

KitButton *SetupView::button(const QString &text) const
{
    if (!m_card)
        return nullptr;
    for (KitButton *b : m_card->findChildren<KitButton *>()) {
        if (b->isVisibleTo(m_card) && b->text() == text)
            return b;
    }
    return nullptr;
}

QStringList SetupView::notes() const
{
    QStringList texts;
    if (!m_card)
        return texts;
    for (Note *note : m_card->findChildren<Note *>()) {
        // Leaves out the goal error and the site refusal while they are hidden.
        if (note->isVisibleTo(m_card))
            texts << note->text();
    }
    return texts;
}
