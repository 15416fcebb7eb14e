// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "childprocess.h"
#include "core/gpibase.h"
#include "core/gpipool.h"
#include "gpitestfixture.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// What the creations of one test object did; outlives the object.
struct Record
{
    // Guards runs and threads: creations append from pool threads while the test reads on its own.
    QMutex mutex;
    QStringList runs;
    QList<QThread *> threads;
    // Counts work that has finished, while runs counts work that has started. During a held lookup
    // the two differ, which is how a test sees that a creation is still under way.
    QAtomicInt returned{0};

    // Name and thread are appended under one lock, so equal indexes in the two lists belong to the
    // same creation.
    void add(const QString &name)
    {
        QMutexLocker lock(&mutex);
        runs.append(name);
        threads.append(QThread::currentThread());
    }
    // Returns a copy, so the caller can compare it without holding the lock.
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
    // The record must outlive the object and also its running work, which may end after the object
    // is gone. With lookup false a creation only records that it ran and never asks the server.
    explicit TestGpi(Record *record, GpiType type = GPIT_OutputBool, bool lookup = true)
        : CGPIBase(nullptr, type), m_record(record), m_lookup(lookup)
    {}

    // Changes only when a creation's second function runs, so during a running lookup it still
    // gives the previous interface.
    IVelOutputGPI *output() const { return m_output.get(); }

protected:
    // Returns two functions: the work, which runs on a pool thread, and the commit, which puts the
    // result into the object at completion. They share only found, so the work never touches the
    // object's members.
    Run creation(const QString &name) override
    {
        // Starts as a copy of the held interface. A creation that makes no lookup, as for an empty
        // name, thus commits what was there before instead of clearing it.
        auto found = std::make_shared<GpiRef<IVelOutputGPI>>(m_output);
        // Captures copies and no this, because the object may be destroyed while the work runs.
        // The copied connection keeps what the lookup needs alive until the work is done.
        auto work = [record = m_record, lookup = m_lookup, gpis = connection(), found, name] {
            record->add(name);
            if (lookup && !name.isEmpty())
                *found = gpis->lookup<IVelOutputGPI>(name, IID_IVelOutputGPI);
            // Comes last, after any lookup, so a held creation is not counted as returned.
            record->returned.fetchAndAddOrdered(1);
        };
        // This function does capture this, so it may run only while the object exists;
        // destructionDoesNotWaitForRunningCreation() covers the other case.
        return {work, [this, found] { m_output = *found; }};
    }

private:
    Record *m_record;
    const bool m_lookup;
    GpiRef<IVelOutputGPI> m_output;
};

// The object's signals in the order they reached the test's thread.
QStringList *observe(TestGpi *gpi, QStringList *events)
{
    // The name is read when the signal arrives, so the entry also proves that the new name was
    // already in place at initComplete. The events list must outlive the object, hence it is
    // declared first in the tests.
    QObject::connect(gpi, &CGPIBase::initComplete, gpi,
                     [=] { events->append(QLatin1String("initComplete:") + gpi->name()); });
    QObject::connect(gpi, &CGPIBase::nameChanged, gpi,
                     [=] { events->append(QLatin1String("nameChanged:") + gpi->name()); });
    return events;
}

// The events expected for creations that completed in this order: {"W", "X"} gives initComplete:W,
// nameChanged:W, initComplete:X, nameChanged:X.
QStringList completions(const QStringList &names)
{
    QStringList events;
    for (const QString &name : names)
        events << QLatin1String("initComplete:") + name << QLatin1String("nameChanged:") + name;
    return events;
}

// Takes the first argument of each call, which for FindGpi is the name asked for. value(0) yields
// an empty string for a call without arguments instead of asserting.
QStringList names(const QList<FakeGpiCall> &calls)
{
    QStringList result;
    for (const auto &call : calls)
        result.append(call.args.value(0).toString());
    return result;
}

