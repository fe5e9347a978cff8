/*
 * Builds a fixed-size dialog, a scrolling card above a button bar, and gathers what reacts to
 * typing in follow(). Each text change asks PhraseGate for the matching prefix, a typo and a full
 * match, and turns the answers into the status line, the input's outline and Confirm's enabled
 * state. That enabled state is the condition the Return handling reads, both in the input's event
 * filter and in the window's own key handler. A click and Return both end in QDialog's accept().
 */
#include "phrase/PhraseView.h"

#include "phrase/NoPasteTextEdit.h"
#include "phrase/PhraseGate.h"
#include "phrase/RoundedBox.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/SectionCard.h"
#include "kit/Theme.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The palette stores the resolved colour, not the ThemeColor, so this has to be called again after
// each appearance change.
void fill(QWidget *widget, ThemeColor colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Theme::color(colour));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace

PhraseView::PhraseView(const QString &phrase, QWidget *parent)
    : QDialog(parent)
    , m_phrase(phrase)
{
    setWindowTitle(u"Inkfence"_s);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setFixedSize(600, 560);

    auto *scroll = new QScrollArea;
    // The page takes the viewport's width, so a long sentence wraps and the card scrolls
    // vertically only.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new QWidget;
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->addWidget(buildCard());
    pageLayout->addStretch();
    scroll->setWidget(m_page);

    m_rule = new QWidget;
    m_rule->setFixedHeight(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_rule);
    layout->addWidget(buildButtonBar());

    // Needs the page, rule, bar and input, so it comes after both build functions. follow() also
    // uses the buttons and is called once by hand, because no textChanged has come yet to set the
    // first status, outline and Confirm state.
    restyle();
    connect(Theme::notifier(), &Theme::changed, this, &PhraseView::restyle);
    connect(m_input, &QPlainTextEdit::textChanged, this, &PhraseView::follow);
    follow();
    // The window's focus widget from the start, so the user can type at once.
    m_input->setFocus();
}

QWidget *PhraseView::buildCard()
{
    auto *card = new SectionCard(u"lock.open"_s, u"Type this to continue"_s,
                                 u"Type it by hand; paste is turned off."_s, true);
    QVBoxLayout *content = card->content();
    content->setSpacing(14);

    auto *sentenceBox = new RoundedBox(8);
    sentenceBox->setFill(ThemeColor::SurfaceApp);
    QFont serif = Fonts::system(17);
    serif.setFamilies({u"serif"_s});
    serif.setStyleHint(QFont::Serif);
    auto *sentence = new WrappedText(m_phrase, serif, ThemeColor::TextBody, 5);
    auto *sentenceLayout = new QVBoxLayout(sentenceBox);
    sentenceLayout->setContentsMargins(14, 14, 14, 14);
    sentenceLayout->addWidget(sentence);
    content->addWidget(sentenceBox);

    // The input is 120 high; its 6 of padding sit inside the outline.
    m_inputFrame = new RoundedBox(6);
    m_inputFrame->setFixedHeight(inputHeight + 2 * inputPadding);
    m_input = new NoPasteTextEdit;
    m_input->setFrameShape(QFrame::NoFrame);
    // Lets what lies behind the input show through instead of the editor's own background.
    m_input->viewport()->setAutoFillBackground(false);
    // The editor gets its key presses before the window does, so Return has to be caught on its
    // way there.
    m_input->installEventFilter(this);
    auto *inputLayout = new QVBoxLayout(m_inputFrame);
    inputLayout->setContentsMargins(inputPadding, inputPadding, inputPadding, inputPadding);
    inputLayout->addWidget(m_input);
    content->addWidget(m_inputFrame);

    m_status = new ThemedLabel({}, Fonts::system(14), ThemeColor::TextMuted);
    content->addWidget(m_status);
    return card;
}

QWidget *PhraseView::buildButtonBar()
{
    m_bar = new QWidget;
    m_cancel = new TextButton(u"Cancel"_s);
    m_confirm = new ContainedButton(u"Confirm"_s);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);

    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(m_cancel);
    layout->addWidget(m_confirm);
    return m_bar;
}

QString PhraseView::statusText() const
{
    return m_status->text();
}

ThemeColor PhraseView::statusColor() const
{
    return m_status->color();
}

ThemeColor PhraseView::inputOutline() const
{
    // follow() has set an outline by the time the constructor ends, so the fallback only serves to
    // unwrap the optional.
    return m_inputFrame->outline().value_or(ThemeColor::Primary);
}

void PhraseView::follow()
{
    const QString typed = m_input->toPlainText();
    const qsizetype correct = PhraseGate::correctPrefix(typed, m_phrase);
    const bool typo = PhraseGate::hasTypo(typed, m_phrase);
    if (typo) {
        m_status->setText(u"Typo after character %1"_s.arg(correct));
        m_status->setColor(ThemeColor::Error);
    } else {
        const qsizetype total = PhraseGate::characterCount(PhraseGate::normalize(m_phrase));
        m_status->setText(u"%1 of %2 characters"_s.arg(correct).arg(total));
        m_status->setColor(ThemeColor::TextMuted);
    }
    m_inputFrame->setOutline(typo ? ThemeColor::Error : ThemeColor::Primary, 2);
    m_confirm->setEnabled(PhraseGate::matches(typed, m_phrase));
}

// Covers only the widgets whose palettes are filled in here; the label, the wrapped sentence and
// the rounded boxes listen to Theme themselves.
void PhraseView::restyle()
{
    fill(m_page, ThemeColor::SurfaceApp);
    fill(m_rule, ThemeColor::Border);
    fill(m_bar, ThemeColor::SurfaceCard);
    QPalette p = m_input->palette();
    p.setColor(QPalette::Text, Theme::color(ThemeColor::TextBody));
    m_input->setPalette(p);
}

namespace {

// The cast is unchecked, so callers must already know that this is a key event; eventFilter()
// tests the type first for that reason. Enter on the keypad counts too.
bool isReturn(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

bool PhraseView::eventFilter(QObject *watched, QEvent *event)
{
    // A line break never changes the comparison, so once the phrase
    // matches, Return in the input confirms instead of breaking the line.
    if (watched == m_input && event->type() == QEvent::KeyPress && m_confirm->isEnabled() && isReturn(event)) {
        // Goes through the button's clicked signal, as a mouse click does; returning true then
        // keeps the key from the editor.
        m_confirm->click();
        return true;
    }
    // Until the phrase matches, Return passes on to the editor like other keys.
    return QDialog::eventFilter(watched, event);
}

void PhraseView::keyPressEvent(QKeyEvent *event)
{
    // Confirm is the window's default button, wherever the focus is; the
    // kit's buttons are not push buttons, so QDialog would not find it.
    if (isReturn(event)) {
        if (m_confirm->isEnabled())
            m_confirm->click();
        // Taken even while Confirm is disabled, so that Return never reaches QDialog's own
        // default-button handling.
        event->accept();
        return;
    }
    // Escape gets here, and QDialog rejects the window on it.
    QDialog::keyPressEvent(event);
}
