// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A hostile server against every type: calls that hang while the QML side
// reads, renames, destroys or quits, and results no server should give.
#include "childprocess.h"
#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "gpitestfixture.h"
#include "gpitesttypes.h"
#include "hostileserver.h"
#include "leakcounters.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The objects under test are the table's families: a type is met by its
// family's rows. A state output is the bool output's base on another GPI
// type (the same calls, less the pulse), so the bool output's rows cover it.
using Kind = TestFamily;

enum class Meanwhile
{
    Read,
    Rename,
    Destroy
};

std::unique_ptr<CGPIBase> make(Kind kind)
{
    switch (kind) {
    case Kind::BoolOutput:
        return std::make_unique<CGPIOutputBool>();
    case Kind::HandleOutput:
        return std::make_unique<CGPIOutputHandle>();
    case Kind::TextOutput:
        return std::make_unique<CGPIOutputText>();
    case Kind::StateInput:
        return std::make_unique<CGPIInputBool>();
    case Kind::HandleInput:
        return std::make_unique<CGPIInputHandle>();
    case Kind::WheelInput:
        return std::make_unique<CGPIInputWheel>();
    case Kind::Sensor:
        return std::make_unique<CGPISensor>();
    case Kind::StateOutput:
        qFatal("the bool output's rows cover a state output");
    case Kind::List:
        break;
    }
    return std::make_unique<CGPIList>();
}

// Starts the object's background work: a fetch for the list, a set-up else.
void start(CGPIBase &object, Kind kind, const QString &name)
{
    if (kind == Kind::List)
        static_cast<CGPIList &>(object).setType(QStringLiteral("GPIT_InputBool"));
    else
        object.setName(name);
}

// Every property and invokable QML could reach, as QML would reach them.
void readEverything(QObject &object)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        meta->property(i).read(&object);
    QMetaObject::invokeMethod(&object, "properLEDGPIName");
    QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, 10));
    QMetaObject::invokeMethod(&object, "qSetOutputText", Q_ARG(int, 0), Q_ARG(int, 0),
                              Q_ARG(QString, QStringLiteral("x")));
}

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The child of quitWhileHung(): one call of the object's background work
// hangs for ever, and the child returns from main regardless.
int runHungChild(const QString &call, Kind kind)
{
    // Never destroyed: that would release the call.
    auto *server = new HostileServer;
    auto object = make(kind);
    if (call == QLatin1String("Release")) {
        // The object lets its GPI go as it is destroyed.
        QSignalSpy done(object.get(), &CGPIBase::initComplete);
        start(*object, kind, QStringLiteral("Stuck"));
        if (!done.wait())
            return 3;
        server->set(call, Hostility::Hang);
        object.reset();
        // Its GPI and its enumerator.
        return server->waitUntilHung(2) ? 0 : 2;
    }
    server->set(call, Hostility::Hang);
    start(*object, kind, QStringLiteral("Stuck"));
    return server->waitUntilHung() ? 0 : 2;
}

// How long the exit child's own exit handler takes.
constexpr int kExitHandlerMs = 500;
// What the end of a process may take beyond the handler and the grace.
#if defined(__SANITIZE_THREAD__)
// The thread sanitizer's own end takes a second more.
constexpr int kExitSlackMs = 3000;
#else
constexpr int kExitSlackMs = 1000;
#endif