// What the server does when lookup() asks for X. A new entry needs a row in lookup_data() and a
// case in the switch of lookup().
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

// Needed to carry the enum through a test data column. It specialises a Qt template and so must
// stand outside the unnamed namespace, before the first use.
Q_DECLARE_METATYPE(Scenario)

class tst_GpiBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void metaObject();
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
    void serverThatComesLate();
    void destructionDoesNotWaitForRunningCreation();
    void destructionCancelsQueuedCreation();
    void poolThreadsRefused();
    void noPoolThreadAtAll();
    void hostInOtherApartmentKeepsCom();

private:
    // Usable only while the fixture has a server; a test that stops it must start it again before
    // calling this.
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
    // The pool's limit before any test changed it, put back by cleanup().
    int m_poolThreads = 0;
    // Objects a faulty server handed out with a failure code: never ours.
    int m_leftByServer = 0;
};

void tst_GpiBase::initTestCase()
{
    // Starts capturing before any test runs, since several tests compare the exact log lines.
    GpiLog::capture();
    m_poolThreads = GpiPool::pool()->maxThreadCount();
}

void tst_GpiBase::init()
{
    m_leftByServer = 0;
    m_fixture.start();
    // Drops whatever starting the server logged, so that a test sees its own messages only.
    GpiLog::take();
}

void tst_GpiBase::cleanup()
{
    // Runs after a failed test too, when the test's own last lines may have been skipped, so it
    // undoes both a changed limit and a held server.
    GpiPool::pool()->setMaxThreadCount(m_poolThreads);
    // A lookup left held would block its pool thread and keep its objects alive, so it is let go
    // before the leaks are counted. Without a server there is nothing to release.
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
    // Checked apart from the line above, because a null and an empty QString compare equal.
    QVERIFY(!gpi.name().isNull());
    QCOMPARE(gpi.isValid(), 0);

    // Both writes equal the current empty name, so neither may start a creation or emit a signal.
    gpi.setName(QString(""));
    gpi.setName(QString());
    QCoreApplication::processEvents();
    QCOMPARE(record.runNames(), QStringList());
    QCOMPARE(changed.count(), 0);
    // The enumerator waits for the first lookup, on the pool.
    QCOMPARE(server().liveEnumerators(), 0);
    // Not even the enumerator was requested: constructing an object costs no call to the server.
    QCOMPARE(server().methodSequence(), QStringList());
}

// What QML sees of every type's base: the members it always had, in their
// order, then the status ones appended.
void tst_GpiBase::metaObject()
{
    const QMetaObject &meta = CGPIBase::staticMetaObject;
    QStringList properties;
    // Starting at the offset leaves out what QObject itself declares, such as objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties << QString::fromLatin1(meta.property(i).name()) + QLatin1Char(' ') +
                          QString::fromLatin1(meta.property(i).notifySignal().name());
    QCOMPARE(properties, (QStringList{"name nameChanged", "isValid validChanged",
                                      "status statusChanged", "errorString statusChanged"}));
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    // Order counts here as well as presence; signals come before the other invokable methods in a
    // meta-object.
    QCOMPARE(methods, (QStringList{"initComplete()", "nameChanged()", "validChanged()",
                                   "statusChanged()", "retry()"}));
    QVERIFY(!meta.property(meta.indexOfProperty("status")).isWritable());
    const QMetaEnum status = meta.enumerator(meta.indexOfEnumerator("Status"));
    QStringList keys;
    for (int i = 0; i < status.keyCount(); ++i)
        keys << QString::fromLatin1(status.key(i)) + QLatin1Char('=') +
                    QString::number(status.value(i));
    // QML code may hold the numbers as well as the names, so both are pinned.
    QCOMPARE(keys, (QStringList{"Null=0", "Loading=1", "Ready=2", "NotFound=3", "NoServer=4",
                                "Error=5"}));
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
    // Completing W first gets the enumerator created, so after clearCalls() the sequence for X
    // holds the lookup alone.
    QTRY_COMPARE(events, completions({"W"}));

    server().clearCalls();
    server().holdLookups();
    gpi.setName("X");
    // From here the creation is known to be inside the server, so the checks that follow meet a
    // running lookup and not one yet to start.
    QVERIFY(server().waitForHeldLookup());
    QCOMPARE(gpi.name(), QString("W"));
    // Processing events must not commit anything early: the name stays W until the lookup has
    // returned.
    QCoreApplication::processEvents();
    QCOMPARE(gpi.name(), QString("W"));
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"W", "X"}));
    QCOMPARE(gpi.name(), QString("X"));
    // One entry for each creation. The list is read without the lock because both creations have
    // completed.
    QCOMPARE(record.threads.size(), 2);
    for (QThread *thread : qAsConst(record.threads))
        QVERIFY(thread != QThread::currentThread());
    // The server is asked on the creation's thread, in this order.
    QCOMPARE(server().methodSequence(""), (QStringList{"SetTypeMask", "FindGpi", "CreateGpi"}));
    for (const auto &call : server().calls())
        QVERIFY(call.thread != QThread::currentThreadId());
    // The mask for type 0, GPIT_OutputBool, is 1u << 0 = 1.
    QCOMPARE(server().calls("SetTypeMask").first().args.value(0).toUInt(), 1u);
}

