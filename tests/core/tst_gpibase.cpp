// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "gpitestfixture.h"

#include <QThreadPool>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// What the creations of one test object did; outlives the object.
struct Record
{
    QMutex mutex;
    QStringList runs;
    QList<QThread *> threads;
    QAtomicInt returned{0};

    void add(const QString &name)
    {
        QMutexLocker lock(&mutex);
        runs.append(name);
        threads.append(QThread::currentThread());
    }
    QStringList runNames()
    {
        QMutexLocker lock(&mutex);
        return runs;
    }
};

// The smallest typed class: looks up an IVelOutputGPI, as the output types do.
class TestGpi : public CGPIBase
{
public:
    explicit TestGpi(Record *record, GpiType type = GPIT_OutputBool, bool lookup = true)
        : CGPIBase(nullptr, type), m_record(record), m_lookup(lookup)
    {}

    IVelOutputGPI *output() const { return m_output.get(); }

protected:
    Run creation(const QString &name) override
    {
        auto found = std::make_shared<ComPtr<IVelOutputGPI>>(m_output);
        auto work = [record = m_record, lookup = m_lookup, gpis = connection(), found, name] {
            record->add(name);
            if (lookup && !name.isEmpty())
                *found = gpis->lookup<IVelOutputGPI>(name, IID_IVelOutputGPI);
            record->returned.fetchAndAddOrdered(1);
        };
        return {work, [this, found] { m_output = *found; }};
    }

private:
    Record *m_record;
    const bool m_lookup;
    ComPtr<IVelOutputGPI> m_output;
};

// The object's signals in the order they reached the test's thread.
QStringList *observe(TestGpi *gpi, QStringList *events)
{
    QObject::connect(gpi, &CGPIBase::initComplete, gpi,
                     [=] { events->append(QLatin1String("initComplete:") + gpi->name()); });
    QObject::connect(gpi, &CGPIBase::nameChanged, gpi,
                     [=] { events->append(QLatin1String("nameChanged:") + gpi->name()); });
    return events;
}

QStringList completions(const QStringList &names)
{
    QStringList events;
    for (const QString &name : names)
        events << QLatin1String("initComplete:") + name << QLatin1String("nameChanged:") + name;
    return events;
}

QStringList names(const QList<FakeGpiCall> &calls)
{
    QStringList result;
    for (const auto &call : calls)
        result.append(call.args.value(0).toString());
    return result;
}

enum class Scenario
{
    Known,
    ValidFlagSeven,
    Unknown,
    KnownNotValid,
    OtherType,
    SetTypeMaskFails,
    FindGpiFailsWritingFlag,
    FindGpiFailsUntouched,
    FindGpiSucceedsUntouched,
    CreateGpiFails,
    CreateGpiFailsWithObject,
    QueryFails,
};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class tst_GpiBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void creationRunsOffThreadAndCommitsAtCompletion();
    void lookup_data();
    void lookup();
    void lookupReplacesHeldInterface();
    void latestParkedRequestRuns();
    void nameSetWhileRunning_data();
    void nameSetWhileRunning();
    void nameSetBeforeCompletionIsDelivered();
    void nameSetFromCompletionHandler();
    void creationWithoutLookupKeepsIsValid();
    void noServer_data();
    void noServer();
    void destructionDoesNotWaitForRunningCreation();
    void destructionCancelsQueuedCreation();
    void hostInOtherApartmentKeepsCom();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
    int m_poolThreads = 0;
    // Objects a faulty server handed out with a failure code: never ours.
    int m_leftByServer = 0;
};

void tst_GpiBase::initTestCase()
{
    GpiLog::capture();
    m_poolThreads = GpiPool::pool()->maxThreadCount();
}

void tst_GpiBase::init()
{
    m_leftByServer = 0;
    m_fixture.start();
    GpiLog::take();
}

void tst_GpiBase::cleanup()
{
    GpiPool::pool()->setMaxThreadCount(m_poolThreads);
    if (m_fixture.hasServer())
        server().releaseLookups();
    m_fixture.verifyNoLeaks(m_leftByServer);
}

void tst_GpiBase::initialState()
{
    Record record;
    TestGpi gpi(&record);
    QSignalSpy changed(&gpi, &CGPIBase::nameChanged);

    QCOMPARE(gpi.name(), QString(""));
    QVERIFY(!gpi.name().isNull());
    QCOMPARE(gpi.isValid(), 0);
    QCOMPARE(server().liveEnumerators(), 1);

    gpi.setName(QString(""));
    gpi.setName(QString());
    QCoreApplication::processEvents();
    QCOMPARE(record.runNames(), QStringList());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(server().methodSequence(), QStringList{"CreateInstance"});
}

