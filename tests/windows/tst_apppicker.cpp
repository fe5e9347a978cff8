/*
 * Tests choosing apps to block: the chooser dialog, the picker that opens it, and the icons apps
 * are shown with. Some tests drive an AppChooser directly; others call AppPicker over a
 * FakeWorkspace, whose installed list stands for the desktop's entries. Picker calls wait on modal
 * dialogs, so a test first queues steps on a ModalDriver, then makes the call, and afterwards
 * checks the result and what the steps noted down. The entries at the top are shared, and expected
 * rows and ids are written in terms of them, so a changed name or id there shifts the results of
 * several tests.
 */
#include "BlockRules.h"
#include "FakeWorkspace.h"
#include "ModalDriver.h"
#include "Typing.h"
#include "windows/AppChooser.h"
#include "windows/AppIcon.h"
#include "windows/AppPicker.h"
#include "windows/Suggestions.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/Theme.h"

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The first value is the id, which picks return; the second is the name, which rows show and the
// filter searches.
const DesktopApp editor{u"org.gnome.TextEditor"_s, u"Text Editor"_s, u"org.gnome.TextEditor"_s, u"gnome-text-editor"_s};
const DesktopApp slack{u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, u"slack"_s, u"slack %U"_s};
// The small d matters to the sorting test: with case counted, discord would come after Text Editor
// instead of between Chromium and Firefox ESR.
const DesktopApp discord{u"com.hnc.Discord"_s, u"discord"_s, u"/nowhere/discord.png"_s, u"discord"_s};
const DesktopApp inkfence{u"com.quillstreak.inkfence"_s, u"Inkfence"_s, u"com.quillstreak.inkfence"_s, u"inkfence"_s};
// Refused as Inkfence itself is, but with a reason of its own that quotes this name.
const DesktopApp quill{u"org.example.QuillWriter"_s, u"Quillstreak Desktop"_s, QString(), u"quill"_s};
const DesktopApp odd{u"org.example.Odd"_s, u"  Odd\n\tName  "_s, u"no-such-icon-anywhere"_s, u"odd"_s};
const DesktopApp nameless{u"org.example.Nameless"_s, QString(), QString(), u"nameless"_s};
const DesktopApp hebrew{u"org.example.Hebrew"_s, u"\u05E2\u05D5\u05E8\u05DA \u05D8\u05E7\u05E1\u05D8"_s, u"x.png"_s, u"h"_s};
// This entry gets no row, as a pick returns ids and it has none: eleven entries make ten rows.
const DesktopApp noId{QString(), u"Broken Entry"_s, QString(), u"broken"_s};
const DesktopApp firefox{u"org.mozilla.firefox"_s, u"Firefox ESR"_s, u"firefox-esr"_s, u"firefox-esr %u"_s};
const DesktopApp chromium{u"org.chromium.Chromium"_s, u"Chromium"_s, u"chromium"_s, u"chromium %U"_s};

// Unsorted, with slack before editor and firefox before chromium, so a result that kept the given
// order would fail the sorting and browser tests.
QList<DesktopApp> fixtureEntries()
{
    return {slack, editor, discord, inkfence, quill, odd, nameless, hebrew, noId, firefox, chromium};
}

// Clicks the middle of the row through the viewport, as item rectangles are in viewport
// coordinates. A failed QVERIFY2 ends just this helper; the calling test goes on, already marked
// as failed.
void clickRow(AppChooser *chooser, const QString &id)
{
    QListWidgetItem *item = chooser->item(id);
    QVERIFY2(item, qPrintable(id));
    QListWidget *list = chooser->list();
    // A row scrolled out of view has its rectangle outside the viewport, and a click there would
    // miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// A step that ticks these rows and presses Add.
ModalDriver::Step choose(const QStringList &ids)
{
    // The ids are captured by value because the step runs later, during the picker's call. Rows
    // are clicked in the order given, which need not be the list's order.
    return [ids](QWidget *dialog) {
        auto *chooser = qobject_cast<AppChooser *>(dialog);
        QVERIFY(chooser);
        for (const QString &id : ids)
            clickRow(chooser, id);
        QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
    };
}

// What a message box showed, copied out while it was open so that a test can compare it once the
// box is gone.
struct Alert {
    QString text;
    QString informative;
    QStringList buttons;
};

// A step that reads the alert and presses its button with this text.
ModalDriver::Step answer(Alert *seen, const QString &button = u"OK"_s)
{
    // Captures the pointer, so the Alert has to outlive the picker's call; the button's text is
    // copied.
    return [seen, button](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        seen->text = box->text();
        seen->informative = box->informativeText();
        // Button texts can carry an & that marks the shortcut key, so "&OK" is noted as "OK". The
        // texts get a loop of their own because the next one stops at its first match.
        for (QAbstractButton *b : box->buttons())
            seen->buttons << b->text().remove(u'&');
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().remove(u'&') == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        // Reached when no text matched, since a match returns above.
        QFAIL(qPrintable(u"no button "_s + button));
    };
}

} // namespace

