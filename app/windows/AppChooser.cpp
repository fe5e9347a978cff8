/*
 * Shows a filterable list of apps with multiple selection and hands back the chosen ones. The
 * constructor drops apps without an id, sorts the rest and adds one list row for each, so row n of
 * the list is entry n of m_apps; chosen and applyFilter rely on that. Filtering hides rows without
 * removing them, which keeps both the numbering and the selection. The selection in the list
 * widget is the only record of what is chosen, and callers read it through chosen after the dialog
 * is accepted.
 */
#include "windows/AppChooser.h"

#include "windows/AppIcon.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/FooterBar.h"
#include "kit/Theme.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Where a row keeps its app id; the visible name can be shared by two apps.
constexpr int kIdRole = Qt::UserRole;
} // namespace

AppChooser::AppChooser(const QList<DesktopApp> &apps, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_apps(apps)
{
    setWindowTitle(u"Choose Apps to Block"_s);
    setFixedSize(440, 540);

    // By name as a person reads it: case, accents and numbers in order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // An id is needed to find a row and to stand in for a missing name.
    m_apps.removeIf([](const DesktopApp &app) { return app.id.isEmpty(); });
    // Numeric mode puts "App 2" before "App 10". Apps whose names compare equal keep the order
    // they came in.
    std::stable_sort(m_apps.begin(), m_apps.end(), [&](const DesktopApp &a, const DesktopApp &b) {
        return collator.compare(rowName(a), rowName(b)) < 0;
    });

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 16);
    body->setSpacing(12);

    m_filter = new EditField(u"Filter"_s);
    m_filter->setFont(Fonts::system(15));
    m_filter->setClearButtonEnabled(true);
    body->addWidget(new FieldChrome(m_filter));

    m_list = new QListWidget;
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setIconSize(QSize(24, 24));
    m_list->setUniformItemSizes(true);
    m_list->setFont(Fonts::system(14));
    m_list->setFocusPolicy(Qt::NoFocus); // typing always goes to the filter
    m_list->setTextElideMode(Qt::ElideRight);
    // The card colour sets the list apart; a frame would keep the desktop's colours.
    m_list->setFrameShape(QFrame::NoFrame);
    for (const DesktopApp &app : std::as_const(m_apps)) {
        // Passing m_list appends the row and gives the list ownership of it. Sorting the list
        // widget itself would break its match with m_apps.
        auto *item = new QListWidgetItem(AppIcon::of(app.icon), rowName(app), m_list);
        item->setData(kIdRole, app.id);
        item->setToolTip(app.id);
    }
    body->addWidget(m_list, 1);
    window->addLayout(body, 1);

    auto *footer = new FooterBar;
    footer->row()->addStretch(1);
    m_cancel = new TextButton(u"Cancel"_s, true);
    m_add = new ContainedButton(u"Add"_s, true);
    footer->row()->addWidget(m_cancel, 0, Qt::AlignVCenter);
    footer->row()->addWidget(m_add, 0, Qt::AlignVCenter);
    window->addWidget(footer);

    connect(m_filter, &QLineEdit::textChanged, this, &AppChooser::applyFilter);
    connect(m_filter, &QLineEdit::returnPressed, this, &AppChooser::submit);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &AppChooser::updateAdd);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Unlike Return, a click adds only what is selected and never picks the single app a filter
    // leaves.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (!chosen().isEmpty())
            accept();
    });
    connect(Theme::notifier(), &Theme::changed, this, &AppChooser::restyle);
    // Both calls need the list and the Add button to exist, so they come after the widgets; Add
    // starts out disabled because nothing is selected.
    restyle();
    updateAdd();
    m_filter->setFocus(Qt::OtherFocusReason);
}

// Line breaks and runs of spaces become single spaces, so a name made only of blanks counts as
// empty and gives the id.
QString AppChooser::rowName(const DesktopApp &app)
{
    const QString name = app.name.simplified();
    return name.isEmpty() ? app.id : name;
}

// Walks the rows from the top, hidden ones included, so the order is the list's and not that of
// the clicks.
QList<DesktopApp> AppChooser::chosen() const
{
    QList<DesktopApp> apps;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected())
            apps << m_apps.at(row);
    }
    return apps;
}

QStringList AppChooser::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row) {
        if (!m_list->item(row)->isHidden())
            names << m_list->item(row)->text();
    }
    return names;
}

// Finds rows the filter has hidden too.
QListWidgetItem *AppChooser::item(const QString &id) const
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(kIdRole).toString() == id)
            return m_list->item(row);
    }
    return nullptr;
}

void AppChooser::applyFilter(const QString &text)
{
    // Cleaned the same way as the row names, so stray spaces in the typed text don't prevent a
    // match. Blank text shows every row.
    const QString needle = text.simplified();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const DesktopApp &app = m_apps.at(row);
        const bool match = needle.isEmpty() || item->text().contains(needle, Qt::CaseInsensitive)
            || app.id.contains(needle, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
}

void AppChooser::submit()
{
    // With nothing chosen, a filter that leaves one app means that app:
    // type its name, press Return.
    if (chosen().isEmpty()) {
        QListWidgetItem *only = nullptr;
        for (int row = 0; row < m_list->count(); ++row) {
            if (m_list->item(row)->isHidden())
                continue;
            // A second visible row makes the choice unclear, so nothing is selected and the dialog
            // stays open.
            if (only)
                return;
            only = m_list->item(row);
        }
        if (!only)
            return;
        // Has to be selected before accepting, or chosen would return an empty list to the caller.
        only->setSelected(true);
    }
    accept();
}

void AppChooser::updateAdd()
{
    m_add->setEnabled(!chosen().isEmpty());
}

// Return and keypad Enter stop here, because QDialog would answer them by clicking its default
// button and skip the rules in submit.
void AppChooser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return;
    default:
        QDialog::keyPressEvent(event); // Escape cancels
    }
}

// The palette holds fixed colours, so it is filled again on each theme change; the update repaints
// the dialog's own background.
void AppChooser::restyle()
{
    QPalette p = m_list->palette();
    p.setColor(QPalette::Base, Theme::color(ThemeColor::SurfaceCard));
    p.setColor(QPalette::Text, Theme::color(ThemeColor::TextBody));
    p.setColor(QPalette::Highlight, Theme::color(ThemeColor::Primary));
    p.setColor(QPalette::HighlightedText, Theme::color(ThemeColor::PrimaryContrast));
    m_list->setPalette(p);
    update();
}

void AppChooser::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceApp));
}