void tst_GpiBase::creationRunsOffThreadAndCommitsAtCompletion()
{
    server().addGpi("W", GPIT_OutputBool);
    server().addGpi("X", GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    gpi.setName("W");
    QTRY_COMPARE(events, completions({"W"}));

    server().clearCalls();
    server().holdLookups();
    gpi.setName("X");
    QVERIFY(server().waitForHeldLookup());
    QCOMPARE(gpi.name(), QString("W"));
    QCoreApplication::processEvents();
    QCOMPARE(gpi.name(), QString("W"));
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"W", "X"}));
    QCOMPARE(gpi.name(), QString("X"));
    QCOMPARE(record.threads.size(), 2);
    for (QThread *thread : qAsConst(record.threads))
        QVERIFY(thread != QThread::currentThread());
    // The server is asked on the creation's thread, in this order.
    QCOMPARE(server().methodSequence(""), (QStringList{"SetTypeMask", "FindGpi", "CreateGpi"}));
    for (const auto &call : server().calls())
        QVERIFY(call.thread != QThread::currentThreadId());
    QCOMPARE(server().calls("SetTypeMask").first().args.value(0).toUInt(), 1u);
}

void tst_GpiBase::lookup_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("previousValid"); // isValid before this lookup
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<int>("valid");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("held");

    const QStringList all{"SetTypeMask", "FindGpi", "CreateGpi"};
    const QStringList noCreate{"SetTypeMask", "FindGpi"};
    QTest::newRow("known") << Scenario::Known << 0 << all << 1 << true << true;
    QTest::newRow("valid flag 7") << Scenario::ValidFlagSeven << 0 << all << 7 << true << true;
    QTest::newRow("unknown") << Scenario::Unknown << 1 << noCreate << 0 << false << false;
    QTest::newRow("known, flag 0")
        << Scenario::KnownNotValid << 1 << noCreate << 0 << false << false;
    QTest::newRow("other type") << Scenario::OtherType << 0 << noCreate << 1 << false << false;
    QTest::newRow("SetTypeMask fails")
        << Scenario::SetTypeMaskFails << 1 << QStringList{"SetTypeMask"} << 1 << false << false;
    QTest::newRow("FindGpi fails, flag written")
        << Scenario::FindGpiFailsWritingFlag << 0 << noCreate << 1 << false << false;
    QTest::newRow("FindGpi fails, untouched")
        << Scenario::FindGpiFailsUntouched << 1 << noCreate << 1 << false << false;
    // The type is left unwritten: nothing to compare it with.
    QTest::newRow("FindGpi succeeds, untouched")
        << Scenario::FindGpiSucceedsUntouched << 1 << noCreate << 1 << false << false;
    QTest::newRow("CreateGpi fails") << Scenario::CreateGpiFails << 0 << all << 1 << false << false;
    // A pointer that comes with a failure code is not the caller's: the
    // object stays the server's (a leak of its own, counted in cleanup()).
    QTest::newRow("CreateGpi fails, object written")
        << Scenario::CreateGpiFailsWithObject << 0 << all << 1 << false << false;
    QTest::newRow("query fails") << Scenario::QueryFails << 0 << all << 1 << true << false;
}

