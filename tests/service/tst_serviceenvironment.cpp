/*
 * Feeds serverFromEnvironment a made-up set of variables and compares the server it picks with the
 * one expected. Rows supply the raw variable values and the expected kind and addresses; one test
 * body turns each row into a process environment, makes the call and checks the result. No row
 * depends on another or on the variables of the machine running the test.
 */
#include "service/ServiceEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestServiceEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("functions");
        QTest::addColumn<QString>("studio");
        QTest::addColumn<QString>("expectedKind");
        QTest::addColumn<QString>("expectedFunctions");
        QTest::addColumn<QString>("expectedStudio");
        QTest::addColumn<bool>("emulatorSwitch");
        const QString defFunctions = u"http://127.0.0.1:5001/quillstreak-dev/us-central1"_s;
        const QString defStudio = u"http://localhost:3000"_s;
        const FocusServer prod = FocusServer::production();
        // A null QString in the first three columns means the variable is left out altogether.
        QTest::newRow("unset") << QString() << QString() << QString() << u"production"_s
                               << prod.functionsBase.toString() << prod.studio.toString() << true;
        // An unknown kind falls back to production, and the functions address given beside it is
        // dropped: overrides count only with the emulator.
        QTest::newRow("unknown value") << u"staging"_s << u"http://127.0.0.1:9/x"_s << QString() << u"production"_s
                                       << prod.functionsBase.toString() << prod.studio.toString() << true;
        QTest::newRow("emulator defaults") << u"emulator"_s << QString() << QString() << u"emulator"_s << defFunctions
                                           << defStudio << true;
        QTest::newRow("emulator on free ports")
            << u"emulator"_s << u"http://127.0.0.1:40123/quillstreak-dev/us-central1"_s << u"http://localhost:40124"_s
            << u"emulator"_s << u"http://127.0.0.1:40123/quillstreak-dev/us-central1"_s << u"http://localhost:40124"_s << true;
        // Neither override can be used, one for its file scheme and one for not being an address,
        // so both fall back to the emulator defaults while the kind stays emulator.
        QTest::newRow("unusable overrides") << u"emulator"_s << u"file:///etc/passwd"_s << u"not a url"_s
                                            << u"emulator"_s << defFunctions << defStudio << true;
        // A user's copy takes no switch: a stand-in of the service would say
        // the goal is met.
        QTest::newRow("a build without the switch") << u"emulator"_s << u"http://127.0.0.1:40123/x"_s << QString()
                                                    << u"production"_s << prod.functionsBase.toString()
                                                    << prod.studio.toString() << false;
    }
    void choice()
    {
        QFETCH(QString, server);
        QFETCH(QString, functions);
        QFETCH(QString, studio);
        QFETCH(QString, expectedKind);
        QFETCH(QString, expectedFunctions);
        QFETCH(QString, expectedStudio);
        QFETCH(bool, emulatorSwitch);
        // Starts empty, not as a copy of the system environment, so variables set in the
        // developer's shell cannot change the outcome.
        QProcessEnvironment env;
        // Tests for null rather than empty: an empty but non-null string would still be inserted
        // as a variable with no value.
        if (!server.isNull())
            env.insert(u"INKFENCE_SERVER"_s, server);
        if (!functions.isNull())
            env.insert(u"INKFENCE_EMULATOR_FUNCTIONS"_s, functions);
        if (!studio.isNull())
            env.insert(u"INKFENCE_EMULATOR_STUDIO"_s, studio);
        const FocusServer s = serverFromEnvironment(env, emulatorSwitch);
        QCOMPARE(s.rawValue(), expectedKind);
        QCOMPARE(s.functionsBase.toString(), expectedFunctions);
        QCOMPARE(s.studio.toString(), expectedStudio);
    }
};

// Makes no application object, so nothing tested here may rely on an event loop.
QTEST_APPLESS_MAIN(TestServiceEnvironment)
#include "tst_serviceenvironment.moc"
