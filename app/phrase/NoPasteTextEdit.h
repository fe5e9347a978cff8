#pragma once

#include <QPlainTextEdit>

// A plain-text input for text that must be typed by hand. Every way of
// bringing in text that was not typed inserts nothing: the paste shortcuts,
// the context menu's Paste, the middle-click paste and an input method's
// commit of more than one character beep; dropped text is not accepted. Typing, undo, selection and copying work as usual.
class NoPasteTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoPasteTextEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    // A paste was refused (after the beep).
    void pasteRefused();

protected:
    // Both the paste shortcuts and the context menu's Paste end here, so
    // the menu item can stay enabled and simply beep.
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void refuse();
};
