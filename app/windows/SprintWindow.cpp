/*
 * Lets the user pick a kind of sprint and type its size, and signals the choice without acting on
 * it. A pick or a keystroke ends in refresh(), which derives the explanation, the Start button's
 * state and the sign-in note from the current kind, its stored text and the writing status. The
 * texts are kept per kind, so switching back and forth loses nothing typed. The constructor has to
 * fill those texts and build both halves of the window before it first calls setMode().
 */
#include "windows/SprintWindow.h"

#include "status/WordStatus.h"
#include "kit/Buttons.h"
#include "kit/ClickToResign.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/Note.h"
#include "kit/SectionCard.h"
#include "kit/SegmentedControl.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 470;

// Index of a kind in m_texts, from the enumerator's own value: Words 0, Minutes 1, WritingTime 2.
// The array holds three entries, so a new kind needs a larger one.
std::size_t slot(SprintMode mode)
{
    return static_cast<std::size_t>(mode);
}

// The bar along the bottom of the window that holds its buttons.
class Footer final : public QWidget {
public:
    Footer()
    {
        // update() is overloaded, so qOverload picks the one without arguments. The colours are
        // looked up at each paint, so a repaint is enough to follow the theme.
        connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::color(ThemeColor::SurfaceCard));
        // Drawn after the fill, which would otherwise cover this one-pixel top edge.
        p.fillRect(QRect(0, 0, width(), 1), Theme::color(ThemeColor::Border));
    }
};

} // namespace

// The status is held by reference and read at each refresh(), so it must outlive the window.
SprintWindow::SprintWindow(const WordStatus &status, SprintMode mode, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_status(status)
    , m_mode(mode)
{
    setWindowTitle(u"Start a Sprint"_s);
    setFixedSize(kWidth, kHeight);
    for (SprintMode m : SprintForm::modes())
        m_texts[slot(m)] = SprintForm::placeholder(m);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    auto *cardArea = new QVBoxLayout;
    cardArea->setContentsMargins(24, 24, 24, 24);
    cardArea->addWidget(form());
    window->addLayout(cardArea);
    // Takes the spare height, which keeps the footer at the bottom edge.
    window->addStretch(1);
    window->addWidget(footer());

    clickToResign(this);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&status, &WordStatus::changed, this, &SprintWindow::refresh);
    setMode(mode);
    refresh();
}

QWidget *SprintWindow::form()
{
    auto *card = new SectionCard(u"timer"_s, u"Start a sprint"_s,
                                 u"Block what you've chosen for this round only. It ends by itself."_s, true);
    card->content()->setSpacing(14);

    QStringList labels;
    for (SprintMode m : SprintForm::modes())
        labels << SprintForm::label(m);
    m_picker = new SegmentedControl(labels);
    m_picker->setFixedWidth(330);
    card->content()->addWidget(m_picker);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(12);
    m_field = new QLineEdit;
    m_field->setFont(Fonts::system(24, QFont::Light));
    m_field->setFixedWidth(110);
    entry->addWidget(new FieldChrome(m_field));
    m_unit = new ThemedLabel(QString(), Fonts::system(16), ThemeColor::TextBody);
    entry->addWidget(m_unit);
    entry->addStretch(1);
    card->content()->addLayout(entry);

    m_explanation = new Note(QString(), ThemeColor::TextMuted);
    card->content()->addWidget(m_explanation);
    m_signInNote = new Note(u"Sign in first: until Inkfence can see your writing, this sprint can't end."_s,
                            ThemeColor::Secondary);
    card->content()->addWidget(m_signInNote);

    // The picker's labels were added in the order of modes(), so its index maps straight back to a
    // kind; an index outside the list, such as -1, falls back to Words.
    connect(m_picker, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { setMode(SprintForm::modes().value(index, SprintMode::Words)); });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_texts[slot(m_mode)] = text;
        refresh();
    });
    return card;
}

QWidget *SprintWindow::footer()
{
    auto *bar = new Footer;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(8);
    row->addStretch(1);
    m_cancel = new TextButton(u"Cancel"_s, true);
    m_start = new ContainedButton(u"Start sprint"_s, true);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    row->addWidget(m_start, 0, Qt::AlignVCenter);
    connect(m_cancel, &QAbstractButton::clicked, this, &SprintWindow::cancelled);
    connect(m_start, &QAbstractButton::clicked, this, &SprintWindow::start);
    return bar;
}

void SprintWindow::setMode(SprintMode mode)
{
    // Must come before the field's text changes, because the textChanged handler stores under
    // m_mode. With 500 typed for Words, a switch to Minutes that still had Words here would
    // overwrite the 500 with the text for Minutes.
    m_mode = mode;
    m_picker->setCurrentIndex(int(SprintForm::modes().indexOf(mode)));
    m_field->setPlaceholderText(SprintForm::placeholder(mode));
    m_unit->setText(SprintForm::unit(mode));
    m_field->setText(m_texts[slot(mode)]);
    // QLineEdit emits no textChanged when the new text equals the old, as when two kinds both hold
    // 25, so the rest of the form is refreshed explicitly.
    refresh();
}

std::optional<int> SprintWindow::value() const
{
    return SprintForm::value(m_mode, m_texts[slot(m_mode)]);
}

QString SprintWindow::explanation() const
{
    return m_explanation->text();
}

bool SprintWindow::showsSignInNote() const
{
    // Unlike isVisible(), this also answers correctly before the window itself is shown.
    return m_signInNote->isVisibleTo(this);
}

void SprintWindow::refresh()
{
    const std::optional<int> v = value();
    m_explanation->setText(SprintForm::explanation(m_mode, v));
    m_start->setEnabled(v.has_value());
    // A clock sprint ends by itself; the others need to see the writing.
    m_signInNote->setVisible(m_mode != SprintMode::Minutes && !m_status.isSignedIn());
}

void SprintWindow::start()
{
    // Enter reaches this without going through the button, so its disabled state is no guard and
    // the value is checked again.
    if (const std::optional<int> v = value())
        Q_EMIT startRequested(m_mode, *v);
}

bool SprintWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Posted when a child's size needs change, as when the sign-in note appears or the explanation
    // wraps differently.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

// Works both ways: contents needing 500 pixels give a height of 500, and once they need only 440
// the window returns to 470.
void SprintWindow::fitHeight()
{
    // The form is laid out for 470 pixels; a wide system font can wrap the
    // longest explanation and the sign-in note onto more lines than that
    // holds, and text is never cut, so then the window grows to fit.
    setFixedSize(kWidth, std::max(kHeight, layout()->totalHeightForWidth(kWidth)));
}

void SprintWindow::keyPressEvent(QKeyEvent *event)
{
    // Key presses the focused child ignores travel up to the window, so Enter and Escape also work
    // while typing in the field.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        start();
        return;
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SprintWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitHeight();
    m_field->setFocus(Qt::OtherFocusReason);
}

void SprintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceApp));
}