// The child of exitWithLookups(): lookups still running or queued as the
// application goes, as in one closed while its forms load. It tells the
// parent when it returns.
int runExitChild(const QString &lookups)
{
    // Servers are never destroyed, so that the lookups can return.
    if (lookups == QLatin1String("cached")) {
        auto *server = new HostileServer;
        server->set(QStringLiteral("FindGpi"), Hostility::Cached);
        // Left alive, and quit with a few in the server's cache.
        for (int i = 0; i < 1000; ++i)
            (new CGPIInputBool)->setName(QStringLiteral("Cached%1").arg(i));
        QTimer::singleShot(5, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    } else if (lookups == QLatin1String("slow")) {
        auto *server = new FakeGpiServer;
        // Runs after the plug-in's own exit, which runs as the application
        // object goes.
        std::atexit([] { QThread::msleep(kExitHandlerMs); });
        server->setLookupDelay(1500);
        server->addGpi(QStringLiteral("Slow"), GPIT_OutputBool);
        (new CGPIOutputBool)->setName(QStringLiteral("Slow"));
        if (!server->waitForCalls(QStringLiteral("FindGpi"), 1))
            return 2;
    } else {
        auto *server = new FakeGpiServer;
        server->setLookupDelay(5);
        // Left alive: an application need not destroy its objects.
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("Queued%1").arg(i);
            server->addGpi(name, GPIT_OutputBool);
            (new CGPIOutputBool)->setName(name);
        }
    }
    std::fputs("exiting\n", stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(Hostility)

class tst_Hostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GpiLog::capture();
        m_poolThreads = GpiPool::pool()->maxThreadCount();
    }
    void init();
    void cleanup();

    void hangingCall_data();
    void hangingCall();
    void hangingRelease_data();
    void hangingRelease();
    void exitWithLookups_data();
    void exitWithLookups();
    void hungCallsLeaveOthers_data();
    void hungCallsLeaveOthers();
    void quitWhileHung_data();
    void quitWhileHung();
    void hostileResult_data();
    void hostileResult();
    void eventThatCannotBeOpenedIsReported();

private:
    GpiTestFixture m_fixture;
    std::unique_ptr<HostileServer> m_server;
    long m_serverHandles = 0; // with the server's own events
    int m_poolThreads = 0;
};

void tst_Hostile::init()
{
    m_fixture.start(GpiTestFixture::Server::None);
    m_server = std::make_unique<HostileServer>();
    m_serverHandles = LeakCounters::openHandles();
    GpiLog::takeWarnings();
}

void tst_Hostile::cleanup()
{
    m_server->release();
    GpiPool::pool()->waitForDone();
    GpiPool::pool()->setMaxThreadCount(m_poolThreads);
    QCoreApplication::processEvents();
    QCOMPARE(m_server->liveObjects(), 0);
    // Neither made nor let go on the QML thread, whatever the test did.
    QCOMPARE(m_server->callsOnOwnThread("CreateInstance"), 0);
    QCOMPARE(m_server->callsOnOwnThread("Release"), 0);
    m_server.reset();
    m_fixture.verifyNoLeaks();
}

void tst_Hostile::hangingCall_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("call");
    QTest::addColumn<Meanwhile>("meanwhile");
    const struct
    {
        const char *tag;
        Kind kind;
        const char *call;
    } calls[] = {
        {"output bool", Kind::BoolOutput, "CreateInstance"},
        {"output bool", Kind::BoolOutput, "FindGpi"},
        {"output bool", Kind::BoolOutput, "CreateGpi"},
        {"output bool", Kind::BoolOutput, "QueryInterface"},
        {"output bool", Kind::BoolOutput, "SetState"},
        {"output handle", Kind::HandleOutput, "GetRange"},
        {"output handle", Kind::HandleOutput, "SetValue"},
        {"output text", Kind::TextOutput, "CreateInstance"},
        {"output text", Kind::TextOutput, "GetSize"},
        {"output text", Kind::TextOutput, "WriteText"},
        {"input bool", Kind::StateInput, "SetTypeMask"},
        {"input bool", Kind::StateInput, "GetEventNames"},
        {"input bool", Kind::StateInput, "GetCounts"},
        {"input handle", Kind::HandleInput, "CreateInstance"},
        {"input handle", Kind::HandleInput, "GetEventName"},
        {"input handle", Kind::HandleInput, "GetValue"},
        {"input wheel", Kind::WheelInput, "GetCounts"},
        {"sensor", Kind::Sensor, "GetRange"},
        {"list", Kind::List, "CreateInstance"},
        {"list", Kind::List, "SetTypeMask"},
        {"list", Kind::List, "NextGpi"},
    };
    const struct
    {
        const char *tag;
        Meanwhile meanwhile;
    } actions[] = {
        {"read", Meanwhile::Read}, {"rename", Meanwhile::Rename}, {"destroy", Meanwhile::Destroy}};
    for (const auto &c : calls) {
        for (const auto &a : actions)
            QTest::addRow("%s, %s, %s", c.tag, c.call, a.tag)
                << c.kind << QString::fromLatin1(c.call) << a.meanwhile;
    }
}

