/*
 * Runs the modal questions around blocking apps and turns the answers into ids. pick() opens the
 * chooser, passes the result through sort(), which asks the block rules about each app, shows one
 * alert for the refusals and returns the rest. Each dialog waits in a nested event loop during
 * which its parent may be destroyed, so dialogs are held by QPointer and checked before their
 * result is read.
 */
#include "windows/AppPicker.h"

#include "BlockRules.h"
#include "windows/AppChooser.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

AppPicker::AppPicker(Workspace &workspace)
    : m_workspace(workspace)
{
}

QStringList AppPicker::pick(QWidget *parent)
{
    QPointer<AppChooser> chooser = new AppChooser(m_workspace.installedApps(), parent);
    chooser->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool confirmed = chooser->exec() == QDialog::Accepted;
    // The parent may have gone while the chooser waited.
    if (!chooser)
        return {};
    // Read before the chooser is deleted. Rows selected before a cancel don't count.
    const QList<DesktopApp> picked = confirmed ? chooser->chosen() : QList<DesktopApp>{};
    delete chooser;
    if (picked.isEmpty())
        return {};

    const Choice choice = sort(picked);
    // Refusals don't undo the choice: with three apps picked and one refused, the alert names that
    // one and the other two ids are still returned.
    if (!choice.refusals.isEmpty()) {
        QPointer<QMessageBox> alert = new QMessageBox(parent);
        alert->setIcon(QMessageBox::Warning);
        alert->setText(refusalTitle(choice.refusals.size()));
        alert->setInformativeText(refusalText(choice.refusals));
        alert->setStandardButtons(QMessageBox::Ok);
        alert->setDefaultButton(QMessageBox::Ok);
        alert->exec();
        // If the parent took the alert along, the pointer is null by now and the delete does
        // nothing.
        delete alert;
    }
    return choice.allowed;
}

AppPicker::Choice AppPicker::sort(const QList<DesktopApp> &chosen)
{
    Choice choice;
    for (const DesktopApp &app : chosen) {
        if (app.id.isEmpty())
            continue;
        // The rules get the name as the row shows it, so a refusal can speak of the app as the
        // user saw it.
        if (const auto refusal = BlockRules::refusalForApp(app.id, AppChooser::rowName(app)))
            choice.refusals << *refusal;
        else
            choice.allowed << app.id;
    }
    return choice;
}

QString AppPicker::refusalTitle(qsizetype count)
{
    return count == 1 ? u"That app can't be blocked"_s : u"Some apps can't be blocked"_s;
}

QString AppPicker::refusalText(const QStringList &refusals)
{
    return refusals.join(u"\n\n"_s);
}

QStringList AppPicker::installedBrowsers() const
{
    QStringList ids;
    for (const BrowserInfo &browser : BlockRules::knownBrowsers()) {
        if (m_workspace.desktopApp(browser.bundleID))
            ids << browser.bundleID;
    }
    return ids;
}

bool AppPicker::confirmBlockingEveryBrowser(QWidget *parent)
{
    // On the heap: a parent that goes while the alert waits takes it along.
    QPointer<QMessageBox> alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(u"Block every browser?"_s);
    alert->setInformativeText(BlockRules::everyBrowserWarning());
    QPushButton *goBack = alert->addButton(u"Go Back"_s, QMessageBox::RejectRole);
    QPushButton *blockAll = alert->addButton(u"Block Every Browser"_s, QMessageBox::DestructiveRole);
    alert->setDefaultButton(goBack);
    alert->setEscapeButton(goBack);
    alert->exec();
    // An alert that vanished with its parent counts as a no.
    if (!alert)
        return false;
    // The clicked button belongs to the alert, so it is compared before the alert is deleted.
    const bool confirmed = alert->clickedButton() == blockAll;
    delete alert;
    return confirmed;
}

QString AppPicker::displayName(const QString &id) const
{
    if (const auto app = m_workspace.desktopApp(id))
        return AppChooser::rowName(*app);
    return id;
}
