// Writes the native-messaging host manifest naming HOST into FILE, with the
// app's own writer, so that the package's system-wide copy says exactly what
// the app writes for each user. --firefox: Firefox's kind of manifest.
#include "platform/linux/browser/NativeHostManifests.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool firefox = argc == 4 && std::strcmp(argv[1], "--firefox") == 0;
    if (argc != 3 && !firefox) {
        std::fputs("usage: inkfence-host-manifest [--firefox] HOST FILE\n", stderr);
        return 2;
    }
    const char *host = argv[argc - 2];
    const char *path = argv[argc - 1];
    const NativeHostManifests::Family family
        = firefox ? NativeHostManifests::Family::Firefox : NativeHostManifests::Family::Chromium;
    const QByteArray content = NativeHostManifests::manifest(QString::fromLocal8Bit(host), family);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "inkfence-host-manifest: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
