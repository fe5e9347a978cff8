#pragma once

#include "windows/SprintForm.h"

#include <QWidget>

#include <array>
#include <optional>

class FieldChrome;
class KitButton;
class Note;
class QLineEdit;
class SegmentedControl;
class ThemedLabel;
class WordStatus;

// The form for starting a sprint: the kind, its size, and Start. It starts
// nothing itself; the shell answers startRequested and closes the window.
class SprintWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SprintWindow(const WordStatus &status, SprintMode mode = SprintMode::Words, QWidget *parent = nullptr);

    SprintMode mode() const { return m_mode; }
    void setMode(SprintMode mode);
    // The validated number of the current kind.
    std::optional<int> value() const;
    QString explanation() const;
    bool showsSignInNote() const;

    QLineEdit *field() const { return m_field; }
    SegmentedControl *modePicker() const { return m_picker; }
    KitButton *startButton() const { return m_start; }
    KitButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void startRequested(SprintMode mode, int value);
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *form();
    QWidget *footer();
    void start();
    void refresh();
    void fitHeight();

    const WordStatus &m_status;
    SprintMode m_mode;
    // Each kind keeps what was typed for it.
    std::array<QString, 3> m_texts;
    SegmentedControl *m_picker = nullptr;
    QLineEdit *m_field = nullptr;
    ThemedLabel *m_unit = nullptr;
    Note *m_explanation = nullptr;
    Note *m_signInNote = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_start = nullptr;
};
