/*
 * Calls DBusApplication over a private bus and checks both the answer the caller gets and the
 * signals the object emits. Service and caller in the first test share one thread, so calls are
 * sent asynchronously and awaited with the event loop running. The second test calls from a
 * process of another user, which must get an error and cause no signal.
 */
#include "PrivateBus.h"
#include "platform/linux/desktop/DBusApplication.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// org.freedesktop.Application on a real dbus-daemon, called from another
// connection as a desktop or gio would.
class TestDBusApplication : public QObject {
    Q_OBJECT

    QDBusPendingCall call(QDBusConnection &from, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(DBusApplication::serviceName), QString::fromLatin1(DBusApplication::objectPath),
            u"org.freedesktop.Application"_s, method);
        message.setArguments(arguments);
        // A blocking call would stop the very loop that has to answer it. The 5000 ms limit runs
        // out before the 10000 ms wait in answer(), so a missing reply arrives there as an error.
        return from.asyncCall(message, 5000);
    }

    // The service answers on this thread's event loop, so wait with it; a
    // call left unanswered ends as the bus's timeout error.
    static QDBusMessage answer(const QDBusPendingCall &pending)
    {
        QDBusPendingCallWatcher watcher(pending);
        (void)QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000);
        return watcher.reply();
    }

private Q_SLOTS:
    void openHandsTheAddressesOverAndTheRestIsAnswered()
    {
        PrivateBus bus;
        QVERIFY2(bus.isReady(), qPrintable(bus.errorString()));
        // Two names give two separate connections. With one name for both, connectToBus() would
        // hand back the first connection again.
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), u"service"_s);
        QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), u"caller"_s);
        DBusApplication app;
        QVERIFY(app.registerOn(service));
        QVERIFY(caller.interface()->isServiceRegistered(QString::fromLatin1(DBusApplication::serviceName)));

        // The spies must be in place before the first call, as they record only what is emitted
        // after their creation.
        QSignalSpy received(&app, &DBusApplication::urlsReceived);
        QSignalSpy activated(&app, &DBusApplication::activated);
        const QStringList urls{u"quillstreak-focus://auth?token=abc"_s, u"quillstreak-focus://settings"_s};
        QCOMPARE(answer(call(caller, u"Open"_s, {urls, QVariantMap()})).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), urls);
        QCOMPARE(activated.size(), 0); // an address is not also an activation

        // The app menu's entry.
        QCOMPARE(answer(call(caller, u"Activate"_s, {QVariantMap()})).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(activated.size(), 1);
        // Actions are answered with an error, and both signal counts stay at 1.
        const QDBusMessage action =
            answer(call(caller, u"ActivateAction"_s, {u"x"_s, QVariantList(), QVariantMap()}));
        QCOMPARE(action.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(received.size(), 1);
        QCOMPARE(activated.size(), 1);
        // Qt keeps a named connection until it is dropped. The next test uses "service" again and
        // would otherwise get the connection to this test's bus.
        QDBusConnection::disconnectFromBus(u"service"_s);
        QDBusConnection::disconnectFromBus(u"caller"_s);
    }

    void anotherUserIsRefused_data()
    {
        QTest::addColumn<QStringList>("call"); // the method and its arguments, as gdbus takes them
        // gdbus reads arguments as GVariant text: an array holding one string, then an empty
        // dictionary.
        QTest::newRow("Open") << QStringList{u"org.freedesktop.Application.Open"_s,
                                             u"['quillstreak-focus://settings']"_s, u"{}"_s};
        QTest::newRow("Activate") << QStringList{u"org.freedesktop.Application.Activate"_s, u"{}"_s};
    }
    void anotherUserIsRefused()
    {
        QFETCH(QStringList, call);
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        // The bus has to admit the other user, or the refusal would not come from the service
        // under test.
        PrivateBus bus(PrivateBus::Users::Any);
        QVERIFY2(bus.isReady(), qPrintable(bus.errorString()));
        // Lets the other user enter the folder to reach the bus socket.
        chmod(QFile::encodeName(bus.folder()).constData(), 0755);
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), u"service"_s);
        DBusApplication app;
        QVERIFY(app.registerOn(service));
        QSignalSpy received(&app, &DBusApplication::urlsReceived);
        QSignalSpy activated(&app, &DBusApplication::activated);

        QProcess stranger;
        // The bus knows a caller by its process's credentials, so the call needs a process of its
        // own, without root's user, group and supplementary groups.
        stranger.start(u"setpriv"_s,
                       QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"gdbus"_s, u"call"_s,
                                   u"--address"_s, bus.address(), u"--dest"_s,
                                   QString::fromLatin1(DBusApplication::serviceName), u"--object-path"_s,
                                   QString::fromLatin1(DBusApplication::objectPath), u"--method"_s}
                           + call);
        // Keeps the event loop running while waiting. waitForFinished() would block it, and the
        // service could not answer gdbus.
        QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QProcess::NotRunning, 10000);
        const QByteArray said = stranger.readAllStandardError();
        QVERIFY2(stranger.exitCode() != 0, said.constData());
        // A non-zero exit could also mean that gdbus was missing or could not connect. The error
        // name shows that the call was refused.
        QVERIFY2(said.contains("AccessDenied"), said.constData());
        QCOMPARE(received.size(), 0);
        QCOMPARE(activated.size(), 0);
        QDBusConnection::disconnectFromBus(u"service"_s);
    }
};

// Gives an event loop without needing a display.
QTEST_GUILESS_MAIN(TestDBusApplication)
#include "tst_dbusapplication.moc"