// Whatever the QML side does while a call hangs in the server returns before
// the server lets that call go (the bound: it does not wait for release).
void tst_Hostile::hangingCall()
{
    QFETCH(Kind, kind);
    QFETCH(QString, call);
    QFETCH(Meanwhile, meanwhile);

    m_server->set(call, Hostility::Hang);
    auto object = make(kind);
    QSignalSpy completed(object.get(),
                         kind == Kind::List ? SIGNAL(typeChange()) : SIGNAL(initComplete()));
    start(*object, kind, QStringLiteral("A"));
    QVERIFY(m_server->waitUntilHung());

    // Were the action to wait for the server, the safety net would release
    // it, and the check below would tell.
    std::atomic<bool> done{false};
    std::thread safetyNet([&] {
        for (int i = 0; i < 500 && !done; ++i)
            QThread::msleep(10);
        if (!done)
            m_server->release();
    });
    switch (meanwhile) {
    case Meanwhile::Read:
        readEverything(*object);
        break;
    case Meanwhile::Rename:
        start(*object, kind, QStringLiteral("B"));
        break;
    case Meanwhile::Destroy:
        object.reset();
        break;
    }
    const bool releasedMeanwhile = m_server->released();
    done = true;
    safetyNet.join();
    QVERIFY2(!releasedMeanwhile, "the QML side waited for the hanging call");
    QVERIFY(m_server->hungCalls() > 0);

    m_server->release();
    if (object) {
        // Both runs complete once the server answers: the one that hung and
        // the rename that waited behind it.
        const int runs = meanwhile == Meanwhile::Rename ? 2 : 1;
        QVERIFY(waitFor([&] { return completed.count() >= runs; }));
        if (kind != Kind::List)
            QCOMPARE(object->name(), QString(meanwhile == Meanwhile::Rename ? "B" : "A"));
        object.reset();
    }
}

void tst_Hostile::hangingRelease_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Meanwhile>("meanwhile");
    const struct
    {
        const char *tag;
        Kind kind;
    } kinds[] = {{"output bool", Kind::BoolOutput},
                 {"output handle", Kind::HandleOutput},
                 {"output text", Kind::TextOutput},
                 {"input bool", Kind::StateInput},
                 {"input wheel", Kind::WheelInput},
                 {"sensor", Kind::Sensor},
                 {"list", Kind::List}};
    for (const auto &k : kinds) {
        // A list holds no GPI to leave behind.
        if (k.kind != Kind::List)
            QTest::addRow("%s, rename", k.tag) << k.kind << Meanwhile::Rename;
        QTest::addRow("%s, destroy", k.tag) << k.kind << Meanwhile::Destroy;
    }
}

// A server that blocks in the last release of its objects: the GPI left by a
// rename and everything a destroyed object held go on the pool, and the QML
// thread goes on.
void tst_Hostile::hangingRelease()
{
    QFETCH(Kind, kind);
    QFETCH(Meanwhile, meanwhile);
    auto object = make(kind);
    QSignalSpy completed(object.get(),
                         kind == Kind::List ? SIGNAL(typeChange()) : SIGNAL(initComplete()));
    start(*object, kind, QStringLiteral("A"));
    QVERIFY(completed.wait());
    m_server->set(QStringLiteral("Release"), Hostility::Hang);

    std::atomic<bool> done{false};
    std::thread safetyNet([&] {
        for (int i = 0; i < 500 && !done; ++i)
            QThread::msleep(10);
        if (!done)
            m_server->release();
    });
    if (meanwhile == Meanwhile::Rename) {
        start(*object, kind, QStringLiteral("B"));
        QVERIFY(waitFor([&] { return completed.count() == 2; }));
        readEverything(*object);
    } else {
        object.reset();
    }
    QVERIFY(m_server->waitUntilHung());
    const bool releasedMeanwhile = m_server->released();
    done = true;
    safetyNet.join();
    QVERIFY2(!releasedMeanwhile, "the QML side waited for the hanging release");
    m_server->release();
    object.reset();
}

void tst_Hostile::quitWhileHung_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("call");
    // The list's work carries its type text for a name.
    QTest::addColumn<QString>("gpi");
    QTest::addColumn<int>("stuck"); // calls in the server at the end of the grace
    QTest::newRow("enumerator") << Kind::BoolOutput << "CreateInstance"
                                << "Stuck" << 1;
    QTest::newRow("lookup") << Kind::BoolOutput << "FindGpi"
                            << "Stuck" << 1;
    QTest::newRow("event names") << Kind::StateInput << "GetEventNames"
                                 << "Stuck" << 1;
    QTest::newRow("blanking") << Kind::TextOutput << "WriteText"
                              << "Stuck" << 1;
    QTest::newRow("list fetch") << Kind::List << "NextGpi"
                                << "GPIT_InputBool" << 1;
    // A release belongs to no GPI's work; the input lets go of its GPI and
    // of its enumerator.
    QTest::newRow("release") << Kind::StateInput << "Release"
                             << "" << 2;
}