void tst_GpiBase::lookup()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, previousValid);
    QFETCH(QStringList, sequence);
    QFETCH(int, valid);
    QFETCH(bool, succeeded);
    QFETCH(bool, held);

    FakeGpiServer &server = this->server();
    server.addGpi("Known", GPIT_OutputBool);
    server.addGpi("X", scenario == Scenario::OtherType ? GPIT_InputBool : GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    if (previousValid) {
        gpi.setName("Known");
        QTRY_COMPARE(gpi.name(), QString("Known"));
        QCOMPARE(gpi.isValid(), 1);
    }
    GpiLog::take();
    server.clearCalls();
    const auto untouched = FakeGpiServer::OutParams::Untouched;
    const auto written = FakeGpiServer::OutParams::Written;
    switch (scenario) {
    case Scenario::Known:
    case Scenario::OtherType:
        break;
    case Scenario::ValidFlagSeven:
        server.setValidFlag("X", 7);
        break;
    case Scenario::Unknown:
        server.removeGpi("X");
        break;
    case Scenario::KnownNotValid:
        server.setKnown("X", false);
        break;
    case Scenario::SetTypeMaskFails:
        server.setFault("SetTypeMask", E_FAIL);
        break;
    case Scenario::FindGpiFailsWritingFlag:
        server.setFault("FindGpi", E_FAIL, written, 1, "X");
        break;
    case Scenario::FindGpiFailsUntouched:
        server.setFault("FindGpi", E_FAIL, untouched, 1, "X");
        break;
    case Scenario::FindGpiSucceedsUntouched:
        server.setFault("FindGpi", S_OK, untouched, 1, "X");
        break;
    case Scenario::CreateGpiFails:
        server.setFault("CreateGpi", E_OUTOFMEMORY, untouched, 1, "X");
        break;
    case Scenario::CreateGpiFailsWithObject:
        server.setFault("CreateGpi", E_FAIL, written, 1, "X");
        m_leftByServer = 1;
        break;
    case Scenario::QueryFails:
        server.setFault("QueryInterface", E_NOINTERFACE, written, -1, "X");
        break;
    }
    QSignalSpy validChanged(&gpi, &CGPIBase::validChanged);

    gpi.setName("X");
    QTRY_COMPARE(gpi.name(), QString("X"));
    QCOMPARE(events.mid(events.size() - 2), completions({"X"}));

    QCOMPARE(server.methodSequence(""), sequence);
    QCOMPARE(gpi.isValid(), valid);
    QCOMPARE(validChanged.count(), 1);
    QCOMPARE(GpiLog::take(), QStringList{(succeeded ? QLatin1String("Creation succeeded  \"X\"")
                                                    : QLatin1String("Creation failed  \"X\""))});
    QCOMPARE(gpi.output() != nullptr, held);
    QCOMPARE(server.liveGpiObjects(), held ? 1 : m_leftByServer);
}

void tst_GpiBase::lookupReplacesHeldInterface()
{
    server().addGpi("X", GPIT_OutputBool);
    Record record;
    TestGpi gpi(&record);
    gpi.setName("X");
    QTRY_COMPARE(gpi.name(), QString("X"));
    QVERIFY(gpi.output());
    QCOMPARE(server().liveGpiObjects(), 1);

    gpi.setName("Unknown");
    QTRY_COMPARE(gpi.name(), QString("Unknown"));
    QVERIFY(!gpi.output());
    QCOMPARE(server().liveGpiObjects(), 0);
}

void tst_GpiBase::latestParkedRequestRuns()
{
    for (const char *name : {"X", "Y", "Z"})
        server().addGpi(name, GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);

    server().holdLookups();
    gpi.setName("X");
    QVERIFY(server().waitForHeldLookup());
    gpi.setName("Y");
    gpi.setName("Z");
    QCOMPARE(gpi.name(), QString(""));
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"X", "Z"}));
    QCOMPARE(record.runNames(), (QStringList{"X", "Z"}));
    QCOMPARE(names(server().calls("FindGpi")), (QStringList{"X", "Z"}));
}

void tst_GpiBase::nameSetWhileRunning_data()
{
    QTest::addColumn<QString>("again");
    QTest::addColumn<QStringList>("runs");

    // W is committed while X runs: equal to it, so ignored.
    QTest::newRow("committed name") << "W" << QStringList{"W", "X"};
    // X is not committed yet: parked, and it runs a second time.
    QTest::newRow("running name") << "X" << QStringList{"W", "X", "X"};
}

void tst_GpiBase::nameSetWhileRunning()
{
    QFETCH(QString, again);
    QFETCH(QStringList, runs);
    server().addGpi("W", GPIT_OutputBool);
    server().addGpi("X", GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    gpi.setName("W");
    QTRY_COMPARE(gpi.name(), QString("W"));

    server().holdLookups();
    gpi.setName("X");
    QVERIFY(server().waitForHeldLookup());
    gpi.setName(again);
    server().releaseLookups();

    QTRY_COMPARE(events, completions(runs));
    QCOMPARE(record.runNames(), runs);
    QCOMPARE(gpi.name(), QString("X"));
}

// The creation has returned, its completion is still queued: a name set now
// waits for that completion instead of overtaking it.
void tst_GpiBase::nameSetBeforeCompletionIsDelivered()
{
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);

    gpi.setName("X");
    GpiPool::pool()->waitForDone();
    QCOMPARE(record.runNames(), QStringList{"X"});
    gpi.setName("Y");

    QTRY_COMPARE(events, completions({"X", "Y"}));
    QCOMPARE(record.runNames(), (QStringList{"X", "Y"}));
}

