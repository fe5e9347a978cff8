// The warning panel on a real X server (Xvfb and openbox, started by
// desktop-session.sh), with and without a real compositor. Everything is
// checked with the server itself, on a connection of the test's own: what
// is on screen, where the panel window is, which part of it takes input, and
// where a pointer click made through XTEST lands.

#include "EngineFixture.h"
#include "enforcement/WarningCard.h"
#include "enforcement/WarningPanel.h"
#include "platform/linux/XcbReply.h"
#include "platform/linux/gui/XcbWindowSystem.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Asks the X server directly, so the answers are the server's own state and not what Qt believes
// about its windows. Each query waits for its reply.
class XServer {
public:
    XServer()
        : m_c(xcb_connect(nullptr, &m_screen))
    {
        // xcb_connect returns an object even on failure, which still has to be disconnected; only
        // the root window stays unset then.
        if (!ok())
            return;
        // The display name selects a screen by number, and the setup lists them in order, so the
        // iterator steps that many times.
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < m_screen; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
    }
    ~XServer() { xcb_disconnect(m_c); }

    bool ok() const { return !xcb_connection_has_error(m_c); }

    bool compositorRunning() const
    {
        // A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen
        // 0; without an owner none is running.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screen);
        XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.data()), nullptr));
        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom->atom), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    // In root coordinates; empty for a window the server does not know.
    QRect geometry(xcb_window_t window) const
    {
        // The position in this reply is relative to the parent, which may be a window manager's
        // frame, so only the size is used. Translating the window's own (0, 0) to the root gives
        // its place on the screen.
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
        if (!g || !at)
            return {};
        return QRect(at->dst_x, at->dst_y, g->width, g->height);
    }

    // The window's input shape, in root coordinates.
    QRegion inputShape(xcb_window_t window) const
    {
        XcbReply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
            m_c, xcb_shape_get_rectangles(m_c, window, XCB_SHAPE_SK_INPUT), nullptr));
        if (!shape)
            return {};
        // The rectangles come relative to the window and are moved by its origin, so that the
        // result can be compared with the card's place on the screen.
        const QPoint origin = geometry(window).topLeft();
        QRegion region;
        const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(shape.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++i)
            region += QRect(origin + QPoint(rects[i].x, rects[i].y), QSize(rects[i].width, rects[i].height));
        return region;
    }

    // A real button press and release at `at`, as from a pointing device.
    bool click(QPoint at) const
    {
        // Sends one event and waits until the server has handled it; the result is null on
        // success.
        const auto fake = [this](uint8_t type, uint8_t detail, int16_t x, int16_t y) {
            return xcb_request_check(
                m_c, xcb_test_fake_input_checked(m_c, type, detail, XCB_CURRENT_TIME, m_root, x, y, 0));
        };
        // A braced list is evaluated from left to right, so the pointer moves first. The press and
        // the release carry no position of their own: they happen where the pointer then is.
        for (xcb_generic_error_t *e : {fake(XCB_MOTION_NOTIFY, 0, int16_t(at.x()), int16_t(at.y())),
                                       fake(XCB_BUTTON_PRESS, 1, 0, 0), fake(XCB_BUTTON_RELEASE, 1, 0, 0)}) {
            if (e) {
                std::free(e);
                return false;
            }
        }
        return true;
    }

private:
    // Must stay above m_c: members are initialised in this order, and below it the 0 would
    // overwrite the screen number that xcb_connect stores here.
    int m_screen = 0;
    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
};

// A plain window of one colour under the panel; it keeps where presses
// reached it.
class Backdrop final : public QWidget {
public:
    // Red 40, green 160, blue 90. The pixel checks in the test compare the screen with these.
    static constexpr QRgb colour = 0xff28a05a;

    Backdrop()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
    }

    // In global coordinates, so a press can be compared directly with the point that was clicked.
    QList<QPoint> presses;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgb(colour)); }
    void mousePressEvent(QMouseEvent *event) override { presses << event->globalPosition().toPoint(); }
};

PanelContent appWarning()
{
    PanelContent c;
    c.icon = u"lock.fill"_s;
    c.tint = ThemeColor::Secondary;
    c.title = u"Steam is blocked"_s;
    c.subtitle = u"It will be quit when the countdown ends."_s;
    c.countdown = 10;
    c.showProgress = true;
    return c;
}

} // namespace