// The process ends although a call of its background work never returns:
// after the grace period, with one warning that names the GPI and the call.
void tst_Hostile::quitWhileHung()
{
    QFETCH(Kind, kind);
    QFETCH(QString, call);
    QFETCH(QString, gpi);
    QFETCH(int, stuck);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // What the child leaves to the end of the process on purpose (the stuck
    // task, its server) is no leak to report.
    QProcessEnvironment environment = environmentWithoutLeakCheck();
    // Warnings to stderr, also where Qt would send them to the debugger.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--hung-child"), call, QString::number(int(kind))});
    QVERIFY2(child.waitForStarted(kChildStartMs), qPrintable(child.errorString()));
    // A safety net for a child that never ends, not a measurement.
    QVERIFY2(child.waitForFinished(60000), "the process did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(errors.count(QLatin1String("Not waiting at exit")), 1);
    const QString first = gpi.isEmpty()
                              ? QStringLiteral("the first in ") + call
                              : QStringLiteral("the first for \"%1\" in %2").arg(gpi, call);
    QVERIFY2(errors.contains(QStringLiteral("for %1 GPI task(s)").arg(stuck)) &&
                 errors.contains(first),
             qPrintable(errors));
}

void tst_Hostile::exitWithLookups_data()
{
    QTest::addColumn<QString>("lookups");
    QTest::addColumn<int>("handlerMs");
    QTest::addColumn<QString>("warning"); // empty: none
    // Still in the server at the end of the grace; it returns while the
    // process goes on ending.
    QTest::newRow("slow") << "slow" << kExitHandlerMs
                          << "for 1 GPI task(s) stuck in the server, the first for \"Slow\" in "
                             "FindGpi";
    // Those not started are dropped; the few running return within the grace.
    QTest::newRow("queued") << "queued" << 0 << "";
    // As "queued", against a server whose lookups use its statics, which the
    // end of the process destroys.
    QTest::newRow("cached") << "cached" << 0 << "";
}

// The process ends, soon, without a crash (the sanitizers' run tells a use
// after free), and warns only of calls still in the server.
void tst_Hostile::exitWithLookups()
{
    QFETCH(QString, lookups);
    QFETCH(int, handlerMs);
    QFETCH(QString, warning);
    QProcess child;
    // The objects are left alive at exit on purpose.
    QProcessEnvironment environment = environmentWithoutLeakCheck();
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-child"), lookups});
    QVERIFY2(child.waitForStarted(kChildStartMs), qPrintable(child.errorString()));
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(60000), "the child did not start its lookups");
    QCOMPARE(child.readLine().trimmed(), QByteArray("exiting"));
    QElapsedTimer exiting;
    exiting.start();
    QVERIFY2(child.waitForFinished(60000), "the process did not end");
    const qint64 exitMs = exiting.elapsed();
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, qPrintable(errors));
    QVERIFY2(exitMs <= handlerMs + GpiPool::kExitGraceMs + kExitSlackMs,
             qPrintable(QString::number(exitMs)));
    QCOMPARE(errors.count(QLatin1String("Not waiting at exit")), warning.isEmpty() ? 0 : 1);
    QVERIFY2(errors.contains(warning), qPrintable(errors));
}

void tst_Hostile::hungCallsLeaveOthers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("first"); // how the warning names the first hung call
    QTest::newRow("lookups") << "FindGpi"
                             << "the first for \"Hung";
    // Those of destroyed objects, which belong to no GPI's work.
    QTest::newRow("releases") << "Release"
                              << "the first in Release";
}

