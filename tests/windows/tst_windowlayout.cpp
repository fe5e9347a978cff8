/*
 * Runs two pairs of test functions over real widgets and the list of faults that layoutFaults
 * returns. The first pair gives that check small windows with one known defect, or none, which
 * shows that it can tell them apart. The second pair opens the setup or settings window for a row
 * of window, step and browser state. LayoutFixture turns the state into installed apps, running
 * apps and extension links before the view is built from them. The test then confirms that the
 * view shows that state, saves a picture, and fails on whatever faults are left.
 */
#include "LayoutFaults.h"
#include "WindowFixture.h"
#include "phrase/PhraseGate.h"
#include "windows/BrowserAccessList.h"
#include "windows/SettingsView.h"
#include "windows/SetupView.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/ScrollArea.h"
#include "kit/SectionCard.h"
#include "kit/ThemedLabel.h"
#include "kit/WrappedText.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using State = BrowserAccess::State;

enum class Window { Setup, Settings };
// Makes the type usable as a QTest column and in QFETCH. The macro specialises a Qt template, so
// it has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(std::optional<BrowserAccess::State>)
using Build = void (*)(QWidget &window);
Q_DECLARE_METATYPE(Build)

namespace {

const QString chromium = u"org.chromium.Chromium"_s;
const QString firefox = u"org.mozilla.firefox"_s;

// The browsers' states, as the rows name them, and what the list then shows.
struct Browsers {
    const char *name;
    std::optional<State> shown; // none: no browser is installed
};
// The names end up in row tags and so in picture file names: keep them distinct and free of
// slashes.
const Browsers everyState[] = {
    {"allowed", State::Allowed},
    {"not-allowed", State::Denied},
    {"open-to-check", State::NotRunning},
    {"not-checked", State::NotAsked},
    {"not-installed", std::nullopt},
};

// The fixture's desktop, with Chromium and Firefox ESR both in one state.
struct LayoutFixture : WindowFixture {
    // State::NotRunning matches no branch: the browsers stay installed, with no link and no
    // running entry added. With no state, both are removed from the installed apps and the loop
    // adds nothing, as an empty optional equals no State.
    explicit LayoutFixture(std::optional<State> state)
    {
        const QStringList browsers{chromium, firefox};
        if (!state)
            workspace.installed.removeIf([&](const DesktopApp &app) { return browsers.contains(app.id); });
        for (const QString &id : browsers) {
            if (state == State::Allowed)
                extensions.links.insert(id, BrowserExtensions::Link::Reading);
            if (state == State::Denied)
                extensions.links.insert(id, BrowserExtensions::Link::CannotRead);
            // The size is read before the append, so the two entries get different numbers: 100
            // and 101 if the list starts empty.
            if (state == State::NotAsked)
                workspace.running << RunningApp{id, id, 100 + workspace.running.size(), 1};
        }
    }

    // Only the setup window uses step. The caller should destroy the window before this fixture,
    // whose services and gate it was given.
    std::unique_ptr<QWidget> open(Window which, int step)
    {
        std::unique_ptr<QWidget> window;
        if (which == Window::Setup) {
            window = std::make_unique<SetupView>(services(), step);
        } else {
            f.config.update([](Config &c) { c.setupComplete = true; });
            window = std::make_unique<SettingsView>(SettingsView::Services{services(), gate, [] {}});
        }
        present(*window);
        return window;
    }

    PhraseGate gate{*f.status, f.config};
};

// The folders that keep the pictures: the build's artifacts (the temporary
// folder when run by hand), and the one INKFENCE_SCREENSHOTS names.
QStringList screenshotFolders()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList folders{env.value(u"ARTIFACTS"_s, QDir::tempPath() + u"/inkfence-artifacts"_s) + u"/layout"_s};
    // A variable that is set but empty counts as not asked.
    if (const QString asked = env.value(u"INKFENCE_SCREENSHOTS"_s); !asked.isEmpty())
        folders << asked;
    return folders;
}

// Pictures the browser access card where the window has one, as that is
// what these cases are about; elsewhere the window's top.
void keepScreenshot(QWidget &window, const QString &name)
{
    // Must run on a window already laid out, and may leave it scrolled. A failed QVERIFY here
    // marks the case as failed but returns only from this function, so the caller carries on.
    if (auto *scroll = window.findChild<ScrollArea *>()) {
        if (auto *list = window.findChild<BrowserAccessList *>()) {
            scroll->ensureWidgetVisible(list->parentWidget(), 0, 0);
            scroll->horizontalScrollBar()->setValue(0); // its bar is off: no one scrolls sideways
        }
    }
    const QPixmap picture = window.grab();
    for (const QString &folder : screenshotFolders()) {
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + u'/' + name + u".png"_s;
        QVERIFY2(picture.save(file), qPrintable(file));
    }
}

void pastTheRightEdge(QWidget &window)
{
    // No layout manages this label, so it stays where it is put. In a window 300 wide, a label 90
    // wide starts at 255 and ends at 345.
    auto *label = new ThemedLabel(u"Past the edge"_s, Fonts::system(14), ThemeColor::TextBody, &window);
    label->resize(label->sizeHint());
    label->move(window.width() - label->width() / 2, 10);
}

void labelNarrowerThanItsText(QWidget &window)
{
    auto *column = new QVBoxLayout(&window);
    auto *label = new ThemedLabel(u"Not allowed: the whole browser will be blocked"_s, Fonts::system(14),
                                  ThemeColor::TextBody);
    label->setFixedWidth(80);
    column->addWidget(label);
}