void tst_GpiBase::lookup_data()
{
    QTest::addColumn<Scenario>("scenario");
    // Mostly chosen so that the effect shows: 1 where the flag must drop to 0 or be left alone, 0
    // where a lookup must raise it.
    QTest::addColumn<int>("previousValid"); // isValid before this lookup
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<int>("valid");
    // The outcome the log reports, which is not the same as holding an interface: see the "query
    // fails" row.
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("held");
    // A failure code of FindGpi is how some servers say they do not know a name.
    QTest::addColumn<CGPIBase::Status>("status");

    const auto ready = CGPIBase::Ready;
    const auto notFound = CGPIBase::NotFound;
    const auto error = CGPIBase::Error;
    const QStringList all{"SetTypeMask", "FindGpi", "CreateGpi"};
    const QStringList noCreate{"SetTypeMask", "FindGpi"};
    QTest::newRow("known") << Scenario::Known << 0 << all << 1 << true << true << ready;
    QTest::newRow("valid flag 7") << Scenario::ValidFlagSeven << 0 << all << 7 << true << true
                                  << ready;
    // The server answers with flag 0, which replaces the 1 left by the earlier lookup.
    QTest::newRow("unknown") << Scenario::Unknown << 1 << noCreate << 0 << false << false
                             << notFound;
    QTest::newRow("known, flag 0")
        << Scenario::KnownNotValid << 1 << noCreate << 0 << false << false << notFound;
    // The flag is taken over as 1 although the lookup ends in NotFound: the name exists, but its
    // type is not the object's, so CreateGpi is not called.
    QTest::newRow("other type") << Scenario::OtherType << 0 << noCreate << 1 << false << false
                                << notFound;
    // The lookup ends before any flag is read, so the 1 from before remains.
    QTest::newRow("SetTypeMask fails")
        << Scenario::SetTypeMaskFails << 1 << QStringList{"SetTypeMask"} << 1 << false << false
        << error;
    // The flag counts even beside a failure code: it goes from 0 to the written 1. In the next row
    // nothing is written and the earlier 1 stays.
    QTest::newRow("FindGpi fails, flag written")
        << Scenario::FindGpiFailsWritingFlag << 0 << noCreate << 1 << false << false << notFound;
    QTest::newRow("FindGpi fails, untouched")
        << Scenario::FindGpiFailsUntouched << 1 << noCreate << 1 << false << false << notFound;
    // The type is left unwritten: nothing to compare it with.
    QTest::newRow("FindGpi succeeds, untouched")
        << Scenario::FindGpiSucceedsUntouched << 1 << noCreate << 1 << false << false << notFound;
    QTest::newRow("CreateGpi fails")
        << Scenario::CreateGpiFails << 0 << all << 1 << false << false << error;
    // A pointer that comes with a failure code is not the caller's: the
    // object stays the server's (a leak of its own, counted in cleanup()).
    QTest::newRow("CreateGpi fails, object written")
        << Scenario::CreateGpiFailsWithObject << 0 << all << 1 << false << false << error;
    // CreateGpi succeeded, so the log says so, yet the object lacks the wanted interface. Nothing
    // is held and the status is Error.
    QTest::newRow("query fails") << Scenario::QueryFails << 0 << all << 1 << true << false << error;
}