// Ten times as many calls hang in the server as the pool has threads: other
// objects' lookups still complete, and one warning names the first hung call.
void tst_Hostile::hungCallsLeaveOthers()
{
    QFETCH(QString, call);
    QFETCH(QString, first);
    constexpr int kPool = 4;
    constexpr int kHung = 10 * kPool;
    GpiPool::pool()->setMaxThreadCount(kPool);
    std::vector<std::unique_ptr<CGPIBase>> hung;
    if (call == QLatin1String("FindGpi")) {
        m_server->setLookups(QStringLiteral("Hung"));
        m_server->set(call, Hostility::Hang);
        for (int i = 0; i < kHung; ++i) {
            hung.push_back(make(Kind::BoolOutput));
            hung.back()->setName(QStringLiteral("Hung%1").arg(i));
        }
    } else {
        // Each lets its GPI and its enumerator go as it is destroyed.
        for (int i = 0; i < kHung / 2; ++i) {
            hung.push_back(make(Kind::BoolOutput));
            QVERIFY(commitName(*hung.back(), QStringLiteral("Hung%1").arg(i)));
        }
        m_server->set(call, Hostility::Hang);
        hung.clear();
    }
    // A new thread for each call stuck for good, so this takes a while; the
    // pool's watch runs on this thread.
    QVERIFY(waitFor([&] { return m_server->hungCalls() >= kHung; }, 60000));

    std::vector<std::unique_ptr<CGPIBase>> others;
    for (int i = 0; i < 2 * kPool; ++i) {
        others.push_back(make(Kind::BoolOutput));
        others.back()->setName(QStringLiteral("Other%1").arg(i));
    }
    QVERIFY(waitFor([&] {
        return std::all_of(others.begin(), others.end(), [](const auto &other) {
            return other->name().startsWith(QLatin1String("Other"));
        });
    }));
    QCOMPARE(m_server->hungCalls(), kHung);
    const QStringList warnings = GpiLog::takeWarnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QLatin1String("stuck in the server")) &&
                 warnings.first().contains(first) &&
                 warnings.first().contains(QLatin1String(" in ") + call),
             qPrintable(warnings.first()));
    m_server->release();
}

void tst_Hostile::hostileResult_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("call");
    QTest::addColumn<Hostility>("hostility");
    // What the object reads afterwards; the GPI events it holds open, and
    // whether its waiter runs.
    QTest::addColumn<QVariant>("reads");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("waiters");

    const auto N = Hostility::NullsWithSuccess;
    const auto U = Hostility::Unterminated;
    const auto P = Hostility::PointerWithFailure;
    const auto H = Hostility::Huge;
    // Output bool: without a GPI object the default output reads 0.
    QTest::newRow("CreateGpi, S_OK and null")
        << Kind::BoolOutput << "CreateGpi" << N << QVariant(0) << 0 << 0;
    QTest::newRow("CreateGpi, pointer with failure")
        << Kind::BoolOutput << "CreateGpi" << P << QVariant(0) << 0 << 0;
    QTest::newRow("QueryInterface, S_OK and null")
        << Kind::BoolOutput << "QueryInterface" << N << QVariant(0) << 0 << 0;
    QTest::newRow("QueryInterface, pointer with failure")
        << Kind::BoolOutput << "QueryInterface" << P << QVariant(0) << 0 << 0;
    // Input bool: the GPI's own state; events only from names that came right.
    QTest::newRow("GetEventNames, S_OK and null")
        << Kind::StateInput << "GetEventNames" << N << QVariant(1) << 0 << 0;
    QTest::newRow("GetEventNames, unterminated")
        << Kind::StateInput << "GetEventNames" << U << QVariant(1) << 2 << 1;
    QTest::newRow("GetEventNames, pointer with failure")
        << Kind::StateInput << "GetEventNames" << P << QVariant(1) << 0 << 0;
    QTest::newRow("GetEventName, unterminated")
        << Kind::HandleInput << "GetEventName" << U << QVariant(0.25) << 1 << 1;
    QTest::newRow("GetEventName, pointer with failure")
        << Kind::WheelInput << "GetEventName" << P << QVariant(0) << 0 << 0;
    QTest::newRow("GetEventName, S_OK and null")
        << Kind::Sensor << "GetEventName" << N << QVariant(0.25) << 0 << 0;
    // The LED name: cut at its length, or none.
    QTest::newRow("GetProperLEDGPIName, unterminated")
        << Kind::StateInput << "GetProperLEDGPIName" << U << QVariant("Hostile.led") << 2 << 1;
    QTest::newRow("GetProperLEDGPIName, pointer with failure")
        << Kind::StateInput << "GetProperLEDGPIName" << P << QVariant("") << 2 << 1;
    QTest::newRow("GetProperLEDGPIName, S_OK and null")
        << Kind::StateInput << "GetProperLEDGPIName" << N << QVariant("") << 2 << 1;
    // The display is cut to the caps.
    QTest::newRow("GetSize, huge") << Kind::TextOutput << "GetSize" << H
                                   << QVariant(QStringLiteral("%1x%2")
                                                   .arg(CGPIOutputText::kMaxLines)
                                                   .arg(CGPIOutputText::kMaxChars))
                                   << 0 << 0;
    // The list: names cut at their length; an endless listing stops at the cap.
    QTest::newRow("NextGpi, unterminated")
        << Kind::List << "NextGpi" << U
        << QVariant(QStringList{"Hostile.0", "Hostile.1", "Hostile.2"}) << 0 << 0;
    QTest::newRow("NextGpi, S_OK and null")
        << Kind::List << "NextGpi" << N << QVariant(QStringList{}) << 0 << 0;
    QTest::newRow("NextGpi, huge")
        << Kind::List << "NextGpi" << H << QVariant(int(CGPIList::kMaxCharacters / 1000)) << 0 << 0;
}

