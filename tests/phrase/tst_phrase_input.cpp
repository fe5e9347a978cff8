/*
 * Checks that the phrase input takes typing but no ready-made text, trying each way in: paste
 * keys, the context menu, a middle click, a drop and an input method. Each test starts with
 * "typed" in the input and other text on the clipboard, so anything let through shows up in the
 * plain text. Apart from the drop test, the refusals must also emit pasteRefused exactly once.
 */
#include "phrase/NoPasteTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QKeySequence)

class TestPhraseInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void typingEditsAsUsual();
    void pasteKeysInsertNothing_data();
    void pasteKeysInsertNothing();
    void contextMenuPasteInsertsNothing();
    void middleClickInsertsNothing();
    void droppedTextIsRefused();
    void inputMethodCommits_data();
    void inputMethodCommits();

private:
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so it dangles once cleanup() has run, until init()
    // sets it again.
    NoPasteTextEdit *m_edit = nullptr;
};

void TestPhraseInput::init()
{
    m_window = std::make_unique<QWidget>();
    m_edit = new NoPasteTextEdit;
    (new QVBoxLayout(m_window.get()))->addWidget(m_edit);
    m_window->show();
    m_edit->setFocus();
    // Entered as key presses, which also leaves the cursor at the end, where the later tests
    // expect it.
    QTest::keyClicks(m_edit, u"typed"_s);
    QGuiApplication::clipboard()->setText(u" pasted"_s);
}

void TestPhraseInput::cleanup()
{
    m_window.reset();
}

void TestPhraseInput::typingEditsAsUsual()
{
    QCOMPARE(m_edit->toPlainText(), u"typed"_s);
    // Moves the cursor between e and d, so the x gives "typexd".
    QTest::keyClick(m_edit, Qt::Key_Left);
    QTest::keyClicks(m_edit, u"x"_s);
    QCOMPARE(m_edit->toPlainText(), u"typexd"_s);

    m_edit->selectAll();
    QTest::keyClicks(m_edit, u"new"_s);
    QCOMPARE(m_edit->toPlainText(), u"new"_s);
    // A single undo must bring the replaced text back, so typing over a selection, all three
    // letters included, forms one step.
    m_edit->undo();
    QCOMPARE(m_edit->toPlainText(), u"typexd"_s);
}

void TestPhraseInput::pasteKeysInsertNothing_data()
{
    QTest::addColumn<QKeySequence>("keys");
    // Whatever the desktop's key scheme binds to Paste, and these two always.
    QList<QKeySequence> all{QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    // The platform's bindings often include the two above; skipping those keeps each key sequence
    // to one row.
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::Paste)) {
        if (!all.contains(keys))
            all.append(keys);
    }
    for (const QKeySequence &keys : all)
        QTest::newRow(qPrintable(keys.toString())) << keys;
}

void TestPhraseInput::pasteKeysInsertNothing()
{
    QFETCH(QKeySequence, keys);
    QSignalSpy refused(m_edit, &NoPasteTextEdit::pasteRefused);
    QTest::keySequence(m_edit, keys);
    QCOMPARE(m_edit->toPlainText(), u"typed"_s);
    // One press, one refusal: a key handled by two paths would count twice.
    QCOMPARE(refused.size(), 1);
}

void TestPhraseInput::contextMenuPasteInsertsNothing()
{
    QSignalSpy refused(m_edit, &NoPasteTextEdit::pasteRefused);
    // createStandardContextMenu() hands the menu to the caller, who has to delete it.
    const std::unique_ptr<QMenu> menu(m_edit->createStandardContextMenu());
    // Looked up by object name, since the visible label changes with the language.
    QAction *paste = menu->findChild<QAction *>(u"edit-paste"_s);
    QVERIFY(paste);
    // It stays enabled and only beeps, as Paste does everywhere in the input.
    QVERIFY(paste->isEnabled());
    paste->trigger();
    QCOMPARE(m_edit->toPlainText(), u"typed"_s);
    QCOMPARE(refused.size(), 1);
}

void TestPhraseInput::middleClickInsertsNothing()
{
    // The offscreen platform has no selection clipboard; the click still
    // runs the input's own middle-button path.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(u" selected"_s, QClipboard::Selection);
    QSignalSpy refused(m_edit, &NoPasteTextEdit::pasteRefused);
    // The click goes to the viewport, the child widget that receives a text edit's mouse events.
    QTest::mouseClick(m_edit->viewport(), Qt::MiddleButton, {}, m_edit->viewport()->rect().center());
    QCOMPARE(m_edit->toPlainText(), u"typed"_s);
    QCOMPARE(refused.size(), 1);
}

void TestPhraseInput::droppedTextIsRefused()
{
    QMimeData mime;
    mime.setText(u" dropped"_s);
    const QPointF at = m_edit->viewport()->rect().center();

    // Qt delivers the drop to whichever widget accepted the enter.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_edit->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // Sent although the enter was refused, so the input itself has to keep the text out and cannot
    // rely on how Qt routes drops.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_edit->viewport(), &drop);
    QCOMPARE(m_edit->toPlainText(), u"typed"_s);
}

void TestPhraseInput::inputMethodCommits_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("one letter") << u"x"_s << true;
    QTest::newRow("letter from a dead key") << u"\u00e9"_s << true;
    // Two UTF-16 units but one visible character, so it is let in; the limit is one character, not
    // one unit, and "ab" in the next row exceeds it.
    QTest::newRow("letter with a combining accent") << u"e\u0301"_s << true;
    QTest::newRow("two letters") << u"ab"_s << false;
    // What an input method's clipboard add-on delivers.
    QTest::newRow("a sentence") << u" I have written a lot today."_s << false;
}

void TestPhraseInput::inputMethodCommits()
{
    QFETCH(QString, commit);
    QFETCH(bool, inserted);
    QSignalSpy refused(m_edit, &NoPasteTextEdit::pasteRefused);
    QInputMethodEvent event;
    event.setCommitString(commit);
    QApplication::sendEvent(m_edit, &event);
    QCOMPARE(m_edit->toPlainText(), inserted ? u"typed"_s + commit : u"typed"_s);
    // A commit that goes in must not emit the signal, and a refused one emits it once.
    QCOMPARE(refused.size(), inserted ? 0 : 1);
}

QTEST_MAIN(TestPhraseInput)
#include "tst_phrase_input.moc"