void tst_GpiBase::lookup()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, previousValid);
    QFETCH(QStringList, sequence);
    QFETCH(int, valid);
    QFETCH(bool, succeeded);
    QFETCH(bool, held);
    QFETCH(CGPIBase::Status, status);

    // The local name hides the method, hence this-> in its own initialiser.
    FakeGpiServer &server = this->server();
    server.addGpi("Known", GPIT_OutputBool);
    // For OtherType the GPI is an input, while TestGpi looks for GPIT_OutputBool.
    server.addGpi("X", scenario == Scenario::OtherType ? GPIT_InputBool : GPIT_OutputBool);
    Record record;
    QStringList events;
    TestGpi gpi(&record);
    observe(&gpi, &events);
    // A completed lookup of another GPI leaves isValid at 1 and an interface held, which the
    // lookup of X must then replace.
    if (previousValid) {
        gpi.setName("Known");
        QTRY_COMPARE(gpi.name(), QString("Known"));
        QCOMPARE(gpi.isValid(), 1);
    }
    // Forgets the log and calls of the preparation, so the comparisons below cover the lookup of X
    // alone.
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
        // The fake server's extra object is never released by the plug-in, so the leak check in
        // cleanup() has to expect it.
        m_leftByServer = 1;
        break;
    case Scenario::QueryFails:
        server.setFault("QueryInterface", E_NOINTERFACE, written, -1, "X");
        break;
    }
    QSignalSpy validChanged(&gpi, &CGPIBase::validChanged);

    gpi.setName("X");
    QTRY_COMPARE(gpi.name(), QString("X"));
    // Only the last two events belong to X; with a previous lookup two for Known come before them.
    QCOMPARE(events.mid(events.size() - 2), completions({"X"}));

    // The enumerator is created by an object's first lookup and kept, so CreateInstance appears
    // only if Known was not looked up before.
    if (!previousValid)
        sequence.prepend("CreateInstance");
    QCOMPARE(server.methodSequence(""), sequence);
    QCOMPARE(gpi.isValid(), valid);
    // Emitted once by every lookup, even when the value stays the same, as in the SetTypeMask row
    // that goes from 1 to 1.
    QCOMPARE(validChanged.count(), 1);
    QCOMPARE(GpiLog::take(), QStringList{(succeeded ? QLatin1String("Creation succeeded  \"X\"")
                                                    : QLatin1String("Creation failed  \"X\""))});
    QCOMPARE(gpi.output() != nullptr, held);
    // The GPI left behind is released on the pool.
    GpiPool::pool()->waitForDone();
    // An interface that was not held must also have been released: after a failed query the
    // created object is gone again.
    QCOMPARE(server.liveGpiObjects(), held ? 1 : m_leftByServer);
    QCOMPARE(gpi.status(), status);
    QCOMPARE(gpi.errorString().isEmpty(), status == CGPIBase::Ready);
    if (status != CGPIBase::Ready)
        QVERIFY2(gpi.errorString().contains(QLatin1String("\"X\"")), qPrintable(gpi.errorString()));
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

    // A name the server does not know still becomes the object's name, and the interface held for
    // X is given up.
    gpi.setName("Unknown");
    QTRY_COMPARE(gpi.name(), QString("Unknown"));
    QVERIFY(!gpi.output());
    // The release happens on the pool after the commit, so the count is stable only once the pool
    // is idle.
    GpiPool::pool()->waitForDone();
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
    // There is room for one waiting request: Z replaces Y, which is never run and never reaches
    // the server.
    gpi.setName("Y");
    gpi.setName("Z");
    // Neither the running nor a waiting name shows before a completion.
    QCOMPARE(gpi.name(), QString(""));
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"X", "Z"}));
    QCOMPARE(record.runNames(), (QStringList{"X", "Z"}));
    QCOMPARE(names(server().calls("FindGpi")), (QStringList{"X", "Z"}));
}

