#pragma once

#include "platform/Workspace.h"

#include <QDialog>

class EditField;
class KitButton;
class QListWidget;
class QListWidgetItem;

// The list of installed applications to choose from: each with the name and
// icon of its desktop entry, sorted by name, narrowed by a filter as the
// user types; any number may be chosen.
class AppChooser final : public QDialog {
    Q_OBJECT
public:
    explicit AppChooser(const QList<DesktopApp> &apps, QWidget *parent = nullptr);

    // The apps chosen, in the order of the list; chosen apps stay chosen
    // while the filter hides them.
    QList<DesktopApp> chosen() const;
    // The names shown now, in order.
    QStringList shownNames() const;
    // The row of an app id, for a click; null when there is none.
    QListWidgetItem *item(const QString &id) const;

    EditField *filterField() const { return m_filter; }
    QListWidget *list() const { return m_list; }
    KitButton *addButton() const { return m_add; }
    KitButton *cancelButton() const { return m_cancel; }

    // The name a row shows: the entry's name on one line, or the id.
    static QString rowName(const DesktopApp &app);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyFilter(const QString &text);
    // Return: adds what is chosen.
    void submit();
    void restyle();
    void updateAdd();

    QList<DesktopApp> m_apps; // sorted as shown
    EditField *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_add = nullptr;
};