// No crash, no read beyond a string's length, and what the object then reads.
void tst_Hostile::hostileResult()
{
    QFETCH(Kind, kind);
    QFETCH(QString, call);
    QFETCH(Hostility, hostility);
    QFETCH(QVariant, reads);
    QFETCH(int, events);
    QFETCH(int, waiters);
    // A waiter's stop event is unnamed, and counted where the counters can.
    const long handles = events + (LeakCounters::countsUnnamedEvents() ? waiters : 0);

    m_server->set(call, hostility);
    auto object = make(kind);
    QSignalSpy completed(object.get(),
                         kind == Kind::List ? SIGNAL(typeChange()) : SIGNAL(initComplete()));
    start(*object, kind, QStringLiteral("A"));
    QVERIFY(completed.wait(60000));
    QCOMPARE(LeakCounters::openHandles() - m_serverHandles, handles);

    QVariant actual;
    switch (kind) {
    case Kind::BoolOutput:
    case Kind::StateInput:
    case Kind::WheelInput:
        actual = object->property("state");
        if (call == QLatin1String("GetProperLEDGPIName"))
            actual = static_cast<CGPIInputBool *>(object.get())->properLEDGPIName();
        break;
    case Kind::HandleInput:
    case Kind::Sensor:
        actual = object->property("value").toDouble();
        break;
    case Kind::TextOutput: {
        auto *text = static_cast<CGPIOutputText *>(object.get());
        actual = QStringLiteral("%1x%2").arg(text->countLines()).arg(text->countChars());
        break;
    }
    default: {
        const QStringList names = object->property("list").toStringList();
        actual = hostility == Hostility::Huge ? QVariant(int(names.size())) : QVariant(names);
        break;
    }
    }
    QCOMPARE(actual.toString(), reads.toString());
    if (actual.userType() == QMetaType::QStringList)
        QCOMPARE(actual.toStringList(), reads.toStringList());
    object.reset();
}

void tst_Hostile::eventThatCannotBeOpenedIsReported()
{
    m_server->set(QStringLiteral("GetEventNames"), Hostility::MissingEvent);
    CGPIInputBool input;
    QVERIFY(commitName(input, QStringLiteral("Key")));
    QCOMPARE(LeakCounters::openHandles(), m_serverHandles);
    const QStringList warnings = GpiLog::takeWarnings();
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).contains(QLatin1String("Hostile.first.missing")) &&
                 warnings.at(0).contains(QLatin1String("Key")),
             qPrintable(warnings.at(0)));
    // The input follows no events: QML learns it without the log.
    QCOMPARE(input.status(), CGPIBase::Error);
    QVERIFY2(input.errorString().contains(QLatin1String("Hostile.first.missing")) &&
                 input.errorString().contains(QLatin1String("\"Key\"")),
             qPrintable(input.errorString()));
}

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--hung-child") == 0) {
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        return runHungChild(QString::fromLatin1(argv[2]), Kind(QByteArray(argv[3]).toInt()));
    }
    if (argc > 2 && qstrcmp(argv[1], "--exit-child") == 0) {
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        return runExitChild(QString::fromLatin1(argv[2]));
    }
    QCoreApplication app(argc, argv);
    tst_Hostile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile.moc"