void tst_GpiBase::nameSetWhileRunning_data()
{
    QTest::addColumn<QStringList>("writes"); // while the lookup for X is held
    // The whole history, beginning with the W committed before the lookups are held.
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("ends");

    // The last write wins, also when it is the committed name W.
    QTest::newRow("back to committed") << QStringList{"W"} << QStringList{"W", "X", "W"} << "W";
    // Y is overwritten while it waits, so only W runs after X. It runs again although it was
    // committed before, because X is committed in between.
    QTest::newRow("elsewhere and back")
        << QStringList{"Y", "W"} << QStringList{"W", "X", "W"} << "W";
    QTest::newRow("empty, then committed")
        << QStringList{"", "W"} << QStringList{"W", "X", "W"} << "W";
    // The empty name counts as a request like others: its creation runs and completes, only
    // without a lookup.
    QTest::newRow("committed, then empty")
        << QStringList{"W", ""} << QStringList{"W", "X", ""} << "";
    // X is not committed yet: it runs a second time.
    QTest::newRow("running name") << QStringList{"X"} << QStringList{"W", "X", "X"} << "X";
}

void tst_GpiBase::nameSetWhileRunning()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, runs);
    QFETCH(QString, ends);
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
    // All writes happen while X is inside the server, so none of them can start at once.
    for (const QString &name : writes)
        gpi.setName(name);
    server().releaseLookups();

    QTRY_COMPARE(events, completions(runs));
    QCOMPARE(record.runNames(), runs);
    QCOMPARE(gpi.name(), ends);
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
    // Waits for the pool without processing events, which leaves the completion of X queued for
    // this thread.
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
    // Connected after observe(), so the event of a completion is recorded before this handler sets
    // Z.
    connect(&gpi, &CGPIBase::initComplete, &gpi, [&] {
        // Only the first completion, that of X, makes the request.
        if (std::exchange(first, false))
            gpi.setName("Z");
    });

    server().holdLookups();
    gpi.setName("X");
    QVERIFY(server().waitForHeldLookup());
    // Y is already waiting when the handler runs, so Z has to take its place.
    gpi.setName("Y");
    server().releaseLookups();

    QTRY_COMPARE(events, completions({"X", "Z"}));
    // Gives a wrongly kept Y the chance to run and deliver its completion before the lists are
    // checked once more.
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
    // An empty name runs a creation that asks the server nothing, so there is no new answer to
    // replace the flag with and validChanged stays silent.
    gpi.setName("");
    QTRY_COMPARE(events, completions({"X", ""}));
    QCOMPARE(gpi.isValid(), 1);
    QCOMPARE(validChanged.count(), 0);
    QCOMPARE(server().callCount("FindGpi"), 1);
}