// A handler of the completion sets a name: it becomes the latest request and
// runs alone, after the completion; the earlier parked name is dropped.
void tst_GpiBase::nameSetFromCompletionHandler()
{
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    bool first = true;
    connect(&gpi, &CGPIBase::initComplete, &gpi, [&] {
        if (std::exchange(first, false))
            gpi.setName("Z");
    });

    server().holdLookups();
    gpi.setName("X");
    QVERIFY(server().waitForHeldLookup());
    gpi.setName("Y");
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"X", "Z"}));
    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(record.runNames(), (QStringList{"X", "Z"}));
    QCOMPARE(gpi.name(), QString("Z"));
}

void tst_GpiBase::creationWithoutLookupKeepsIsValid()
{
    server().addGpi("X", GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    gpi.setName("X");
    QTRY_COMPARE(gpi.isValid(), 1);
    QTRY_COMPARE(gpi.name(), QString("X"));

    QSignalSpy validChanged(&gpi, &CGPIBase::validChanged);
    gpi.setName("");
    QTRY_COMPARE(events, completions({"X", ""}));
    QCOMPARE(gpi.isValid(), 1);
    QCOMPARE(validChanged.count(), 0);
    QCOMPARE(server().callCount("FindGpi"), 1);
}

void tst_GpiBase::noServer_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("absent") << false;
    QTest::newRow("refuses") << true;
}

void tst_GpiBase::noServer()
{
    QFETCH(bool, registered);
    if (registered)
        server().setEnumeratorCreationResult(E_OUTOFMEMORY);
    else
        m_fixture.stopServer();

    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    QSignalSpy validChanged(&gpi, &CGPIBase::validChanged);

    gpi.setName("X");
    QTRY_COMPARE(events, completions({"X"}));
    gpi.setName("Y");
    QTRY_COMPARE(events, completions({"X", "Y"}));

    QCOMPARE(gpi.isValid(), 0);
    QCOMPARE(validChanged.count(), 2);
    QCOMPARE(GpiLog::take(), (QStringList{"Creation failed  \"X\"", "Creation failed  \"Y\""}));
    if (registered)
        QCOMPARE(server().methodSequence(), QStringList{"CreateInstance"});
}

// The destructor returns while the lookup is held; the work releases what it
// found once the server lets it go, and nothing reaches the destroyed object.
void tst_GpiBase::destructionDoesNotWaitForRunningCreation()
{
    server().addGpi("X", GPIT_OutputBool);
    Record record;
    int delivered = 0;
    auto gpi = std::make_unique<TestGpi>(&record);
    connect(gpi.get(), &CGPIBase::initComplete, this, [&] { ++delivered; });

    server().holdLookups();
    gpi->setName("X");
    QVERIFY(server().waitForHeldLookup());
    gpi->setName("Y");
    gpi.reset();
    QCOMPARE(int(record.returned.loadAcquire()), 0);
    QCOMPARE(server().liveEnumerators(), 1);
    server().releaseLookups();

    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(int(record.returned.loadAcquire()), 1);
    QCOMPARE(delivered, 0);
    QCOMPARE(record.runNames(), QStringList{"X"});
    QCOMPARE(names(server().calls("FindGpi")), QStringList{"X"});
    QCOMPARE(server().liveObjects(), 0);
}

// With the pool busy, a creation still queued is not run on the destroying
// thread: it never runs at all.
void tst_GpiBase::destructionCancelsQueuedCreation()
{
    GpiPool::pool()->setMaxThreadCount(1);
    server().addGpi("A", GPIT_OutputBool);
    Record busyRecord;
    Record queuedRecord;
    TestGpi busy(&busyRecord);
    server().holdLookups();
    busy.setName("A");
    QVERIFY(server().waitForHeldLookup());

    auto queued = std::make_unique<TestGpi>(&queuedRecord, GPIT_OutputBool, false);
    queued->setName("B");
    queued.reset();
    QCOMPARE(queuedRecord.runNames(), QStringList());

    server().releaseLookups();
    QTRY_COMPARE(busy.name(), QString("A"));
    QCOMPARE(queuedRecord.runNames(), QStringList());
}

// A thread in the multithreaded apartment: the object's CoInitialize fails
// there and must not be balanced, or the host loses its own initialisation
// (a further CoInitializeEx would then begin it anew, S_OK, not S_FALSE).
void tst_GpiBase::hostInOtherApartmentKeepsCom()
{
    HRESULT again = E_FAIL;
    std::thread host([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return;
        {
            Record record;
            TestGpi gpi(&record);
        }
        again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(again))
            CoUninitialize();
        CoUninitialize();
    });
    host.join();
    QCOMPARE(again, S_FALSE);
}

QTEST_GUILESS_MAIN(tst_GpiBase)
#include "tst_gpibase.moc"