class TestWarningPanelX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The tests hand winId() to the X server, which makes sense only on this platform. A
        // failure in this function keeps the tests from running.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_x.ok());
        QVERIFY2(!m_x.compositorRunning(), "the session must start without a compositor");
        // Shown before the panel and over the whole available area, so that whatever the panel
        // lets through is the backdrop's colour and not the desktop.
        m_backdrop.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        m_backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
    }

    void cleanupTestCase()
    {
        m_panel.hide();
        stopCompositor();
    }

    // One panel for the whole run, as in the app: each notice asks anew
    // whether a compositor runs.
    void marginShowsAndTakesNothing_data()
    {
        // The order of the rows is part of the test: each starts from the compositor state and the
        // panel the row before left behind.
        QTest::addColumn<bool>("compositor");
        QTest::newRow("openbox alone") << false;
        QTest::newRow("xcompmgr started") << true;
        QTest::newRow("xcompmgr stopped again") << false;
    }
    void marginShowsAndTakesNothing()
    {
        QFETCH(bool, compositor);
        if (compositor) {
            m_compositor.start(u"xcompmgr"_s, {});
            QVERIFY2(m_compositor.waitForStarted(), "xcompmgr did not start");
            // A started process is not yet a compositor. The panel asks during show(), so the test
            // waits until the selection has an owner.
            QTRY_VERIFY(m_x.compositorRunning());
        } else {
            stopCompositor();
            QVERIFY(!m_x.compositorRunning());
        }

        m_panel.show(appWarning(), 60);
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.window()));
        const auto panel = xcb_window_t(m_panel.window()->winId());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Worked out from the screen and not asked of the panel, except for the height, which
        // depends on the card's content.
        const QRect card(available.x() + available.width() - 16 - WarningCard::cardWidth, available.y() + 8,
                         WarningCard::cardWidth, m_panel.card()->height());
        const QRect backdrop = m_x.geometry(xcb_window_t(m_backdrop.winId()));
        QVERIFY2(backdrop.contains(card.adjusted(-WarningPanel::margin, 0, 0, WarningPanel::margin)),
                 "the backdrop must lie under the panel's margin");

        const int m = compositor ? WarningPanel::margin : 0;
        // Moves and resizes reach the server and the window manager in their own time, hence the
        // retries.
        QTRY_COMPARE(m_x.geometry(panel), card.marginsAdded(QMargins(m, m, m, m)));
        // The same region in all rows: with a compositor the window is larger than the card, but
        // its margin must not take input.
        QCOMPARE(m_x.inputShape(panel), QRegion(card));

        // What is on screen: the card, and around it (where the margin is or
        // was) the backdrop; with a compositor the card's shadow may darken
        // it, never by more than the shadow's own opacity.
        const qreal shade = compositor ? 89 / 255.0 : 0;
        const auto backdropShows = [shade](QRgb pixel) {
            const auto channel = [&](int seen, int backdrop) {
                return seen <= backdrop && seen >= std::floor(backdrop * (1 - shade));
            };
            const QRgb b = Backdrop::colour;
            return channel(qRed(pixel), qRed(b)) && channel(qGreen(pixel), qGreen(b)) && channel(qBlue(pixel), qBlue(b));
        };
        const QPoint left(card.left() - 12, card.center().y());
        const QPoint below(card.center().x(), card.bottom() + 12);
        // Unlike the other two points this one is inside the window even without a margin, so it
        // shows whether the window leaves its corners free.
        const QPoint corner(card.left() + 1, card.bottom() - 1); // outside the rounded outline
        QImage screen;
        // Each retry takes a new picture. It is kept outside the lambda so that the failure
        // message and the saved file show the last one.
        const auto grab = [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return !screen.isNull();
        };
        // Waits for the card itself first; before it is drawn, the points around it would show the
        // backdrop anyway and prove nothing.
        QTRY_VERIFY(grab() && !backdropShows(screen.pixel(card.center())));
        QTRY_VERIFY2(grab() && backdropShows(screen.pixel(left)) && backdropShows(screen.pixel(below))
                         && backdropShows(screen.pixel(corner)),
                     qPrintable(u"beside the card: %1 %2 %3, the backdrop is %4"_s
                                    .arg(QColor(screen.pixel(left)).name(), QColor(screen.pixel(below)).name(),
                                         QColor(screen.pixel(corner)).name(), QColor(Backdrop::colour).name())));
        // Reached only when the pixel checks have passed. The row's name goes into the file name,
        // as in warningpanel-openbox-alone.png.
        if (const QString dir = qEnvironmentVariable("ARTIFACTS"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            screen.save(dir + u"/warningpanel-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                        + u".png"_s);
        }

        // The backdrop serves all rows, so presses of an earlier row have to go first.
        m_backdrop.presses.clear();
        // With a compositor this point is in the panel's margin, and the press has to pass through
        // to the backdrop; without one it is beside the window. The panel must stay in both cases.
        QVERIFY(m_x.click(left));
        QTRY_COMPARE(m_backdrop.presses, QList<QPoint>{left});
        QVERIFY(m_panel.isShowing());
    }

private:
    void stopCompositor()
    {
        // Lets the first row and a second call pass when there is nothing to stop.
        if (m_compositor.state() == QProcess::NotRunning)
            return;
        m_compositor.terminate();
        m_compositor.waitForFinished();
        // The server frees the selection when it notices the closed connection, which can be after
        // the process has ended. A failure here leaves only this function, so the test checks
        // again after the call.
        QTRY_VERIFY(!m_x.compositorRunning());
    }

    XServer m_x;
    EngineFixture m_f;
    XcbWindowSystem m_windows;
    // Declared after the engine and the window system it refers to, so it is destroyed before
    // them.
    WarningPanel m_panel{*m_f.status, m_f.urls, m_f.scheduler, m_windows};
    Backdrop m_backdrop;
    QProcess m_compositor;
};

// Makes the QApplication before the test object, which the widget members need: no QWidget can be
// constructed without one.
QTEST_MAIN(TestWarningPanelX11)
#include "tst_warningpanelx11.moc"