void tst_GpiBase::noServer_data()
{
    QTest::addColumn<bool>("registered");
    // The two ways to have no enumerator: nothing is there to create it, or the server is present
    // and fails the creation.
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

    // Without a server Wine takes seconds to say so.
    gpi.setName("X");
    QTRY_COMPARE_WITH_TIMEOUT(events, completions({"X"}), 60000);
    gpi.setName("Y");
    QTRY_COMPARE_WITH_TIMEOUT(events, completions({"X", "Y"}), 60000);

    QCOMPARE(gpi.isValid(), 0);
    // Each failed lookup announces itself although isValid is 0 throughout.
    QCOMPARE(validChanged.count(), 2);
    QCOMPARE(GpiLog::take(), (QStringList{"Creation failed  \"X\"", "Creation failed  \"Y\""}));
    // Asked again at each lookup while it refuses, each time on the pool.
    if (registered) {
        // One attempt per name: a failed creation is not remembered, so a server that recovers is
        // found by the next lookup.
        QCOMPARE(server().methodSequence(), (QStringList{"CreateInstance", "CreateInstance"}));
        for (const auto &call : server().calls())
            QVERIFY(call.thread != QThread::currentThreadId());
    }
}

// An object made before the server is there finds it at its next lookup.
void tst_GpiBase::serverThatComesLate()
{
    m_fixture.stopServer();
    Record record;
    TestGpi gpi(&record);
    QVERIFY(commitName(gpi, "X"));
    QCOMPARE(gpi.isValid(), 0);

    // The same object goes on; only its next lookup reaches the server started here.
    m_fixture.start();
    server().addGpi("Y", GPIT_OutputBool);
    QVERIFY(commitName(gpi, "Y"));
    QCOMPARE(gpi.isValid(), 1);
    QVERIFY(gpi.output());
    // Begins with CreateInstance, since the first lookup had left no enumerator to reuse.
    QCOMPARE(server().methodSequence(""),
             (QStringList{"CreateInstance", "SetTypeMask", "FindGpi", "CreateGpi"}));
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
    // A second request is left waiting, which must disappear with the object.
    gpi->setName("Y");
    gpi.reset();
    // Still 0, so the destructor came back while the work was inside the server.
    QCOMPARE(int(record.returned.loadAcquire()), 0);
    // The running work shares the connection and so keeps the enumerator alive past the object.
    QCOMPARE(server().liveEnumerators(), 1);
    server().releaseLookups();

    // First the work ends, then anything it may have posted gets its chance to arrive; only after
    // both does a count of 0 deliveries mean something.
    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(int(record.returned.loadAcquire()), 1);
    QCOMPARE(delivered, 0);
    QCOMPARE(record.runNames(), QStringList{"X"});
    QCOMPARE(names(server().calls("FindGpi")), QStringList{"X"});
    // With the last work gone, the GPI it found and the enumerator are both released.
    QCOMPARE(server().liveObjects(), 0);
}

// With the pool busy, a creation still queued is not run on the destroying
// thread: it never runs at all.
void tst_GpiBase::destructionCancelsQueuedCreation()
{
    // With one thread, held inside the lookup of A, the next creation can only queue. cleanup()
    // restores the limit.
    GpiPool::pool()->setMaxThreadCount(1);
    server().addGpi("A", GPIT_OutputBool);
    Record busyRecord;
    Record queuedRecord;
    TestGpi busy(&busyRecord);
    server().holdLookups();
    busy.setName("A");
    QVERIFY(server().waitForHeldLookup());

    // Made without a lookup, so that a creation wrongly run on this thread would be recorded
    // instead of blocking on the held server.
    auto queued = std::make_unique<TestGpi>(&queuedRecord, GPIT_OutputBool, false);
    queued->setName("B");
    queued.reset();
    QCOMPARE(queuedRecord.runNames(), QStringList());

    server().releaseLookups();
    QTRY_COMPARE(busy.name(), QString("A"));
    // Checked again after the pool's thread became free, when a creation left in the queue could
    // have run.
    QCOMPARE(queuedRecord.runNames(), QStringList());
}

