/*
 * Runs made-up session environments through QtPlatformChoice::forSession and checks which Qt
 * platform it picks. The rows expect xcb when the session is Wayland and DISPLAY names an X
 * server, and no choice in the other sessions or when QT_QPA_PLATFORM already holds a value.
 * choice() builds a separate environment from each row, so the process's own variables are never
 * changed.
 */
#include "platform/linux/QtPlatformChoice.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which Qt platform Inkfence asks for, session by session.
class TestQtPlatformChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QByteArray>("platform"); // empty: Qt's own choice

        QTest::newRow("X11 session") << QStringList{u"DISPLAY=:0"_s, u"XDG_SESSION_TYPE=x11"_s} << QByteArray();
        QTest::newRow("Wayland with XWayland") << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s}
                                               << QByteArray("xcb");
        QTest::newRow("Wayland by session type only")
            << QStringList{u"XDG_SESSION_TYPE=wayland"_s, u"DISPLAY=:1"_s} << QByteArray("xcb");
        QTest::newRow("Wayland, session type in capitals")
            << QStringList{u"XDG_SESSION_TYPE=Wayland"_s, u"DISPLAY=:1"_s} << QByteArray("xcb");
        // The xcb platform needs an X server to connect to, and without DISPLAY there is none.
        QTest::newRow("Wayland without XWayland")
            << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"XDG_SESSION_TYPE=wayland"_s} << QByteArray();
        // A variable set to nothing counts as not set, here and for QT_QPA_PLATFORM below.
        QTest::newRow("Wayland, DISPLAY empty")
            << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY="_s} << QByteArray();
        QTest::newRow("the user asked for wayland")
            << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s, u"QT_QPA_PLATFORM=wayland"_s}
            << QByteArray();
        QTest::newRow("the user asked for offscreen")
            << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s, u"QT_QPA_PLATFORM=offscreen"_s}
            << QByteArray();
        QTest::newRow("QT_QPA_PLATFORM empty is not asking")
            << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s, u"QT_QPA_PLATFORM="_s}
            << QByteArray("xcb");
        QTest::newRow("no display at all") << QStringList{} << QByteArray();
        // DISPLAY alone is not enough; something must also say that the session is Wayland.
        QTest::newRow("a tty session with a stray DISPLAY")
            << QStringList{u"XDG_SESSION_TYPE=tty"_s, u"DISPLAY=:0"_s} << QByteArray();
    }
    void choice()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, platform);
        QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
        env.clear();
        // Splits at the first equals sign, so DISPLAY= inserts the name with an empty value rather
        // than leaving it out.
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const std::optional<QByteArray> chosen = QtPlatformChoice::forSession(env);
        QCOMPARE(chosen.value_or(QByteArray()), platform);
    }
};

QTEST_GUILESS_MAIN(TestQtPlatformChoice)
#include "tst_qtplatformchoice.moc"
