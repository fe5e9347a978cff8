// The whole program at start: it writes the native-host manifests where a
// browser is and opens the bridge's socket, in a home of the test's own.

#include "FakeBrowserHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppBridgeStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startWritesManifestsAndListens()
    {
        QTemporaryDir home;
        // Vivaldi is not installed here, but its settings are: it gets a
        // manifest. Edge has neither and gets nothing.
        QVERIFY(QDir(home.path()).mkpath(u".config/vivaldi"_s));
        // Firefox has been used here: its own kind of manifest.
        QVERIFY(QDir(home.path()).mkpath(u".mozilla"_s));
        QVERIFY(QDir(home.path()).mkpath(u"runtime"_s));
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        QProcess inkfence;
        inkfence.setProcessEnvironment(env);
        inkfence.setStandardOutputFile(QProcess::nullDevice());
        inkfence.setStandardErrorFile(QProcess::nullDevice());
        inkfence.start(QStringLiteral(INKFENCE_BINARY), {});
        QVERIFY(inkfence.waitForStarted(10000));

        const QString socket = home.filePath(u"runtime/app/com.quillstreak.inkfence/browser.sock"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
        FakeBrowserHost host(socket);
        QVERIFY(host.isConnected());
        host.hello(u"com.vivaldi.Vivaldi"_s);
        host.ready(true);
        QTest::qWait(200);
        QVERIFY(host.isConnected()); // a host of the same user is heard out

        QFile manifest(home.filePath(u".config/vivaldi/NativeMessagingHosts/com.quillstreak.inkfence.json"_s));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(manifest.readAll()).object();
        QCOMPARE(QFileInfo(json.value(u"path"_s).toString()).canonicalFilePath(),
                 QFileInfo(QStringLiteral(INKFENCE_HOST)).canonicalFilePath());
        QVERIFY(!QFileInfo::exists(home.filePath(u".config/microsoft-edge"_s)));

        QFile firefox(home.filePath(u".mozilla/native-messaging-hosts/com.quillstreak.inkfence.json"_s));
        QVERIFY(firefox.open(QIODevice::ReadOnly));
        const QJsonObject forFirefox = QJsonDocument::fromJson(firefox.readAll()).object();
        QCOMPARE(forFirefox.value(u"path"_s), json.value(u"path"_s));
        QCOMPARE(forFirefox.value(u"allowed_extensions"_s).toArray(), QJsonArray{u"inkfence@quillstreak.com"_s});
        QVERIFY(!forFirefox.contains(u"allowed_origins"_s));

        inkfence.kill();
        inkfence.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TestAppBridgeStart)
#include "tst_appbridgestart.moc"
