/*
 * Runs xdg-open on the address and reports once, through the callback, whether that seems to have
 * worked. The end of the process, a failed start and a timer compete, and the first to come
 * decides. The process object has no parent and deletes itself after its end or failed start, so
 * it can outlive both the call and the opener.
 */
#include "platform/linux/desktop/DesktopUrlOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

DesktopUrlOpener::DesktopUrlOpener(int settleMsecs)
    : m_settleMsecs(settleMsecs)
{
}

// False means that no xdg-open was found, and `settled` is then not called. True only says that an
// attempt was made; its outcome comes through `settled`.
bool DesktopUrlOpener::open(const QUrl &url, Settled settled)
{
    const QString program = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (program.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    // xdg-open names the address in what it says; nothing is logged.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // The first of: its end, its failure to start, the settle time.
    auto tell = std::make_shared<Settled>(std::move(settled));
    const auto once = [tell](bool opened) {
        // The callback is emptied before it runs, so later events find nothing to call. With 5000
        // ms, an exit with code 3 after 200 ms tells false; the same exit after 6000 ms changes
        // nothing, as true was told at 5000.
        if (*tell)
            std::exchange(*tell, {})(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, once](int code, QProcess::ExitStatus status) {
                         once(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    // A process that fails to start never emits finished, so it is told of and deleted here. After
    // a crash finished does follow, and deleting is left to that handler.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, once](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        once(false);
        process->deleteLater();
    });
    // The process is the timer's context: once it is deleted, the timer no longer fires.
    QTimer::singleShot(m_settleMsecs, process, [once] { once(true); });
    process->start();
    return true;
}
