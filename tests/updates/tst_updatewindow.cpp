/*
 * Drives the update window directly, without an updater behind it, through the found, downloading,
 * installing and message stages. Each test makes its own window, passes in callbacks that record
 * answers or cancels, and then clicks or closes it. What closing means depends on the stage: it
 * dismisses an offer, cancels a download and is refused during installation. Some tests also save
 * pictures of the window on the way.
 */
#include "updates/UpdateText.h"
#include "updates/UpdateWindow.h"
#include "kit/BarView.h"
#include "kit/Buttons.h"
#include "kit/Theme.h"

#include <QDir>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

// Makes the enum usable as a column type in the test table. It has to stand outside any namespace.
Q_DECLARE_METATYPE(UpdateChoice)

namespace {

Release release()
{
    Release r;
    r.version = u"0.2.0"_s;
    r.displayVersion = u"0.2.0"_s;
    // Holds a line break, tags, a link, an image and an entity, each of which would look different
    // if the text were rendered as markup; "&amp;", for one, would turn into "&".
    r.notes = u"Sprints count minutes of writing.\n<b>Bold</b> <a href=\"https://evil.example\">link</a> "
              u"<img src=\"https://evil.example/pixel.png\"> &amp; more"_s;
    return r;
}

// Keeps pictures of the window in both appearances.
void keepScreenshots(QWidget &window, const QString &name)
{
    // The folder comes from the ARTIFACTS environment variable, or else lies under the temporary
    // directory.
    const QString folder = QProcessEnvironment::systemEnvironment().value(
        u"ARTIFACTS"_s, QDir::tempPath() + u"/inkfence-artifacts"_s);
    QDir().mkpath(folder);
    // The appearance is shared by the whole process, so it is put back at the end for the tests
    // that follow.
    const Appearance was = Theme::appearance();
    for (Appearance a : {Appearance::Light, Appearance::Dark}) {
        Theme::setAppearance(a);
        // Delivers the events the theme change has queued, so the picture shows the new appearance
        // and not the old one.
        QCoreApplication::sendPostedEvents();
        const QString file = u"%1/%2-%3.png"_s.arg(folder, name, a == Appearance::Light ? u"light"_s : u"dark"_s);
        QVERIFY2(window.grab().save(file), qPrintable(file));
    }
    Theme::setAppearance(was);
}

} // namespace

// The update service's own window.
class TestUpdateWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersTheReleaseWithItsNotesAsText()
    {
        UpdateWindow w;
        std::optional<UpdateChoice> chosen;
        w.showUpdateFound(release(), u"0.1.0"_s, [&](UpdateChoice c) { chosen = c; });
        QVERIFY(w.isVisible());
        QCOMPARE(w.mode(), UpdateWindow::Mode::Found);
        QCOMPARE(w.title(), UpdateText::foundTitle());
        QCOMPARE(w.detail(), u"Inkfence 0.2.0 is available. You have 0.1.0."_s);
        // The notes are shown as written: tags stay characters.
        QCOMPARE(w.notes(), release().notes);
        // No widget that could render markup holds them.
        for (const QLabel *label : w.findChildren<QLabel *>())
            QVERIFY(!label->text().contains(u"<b>"_s));
        // The search also finds subclasses, so a QTextBrowser would be caught too.
        QVERIFY(w.findChildren<QTextEdit *>().isEmpty());
        for (const char *text : {"Install and Relaunch", "Skip This Version", "Remind Me Later"})
            QVERIFY2(w.button(QString::fromLatin1(text)), text);
        QVERIFY(!w.progressBar()->isVisibleTo(&w));
        keepScreenshots(w, u"update-found"_s);
        // Showing the window and taking its picture must not count as an answer.
        QVERIFY(!chosen);
    }

    void eachChoiceAnswersOnce_data()
    {
        QTest::addColumn<QString>("button"); // empty: the window is closed
        QTest::addColumn<UpdateChoice>("choice");
        QTest::newRow("install") << u"Install and Relaunch"_s << UpdateChoice::Install;
        QTest::newRow("skip") << u"Skip This Version"_s << UpdateChoice::Skip;
        QTest::newRow("remind me later") << u"Remind Me Later"_s << UpdateChoice::Dismiss;
        QTest::newRow("closed") << QString() << UpdateChoice::Dismiss;
    }
    void eachChoiceAnswersOnce()
    {
        QFETCH(QString, button);
        QFETCH(UpdateChoice, choice);
        UpdateWindow w;
        // A list and not a single value, so that a second answer shows up. If close() also
        // answered after a click on Install, the list would hold Install and Dismiss and the
        // comparison would fail.
        QList<UpdateChoice> answers;
        w.showUpdateFound(release(), u"0.1.0"_s, [&](UpdateChoice c) { answers << c; });
        if (button.isEmpty()) {
            w.close();
        } else {
            w.button(button)->click();
            w.close(); // after an answer, closing says nothing more
        }
        QCOMPARE(answers, QList<UpdateChoice>{choice});
    }

    void showsTheDownload()
    {
        UpdateWindow w;
        int cancels = 0;
        w.setCancel([&] { ++cancels; });
        // Nothing was shown before, so the first progress report must switch the window to
        // downloading by itself.
        w.showDownloadProgress(0, 4000);
        QCOMPARE(w.mode(), UpdateWindow::Mode::Downloading);
        QVERIFY(w.progressBar()->isVisibleTo(&w));
        w.showDownloadProgress(1000, 4000);
        // 1000 of 4000 bytes is a quarter.
        QCOMPARE(w.progressBar()->fraction(), 0.25);
        QCOMPARE(w.detail(), UpdateText::progress(1000, 4000));
        keepScreenshots(w, u"update-downloading"_s);
        QVERIFY(w.button(u"Cancel"_s));
        // Closing during a download works like Cancel: the callback runs once and the window goes
        // away.
        w.close();
        QCOMPARE(cancels, 1);
        QVERIFY(!w.isVisible());
    }

    void staysWhileInstalling()
    {
        UpdateWindow w;
        int cancels = 0;
        w.setCancel([&] { ++cancels; });
        w.showInstalling();
        // close() returns false when the window refuses it. The cancel callback is set, but it
        // must stay untouched, since an installation under way cannot be called off from here.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(cancels, 0);
        QVERIFY(!w.button(u"Cancel"_s));
    }

    void endsWithAMessage()
    {
        UpdateWindow w;
        w.showMessage(UpdateText::failedTitle(), UpdateText::badSignature(), true);
        QCOMPARE(w.title(), UpdateText::failedTitle());
        QCOMPARE(w.detail(), UpdateText::badSignature());
        QVERIFY(!w.progressBar()->isVisibleTo(&w));
        keepScreenshots(w, u"update-failed"_s);
        // OK both hides the window and resets its mode, so no old message counts as current.
        w.button(u"OK"_s)->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.mode(), UpdateWindow::Mode::Hidden);
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
