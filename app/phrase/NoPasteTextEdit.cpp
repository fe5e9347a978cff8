#include "phrase/NoPasteTextEdit.h"

#include "phrase/PhraseGate.h"

#include "kit/Fonts.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>


NoPasteTextEdit::NoPasteTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(Fonts::system(16));
    // Dropped text is pasted text.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

void NoPasteTextEdit::refuse()
{
    QApplication::beep();
    Q_EMIT pasteRefused();
}

void NoPasteTextEdit::insertFromMimeData(const QMimeData *)
{
    refuse();
}

void NoPasteTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Caught here as well, so that no paste binding depends on the base
    // class routing it through insertFromMimeData(). Shift+Insert is named
    // apart because not every desktop's key scheme lists it under Paste.
    const bool shiftInsert = event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier;
    if (event->matches(QKeySequence::Paste) || shiftInsert) {
        refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoPasteTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the primary selection on X11 (and on
    // Wayland where the compositor offers one).
    if (event->button() == Qt::MiddleButton) {
        refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void NoPasteTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Input methods deliver their clipboard add-ons' pastes as one commit.
    // A hand-typed character, composed or not, commits one at a time.
    if (PhraseGate::characterCount(event->commitString()) > 1) {
        refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void NoPasteTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt hands the move and the drop only to a widget that accepted the
    // enter, so refusing it refuses the drop.
    event->ignore();
}
