// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The module's view of the server and the objects' way back to it on their
// own, against the fake server.
#include "contract/gpiserverevent.h"
#include "core/gpipresence.h"
#include "core/gpiserver.h"
#include "gpitestfixture.h"
#include "outputs/outputbool.h"
#include "outputs/outputhandle.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

// A bound, not a timing: Wine can take seconds for a call that fails. Ten
// times shorter than the back-off the first case sets, so that it tells an
// immediate retry from one on the back-off.
constexpr int kBound = 60000;

class tst_ServerPresence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("GPIEnumerator.debug=false"); }
    void init()
    {
        m_fixture.start();
        server().addGpi("Tally", GPIT_OutputBool);
        server().addGpi("Level", GPIT_OutputHandle);
        server().setRange("Level", 0, 100, 0);
        GpiPresence::instance().setAutoRetry(true);
    }
    void cleanup()
    {
        GpiPresence::instance().setFirstRetryMs(GpiPresence::kFirstRetryMs);
        m_fixture.verifyNoLeaks();
        QVERIFY(!GpiPresence::instance().retrying());
    }

    // Objects made while the server makes no enumerator come back once it
    // does, without a retry(): at once when it says it registered (the back-off
    // is then longer than the test waits), or on the back-off. A state QML
    // wrote meanwhile reaches the GPI.
    void recoversOnItsOwn_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("the server registers") << true;
        QTest::newRow("the back-off") << false;
    }
    void recoversOnItsOwn()
    {
        QFETCH(bool, announced);
        if (announced)
            GpiPresence::instance().setFirstRetryMs(10 * 60 * 1000);
        server().setEnumeratorCreationResult(REGDB_E_CLASSNOTREG);
        CGPIServer module;
        QSignalSpy moduleChanged(&module, &CGPIServer::statusChanged);
        CGPIOutputBool tally;
        CGPIOutputHandle level;
        QVERIFY(commitName(tally, "Tally"));
        QVERIFY(commitName(level, "Level"));
        QCOMPARE(tally.status(), CGPIBase::NoServer);
        QCOMPARE(level.status(), CGPIBase::NoServer);
        QTRY_COMPARE_WITH_TIMEOUT(module.status(), CGPIServer::NoServer, kBound);
        QVERIFY(module.errorString().contains("80040154"));
        QVERIFY(GpiPresence::instance().retrying());
        tally.setState(1);

        server().setEnumeratorCreationResult(S_OK);
        if (announced)
            gpiserverevent::announce();
        QTRY_COMPARE_WITH_TIMEOUT(tally.status(), CGPIBase::Ready, kBound);
        QTRY_COMPARE_WITH_TIMEOUT(level.status(), CGPIBase::Ready, kBound);
        QCOMPARE(server().outputState("Tally"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(module.status(), CGPIServer::Ready, kBound);
        QCOMPARE(module.errorString(), QString());
        QVERIFY(moduleChanged.count() >= 2);
        // Every object has its server: nothing runs any more.
        QVERIFY(!GpiPresence::instance().retrying());
    }

    // Switched off, nothing retries on its own; retryAll() still does, for
    // every failed object, and leaves those that work alone.
    void switchedOff()
    {
        CGPIServer module;
        QSignalSpy switched(&module, &CGPIServer::autoRetryChanged);
        module.setAutoRetry(false);
        module.setAutoRetry(false);
        QCOMPARE(switched.count(), 1);
        QVERIFY(!module.autoRetry());
        server().setEnumeratorCreationResult(REGDB_E_CLASSNOTREG);
        CGPIOutputBool tally;
        CGPIOutputBool unknown;
        QVERIFY(commitName(tally, "Tally"));
        QVERIFY(!GpiPresence::instance().retrying());
        server().setEnumeratorCreationResult(S_OK);
        QVERIFY(commitName(unknown, "Unknown"));
        QCOMPARE(unknown.status(), CGPIBase::NotFound);
        server().addGpi("Unknown", GPIT_OutputBool);
        server().addGpi("Other", GPIT_OutputBool);
        CGPIOutputBool working;
        QVERIFY(commitName(working, "Other"));

        gpiserverevent::announce();
        QCoreApplication::processEvents();
        QCOMPARE(tally.status(), CGPIBase::NoServer);

        const int lookups = server().callCount("FindGpi");
        module.retryAll();
        QTRY_COMPARE_WITH_TIMEOUT(tally.status(), CGPIBase::Ready, kBound);
        QTRY_COMPARE_WITH_TIMEOUT(unknown.status(), CGPIBase::Ready, kBound);
        // Only the two failed objects looked up again.
        QCOMPARE(server().callCount("FindGpi"), lookups + 2);
        QCOMPARE(working.status(), CGPIBase::Ready);
        module.setAutoRetry(true);
        QCOMPARE(switched.count(), 2);
    }

    // An object destroyed while it waits for its server ends the waiting.
    void destroyedWhileWaiting()
    {
        server().setEnumeratorCreationResult(E_FAIL);
        {
            CGPIOutputBool tally;
            QVERIFY(commitName(tally, "Tally"));
            QVERIFY(GpiPresence::instance().retrying());
        }
        QVERIFY(!GpiPresence::instance().retrying());
    }

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

QTEST_GUILESS_MAIN(tst_ServerPresence)
#include "tst_serverpresence.moc"
