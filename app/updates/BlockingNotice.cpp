#include "updates/BlockingNotice.h"

#include <QMessageBox>
#include <QPointer>

namespace BlockingNotice {

void show()
{
    QPointer<QMessageBox> alert = new QMessageBox;
    alert->setIcon(QMessageBox::Information);
    alert->setWindowTitle(QStringLiteral("Inkfence"));
    alert->setText(QString::fromUtf8(message));
    alert->setInformativeText(QString::fromUtf8(informative));
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setDefaultButton(QMessageBox::Ok);
    // A tray app has no window in front: the notice comes to the front itself.
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    alert->show();
    alert->raise();
    alert->activateWindow();
    alert->exec();
    delete alert;
}

} // namespace BlockingNotice
