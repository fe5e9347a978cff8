// Writes the native-messaging host manifest naming HOST into FILE, with the
// app's own writer, so that the package's system-wide copy says exactly what
// the app writes for each user.
#include "platform/linux/browser/NativeHostManifests.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: inkfence-host-manifest HOST FILE\n", stderr);
        return 2;
    }
    const QByteArray content = NativeHostManifests::manifest(QString::fromLocal8Bit(argv[1]));
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "inkfence-host-manifest: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
