#include "platform/linux/desktop/SingleInstance.h"
#include "service/ServiceEnvironment.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcessEnvironment>

int main(int argc, char *argv[])
{
    QStringList urls;
    for (int i = 1; i < argc; ++i)
        urls << QString::fromLocal8Bit(argv[i]);

    SingleInstance instance;
    if (!instance.becomePrimary()) {
        // Another Inkfence runs: hand it the URLs (a URL-scheme handler
        // starts us with one) and leave.
        QCoreApplication forwarder(argc, argv);
        if (urls.isEmpty())
            return 0;
        return instance.forward(urls) ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Inkfence"));
    QApplication::setDesktopFileName(QStringLiteral("com.quillstreak.inkfence"));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate(serverFromEnvironment(QProcessEnvironment::systemEnvironment()));
    QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate, &AppDelegate::openUrls);
    instance.listen(); // without it Inkfence still runs; only hand-overs fail
    delegate.launch();
    delegate.openUrls(urls);
    return app.exec();
}