// QTest runs the slots one by one; a slot whose name ends in _data fills the table for its
// namesake, which then runs once per row. Choosers, pickers and workspaces are local to a test, so
// choices don't carry over, but the appearance in Theme is shared by the whole process.
class TestAppPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsEveryEntrySortedByName()
    {
        AppChooser chooser(fixtureEntries());
        QCOMPARE(chooser.windowTitle(), u"Choose Apps to Block"_s);
        // Sorted without regard to case; odd names on one line; a nameless
        // entry shows its id; an entry without an id is left out.
        QCOMPARE(chooser.shownNames(),
                 (QStringList{u"Chromium"_s, u"discord"_s, u"Firefox ESR"_s, u"Inkfence"_s, u"Odd Name"_s,
                              u"org.example.Nameless"_s, u"Quillstreak Desktop"_s, u"Slack"_s, u"Text Editor"_s,
                              hebrew.name}));
        QVERIFY(!chooser.addButton()->isEnabled());

        // A picture in each appearance, with two apps chosen.
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        clickRow(&chooser, slack.id);
        clickRow(&chooser, odd.id);
        const QString folder = QProcessEnvironment::systemEnvironment().value(
            u"ARTIFACTS"_s, QDir::tempPath() + u"/inkfence-artifacts"_s);
        QDir().mkpath(folder);
        for (Appearance a : {Appearance::Light, Appearance::Dark}) {
            Theme::setAppearance(a);
            const QString file = folder + (a == Appearance::Light ? u"/app-chooser-light.png"_s : u"/app-chooser-dark.png"_s);
            QVERIFY2(chooser.grab().save(file), qPrintable(file));
        }
        // The appearance outlives this chooser, so it is left at light for the tests that follow.
        Theme::setAppearance(Appearance::Light);
    }

    void filterNarrowsAsYouType_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("start of a name, any case") << u"sL"_s << QStringList{u"Slack"_s};
        QTest::newRow("inside a name") << u"ditor"_s << QStringList{u"Text Editor"_s};
        // Ids are searched too: "mozilla" is not in the name Firefox ESR, just in
        // org.mozilla.firefox.
        QTest::newRow("part of an id") << u"mozilla"_s << QStringList{u"Firefox ESR"_s};
        // The spaces at both ends have to be dropped, as "  chrom " with them is part of no name
        // or id.
        QTest::newRow("spaces around") << u"  chrom "_s << QStringList{u"Chromium"_s};
        QTest::newRow("right-to-left text") << u"\u05D8\u05E7"_s << QStringList{hebrew.name};
        QTest::newRow("nothing matches") << u"zzzz"_s << QStringList{};
    }
    void filterNarrowsAsYouType()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        AppChooser chooser(fixtureEntries());
        chooser.show();
        // A field has focus only in the active window, so waiting for exposure would not be enough
        // for the check below.
        QVERIFY(QTest::qWaitForWindowActive(&chooser));
        QVERIFY(chooser.filterField()->hasFocus());
        type(chooser.filterField(), typed);
        QCOMPARE(chooser.shownNames(), shown);
        chooser.filterField()->clear();
        // An emptied filter brings back the full list: 11 entries less the one without an id, so
        // 10 rows.
        QCOMPARE(chooser.shownNames().size(), fixtureEntries().size() - 1);
    }

    void choicesSurviveTheFilter()
    {
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries();
        AppPicker picker(workspace);
        ModalDriver driver;
        // Queued before pick() is called, as pick() does not return until the dialog has closed.
        driver.then([](QWidget *dialog) {
            auto *chooser = qobject_cast<AppChooser *>(dialog);
            QVERIFY(chooser);
            QTest::keyClicks(chooser->filterField(), u"slack"_s);
            clickRow(chooser, slack.id);
            chooser->filterField()->clear();
            QTest::keyClicks(chooser->filterField(), u"disc"_s);
            clickRow(chooser, discord.id);
            clickRow(chooser, editor.id); // hidden by the filter: no row to click
            // The filter now leaves discord alone, and it is already ticked. Return adds what is
            // chosen, so slack is returned too, though its row is hidden.
            QTest::keyClick(chooser->filterField(), Qt::Key_Return);
        });
        // In the list's order, not the order of the clicks.
        QCOMPARE(picker.pick(), (QStringList{discord.id, slack.id}));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen(), QStringList{u"AppChooser"_s});
    }

    void returnAfterAFilterThatLeavesOneAddsIt()
    {
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries();
        AppPicker picker(workspace);
        ModalDriver driver;
        driver.then([](QWidget *dialog) {
            auto *chooser = qobject_cast<AppChooser *>(dialog);
            QVERIFY(chooser);
            type(chooser->filterField(), u"t"_s); // several left: Return does nothing
            QTest::keyClick(chooser->filterField(), Qt::Key_Return);
            QVERIFY(chooser->isVisible());
            // "ext e" occurs in the name Text Editor and in no other name or id, so one row is
            // left. Nothing was ticked: Return takes that row by itself.
            type(chooser->filterField(), u"ext e"_s);
            QTest::keyClick(chooser->filterField(), Qt::Key_Return);
        });
        QCOMPARE(picker.pick(), QStringList{editor.id});
        QCOMPARE(driver.pending(), 0);
    }

    void clickingAgainUnchooses()
    {
        AppChooser chooser(fixtureEntries());
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        clickRow(&chooser, slack.id);
        clickRow(&chooser, editor.id);
        clickRow(&chooser, slack.id);
        // Slack was ticked and then unticked, which leaves editor. Whole entries are compared
        // here, not ids.
        QCOMPARE(chooser.chosen(), QList{editor});
        QVERIFY(chooser.addButton()->isEnabled());
        clickRow(&chooser, editor.id);
        QVERIFY(!chooser.addButton()->isEnabled());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("returned");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // With one refusal the title speaks of a single app, and the other chosen app is still
        // returned.
        QTest::newRow("Inkfence and Slack") << QStringList{inkfence.id, slack.id} << QStringList{slack.id}
                                            << u"That app can't be blocked"_s << u"Inkfence can't block itself."_s;
        // Quill is ticked first, yet Inkfence's reason leads, as in the sorted list. An empty line
        // parts the reasons, and the title turns plural.
        QTest::newRow("two refused")
            << QStringList{quill.id, inkfence.id} << QStringList{} << u"Some apps can't be blocked"_s
            << u"Inkfence can't block itself.\n\nQuillstreak Desktop is where you write, so it's never blocked."_s;
    }
    void refusals()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, returned);
        QFETCH(QString, title);
        QFETCH(QString, text);
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries();
        AppPicker picker(workspace);
        Alert alert;
        ModalDriver driver;
        // Add closes the chooser and the alert comes after it, so the steps are queued in that
        // order. The Alert stays empty until pick() has run them.
        driver.then(choose(chosen)).then(answer(&alert));
        QCOMPARE(picker.pick(), returned);
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(alert.text, title);
        QCOMPARE(alert.informative, text);
        QCOMPARE(alert.buttons, QStringList{u"OK"_s});
    }

    void cancelling_data()
    {
        QTest::addColumn<bool>("escape"); // else the Cancel button
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelling()
    {
        QFETCH(bool, escape);
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries();
        AppPicker picker(workspace);
        ModalDriver driver;
        driver.then([escape](QWidget *dialog) {
            auto *chooser = qobject_cast<AppChooser *>(dialog);
            QVERIFY(chooser);
            clickRow(chooser, inkfence.id); // a refusal would show if this were added
            clickRow(chooser, slack.id);
            if (escape)
                QTest::keyClick(chooser->filterField(), Qt::Key_Escape);
            else
                QTest::mouseClick(chooser->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(picker.pick(), QStringList{});
        // Inkfence was ticked, yet no alert follows: a refusal is told when apps are added, not
        // when they are ticked.
        QCOMPARE(driver.seen(), QStringList{u"AppChooser"_s});
    }

    void returnWithNothingChosenAddsNothing()
    {
        AppChooser chooser(fixtureEntries());
        chooser.show();
        QVERIFY(QTest::qWaitForWindowActive(&chooser));
        QTest::keyClick(chooser.filterField(), Qt::Key_Return);
        QVERIFY(chooser.isVisible());
        QTest::mouseClick(chooser.addButton(), Qt::LeftButton);
        QVERIFY(chooser.isVisible());
        // A QDialog's result starts out as Rejected, so this shows that nothing has accepted the
        // dialog.
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
    }

    void everyBrowserConfirmation_data()
    {
        QTest::addColumn<QString>("press"); // a button, or a key
        QTest::addColumn<bool>("confirmed");
        // Return gives the same answer as Go Back, so agreeing takes a press on the other button.
        QTest::newRow("Return chooses Go Back") << u"Return"_s << false;
        QTest::newRow("Escape") << u"Escape"_s << false;
        QTest::newRow("Go Back") << u"Go Back"_s << false;
        QTest::newRow("Block Every Browser") << u"Block Every Browser"_s << true;
    }
    void everyBrowserConfirmation()
    {
        QFETCH(QString, press);
        QFETCH(bool, confirmed);
        FakeWorkspace workspace;
        AppPicker picker(workspace);
        Alert alert;
        ModalDriver driver;
        // answer() presses buttons by their text, so the two keys need a step that sends the key
        // to the box itself. It notes the texts but not the buttons.
        if (press == u"Return"_s || press == u"Escape"_s) {
            driver.then([&alert, press](QWidget *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                QVERIFY(box);
                alert.text = box->text();
                alert.informative = box->informativeText();
                QTest::keyClick(box, press == u"Return"_s ? Qt::Key_Return : Qt::Key_Escape);
            });
        } else {
            driver.then(answer(&alert, press));
            QCOMPARE(alert.buttons, QStringList{}); // filled by the step
        }
        QCOMPARE(picker.confirmBlockingEveryBrowser(), confirmed);
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(alert.text, u"Block every browser?"_s);
        QCOMPARE(alert.informative, BlockRules::everyBrowserWarning());
    }

    void installedBrowsersAndTheirSuggestions()
    {
        const DesktopApp web{u"org.gnome.Epiphany"_s, u"Web"_s, u"org.gnome.Epiphany"_s, u"epiphany"_s};
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries() << web;
        AppPicker picker(workspace);
        QCOMPARE(picker.installedBrowsers(), (QStringList{chromium.id, firefox.id, web.id}));
        const QList<SuggestedApp> browsers = Suggestions::browsers(workspace);
        QCOMPARE(browsers.size(), 3);
        QCOMPARE(browsers.at(0), (SuggestedApp{chromium.id, u"Chromium"_s, std::nullopt}));
        // The suggestion says Firefox where the installed entry says Firefox ESR, so its name is
        // not the entry's own.
        QCOMPARE(browsers.at(1), (SuggestedApp{firefox.id, u"Firefox"_s, std::nullopt}));
        QCOMPARE(browsers.at(2).note,
                 std::optional(u"Inkfence can't see GNOME Web's tabs, so if you leave it open, blocked websites stay "
                               u"open in it."_s));
    }

    void displayNames()
    {
        FakeWorkspace workspace;
        workspace.installed = fixtureEntries();
        AppPicker picker(workspace);
        QCOMPARE(picker.displayName(slack.id), u"Slack"_s);
        QCOMPARE(picker.displayName(odd.id), u"Odd Name"_s);
        QCOMPARE(picker.displayName(nameless.id), nameless.id);
        // No installed entry has this id, so the id itself comes back, as it does for an entry
        // without a name.
        QCOMPARE(picker.displayName(u"com.apple.TV"_s), u"com.apple.TV"_s);
    }

    void icons()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(u"app.png"_s);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QString notImage = dir.filePath(u"notes.png"_s);
        QFile text(notImage);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not an image");
        // Closing writes out the buffered text, so the file has its content when AppIcon reads it
        // below.
        text.close();

        // Copies of one QIcon share a cacheKey(), so equal keys mean the placeholder itself came
        // back, not an icon that looks like it. This relies on placeholder() handing out the same
        // icon each time.
        const qint64 placeholder = AppIcon::placeholder().cacheKey();
        QVERIFY(!AppIcon::placeholder().isNull());
        QCOMPARE(AppIcon::of(QString()).cacheKey(), placeholder);
        QCOMPARE(AppIcon::of(u"/nowhere/at/all.png"_s).cacheKey(), placeholder);
        QCOMPARE(AppIcon::of(notImage).cacheKey(), placeholder);
        QCOMPARE(AppIcon::of(u"no-such-icon-anywhere"_s).cacheKey(), placeholder);
        const QIcon fromFile = AppIcon::of(png);
        QVERIFY(fromFile.cacheKey() != placeholder);
        // A pixel from the middle of the 16 by 16 picture is red as in the file, so the icon
        // really holds that picture.
        QCOMPARE(fromFile.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    }
};

QTEST_MAIN(TestAppPicker)
#include "tst_apppicker.moc"