// A thread in the multithreaded apartment: the object's CoInitialize fails
// there and must not be balanced, or the host loses its own initialisation
// (a further CoInitializeEx would then begin it anew, S_OK, not S_FALSE).
void tst_GpiBase::hostInOtherApartmentKeepsCom()
{
    // Starts as a failure, so the test also fails if the thread cannot enter the apartment at all.
    HRESULT again = E_FAIL;
    // Apartments belong to threads, so a fresh thread is used and the test's own stays as it is.
    std::thread host([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return;
        {
            Record record;
            TestGpi gpi(&record);
        }
        // Asked after the object is destroyed: S_FALSE says that COM was still initialised on this
        // thread.
        again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize; the one
        // after it balances the first call.
        if (SUCCEEDED(again))
            CoUninitialize();
        CoUninitialize();
    });
    host.join();
    // Compared here, after the join, because Qt Test's checks belong on the test's thread.
    QCOMPARE(again, S_FALSE);
}

// The system refuses every new thread while the pool's threads are busy: the
// lookups wait for those threads instead of being lost, renames included.
void tst_GpiBase::poolThreadsRefused()
{
    for (int i = 0; i < 30; ++i)
        server().addGpi(QStringLiteral("G%1").arg(i), GPIT_OutputBool);
    Record record;
    {
        // At least one thread of the pool's own.
        TestGpi first(&record);
        QVERIFY(commitName(first, "G0"));
    }
    // Thirty more threads than usual are allowed, so the pool will try to start new ones for the
    // lookups, and each try is refused.
    GpiPool::pool()->setMaxThreadCount(m_poolThreads + 30);
    GpiPool::pool()->failThreadStarts(1000000);
    GpiLog::take();

    server().holdLookups();
    std::vector<std::unique_ptr<TestGpi>> outputs;
    for (int i = 0; i < 30; ++i) {
        outputs.push_back(std::make_unique<TestGpi>(&record));
        outputs.back()->setName(QStringLiteral("G%1").arg(i));
    }
    QVERIFY(server().waitForHeldLookup());
    server().releaseLookups();
    // Every lookup has to complete on the threads that exist, in whatever order they get to them.
    for (int i = 0; i < 30; ++i)
        QTRY_COMPARE(outputs[size_t(i)]->name(), QStringLiteral("G%1").arg(i));
    // Renames to names the server does not know, such as G0x; they too must complete while starts
    // are refused.
    for (auto &output : outputs)
        QVERIFY(commitName(*output, output->name() + "x"));
    // The pool is shared by all tests, so the refusals are ended here.
    GpiPool::pool()->failThreadStarts(0);
    const QStringList warnings = GpiLog::takeWarnings();
    QVERIFY2(!warnings.isEmpty() && warnings.first().startsWith("Cannot start a GPI thread"),
             qPrintable(warnings.join('\n')));
}

// Without a thread at all, the pool starts one once the system lets it.
void tst_GpiBase::noPoolThreadAtAll()
{
    // Needs a process whose pool has not started a thread yet; in this one earlier tests have used
    // it.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--refused-child")});
    QVERIFY2(child.waitForStarted(kChildStartMs), qPrintable(child.errorString()));
    QVERIFY2(child.waitForFinished(60000), "the child did not end");
    // A crash is told apart first, as the exit code means nothing then. On a failure the child's
    // error output becomes the message.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
}

int main(int argc, char **argv)
{
    // Completions are delivered through the event loop, so both the tests and the child need an
    // application object.
    QCoreApplication app(argc, argv);
    // Handled before Qt Test parses the arguments, which would reject the option.
    if (argc > 1 && qstrcmp(argv[1], "--refused-child") == 0) {
        // The first starts fail, before the pool has any thread.
        GpiPool::pool()->failThreadStarts(5);
        // Declared before the object, so it is destroyed after it.
        FakeGpiServer server;
        server.addGpi("X", GPIT_OutputBool);
        Record record;
        TestGpi gpi(&record);
        // Exit code 0 means the lookup completed in spite of the refused starts and brought back
        // an interface.
        return commitName(gpi, "X") && gpi.output() ? 0 : 1;
    }
    tst_GpiBase test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gpibase.moc"