void buttonsSqueezed(QWidget &window)
{
    // The explicit fixed width also keeps the layout from raising the window's minimum width to
    // fit both buttons.
    window.setFixedWidth(120);
    auto *line = new QHBoxLayout(&window);
    line->addWidget(new TextButton(u"Show How\u2026"_s));
    line->addWidget(new TextButton(u"Open"_s));
}

void wrappedTextTooLow(QWidget &window)
{
    auto *text = new WrappedText(u"A paragraph that needs three or four lines at this width"_s, Fonts::system(14),
                                 ThemeColor::TextBody, 0, &window);
    text->setGeometry(10, 10, 90, 20);
}

void scrolledContent(QWidget &window, QSize least)
{
    auto *column = new QVBoxLayout(&window);
    auto *scroll = new ScrollArea;
    auto *content = new QWidget;
    // A zero in either direction sets no minimum there, so a caller can overflow one direction
    // alone.
    content->setMinimumSize(least);
    new QVBoxLayout(content);
    content->layout()->addWidget(new ThemedLabel(u"Content"_s, Fonts::system(14), ThemeColor::TextBody));
    scroll->setWidget(content);
    column->addWidget(scroll);
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The one font of a clean Debian, and a wide one.
        QApplication::setFont(QFont(u"DejaVu Sans"_s));
        // Qt silently substitutes a missing font, and text widths would change with it. A failure
        // here stops the whole run before any case is measured.
        QCOMPARE(QFontInfo(Fonts::system(14)).family(), u"DejaVu Sans"_s);
    }
    void init() { Theme::setAppearance(Appearance::Light); }

    void theCheckFindsWhatIsCutOff_data()
    {
        QTest::addColumn<Build>("build");
        // Matched as a substring of any one reported fault, so other faults may appear beside it.
        QTest::addColumn<QString>("fault"); // a part of a fault it must find; empty when none
        QTest::newRow("fits") << Build([](QWidget &w) {
            (new QVBoxLayout(&w))->addWidget(new ThemedLabel(u"Short"_s, Fonts::system(14), ThemeColor::TextBody));
        }) << QString();
        QTest::newRow("past the right edge") << Build(pastTheRightEdge) << u"\"Past the edge\" at"_s;
        QTest::newRow("label narrower than its text") << Build(labelNarrowerThanItsText) << u"its text needs"_s;
        QTest::newRow("buttons squeezed") << Build(buttonsSqueezed) << u"TextButton \"Show How\u2026\" is cut off"_s;
        QTest::newRow("wrapped text too low") << Build(wrappedTextTooLow) << u"px of height"_s;
        QTest::newRow("scrolled below the viewport")
            << Build([](QWidget &w) { scrolledContent(w, QSize(0, 2000)); }) << QString();
        // The window is already 300 wide when this runs, so the content needs at least 400. Unlike
        // the extra height in the row above, extra width must be reported.
        QTest::newRow("scrolled content wider than the viewport")
            << Build([](QWidget &w) { scrolledContent(w, QSize(w.width() + 100, 0)); }) << u"reaches past"_s;
    }
    void theCheckFindsWhatIsCutOff()
    {
        QFETCH(Build, build);
        QFETCH(QString, fault);
        QWidget window;
        // Comes before build, as some builders place or size things by the window's width.
        window.resize(300, 160);
        build(window);
        WindowFixture::present(window);
        settleLayout(window);
        const QStringList faults = layoutFaults(window);
        if (fault.isEmpty())
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        else
            QVERIFY2(!faults.filter(fault).isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void nothingIsCutOff_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<int>("step");
        QTest::addColumn<std::optional<State>>("state");
        for (const Browsers &browsers : everyState) {
            // Tags count from one while step counts from zero: step 4 is tagged
            // "setup-step-5-allowed" and so on.
            for (int step = 0; step < SetupModel::stepCount; ++step)
                QTest::addRow("setup-step-%d-%s", step + 1, browsers.name)
                    << Window::Setup << step << browsers.shown;
            QTest::addRow("settings-%s", browsers.name) << Window::Settings << 0 << browsers.shown;
        }
    }
    void nothingIsCutOff()
    {
        QFETCH(Window, window);
        QFETCH(int, step);
        QFETCH(std::optional<State>, state);
        LayoutFixture fixture(state);
        const std::unique_ptr<QWidget> view = fixture.open(window, step);
        settleLayout(*view);

        // The case shows what it is named for: the list where it belongs,
        // each browser in the state asked for.
        const auto lists = view->findChildren<BrowserAccessList *>();
        // The condition groups as (Settings or step 4) ? 1 : 0, so the other setup steps must have
        // no list at all.
        QCOMPARE(lists.size(), window == Window::Settings || step == 4 ? 1 : 0);
        for (const BrowserAccessList *list : lists) {
            // Also guards the loop below: a failed compare leaves the test, so *state is read only
            // when there is a value.
            QCOMPARE(list->listed().isEmpty(), !state.has_value());
            for (const QString &id : list->listed())
                QCOMPARE(list->shownState(id), *state);
        }

        // Taken before the faults are checked, so a failing case still leaves its picture. The
        // window settles again afterwards because taking it may have scrolled the content.
        keepScreenshot(*view, QString::fromLatin1(QTest::currentDataTag()));
        settleLayout(*view);
        const QStringList faults = layoutFaults(*view);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

// Supplies main with a QApplication. The moc include has to follow the class, as Q_OBJECT is used
// in a .cpp file.
QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
