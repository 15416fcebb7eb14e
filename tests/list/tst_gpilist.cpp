// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// GPIList against the scriptable fake server: what is fetched, when, and that
// nothing outlives the list.
#include "contract/gpienumeratorbase.h"
#include "core/gpipool.h"
#include "list/gpilist.h"
#include "platform/classregistration.h"
#include "platform/comobject.h"

#include "gpitestfixture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Calls made while a fetch is held at the server.
const QString kNextGpi = QStringLiteral("NextGpi");
const QString kSetTypeMask = QStringLiteral("SetTypeMask");

// Every entry of the model, listed whatever the mask, so that the list's own
// filter on the exact type is what the tests see.
void addModel(FakeGpiServer &server)
{
    server.addGpi(QStringLiteral("Mic 1"), GPIT_InputBool);
    server.addGpi(QStringLiteral("Tally 1"), GPIT_OutputBool);
    server.addGpi(QStringLiteral("Mic 2"), GPIT_InputBool);
    server.addGpi(QStringLiteral(""), GPIT_InputBool);
    server.addGpi(QStringLiteral("Mic 1"), GPIT_InputBool);
    server.addGpi(QStringLiteral("Auto"), GPIT_AutoDetect);
    server.addGpi(QStringLiteral("Sync A"), GPIT_SynchroByExcl);
    // The explicit length of 9 keeps the embedded NUL and the text behind it in the name; a length
    // taken from the terminator would stop at four characters. The list is expected to show only
    // "Tail".
    server.addGpi(QString::fromUtf16(u"Tail\0Junk", 9), GPIT_InputBool);
    server.addGpi(QStringLiteral("Auto"), GPIT_AutoDetect);
    server.addGpi(QStringLiteral("Fader"), GPIT_InputHandle);
    // With the mask ignored, a full listing walks through the whole model whatever type was asked
    // for, so the number of NextGpi calls per fetch is the same for every type.
    server.setNextGpiIgnoresMask(true);
}
// Must equal the number of addGpi() calls in addModel(): the tests derive from it how many NextGpi
// calls a fetch makes and how many strings the server hands out.
const int kModelSize = 10;

// The masks in the order they were sent. A fetch sends its mask once, before listing, so the
// result also tells which fetches reached the server and in what order.
QList<uint> masksSent(const FakeGpiServer &server)
{
    QList<uint> masks;
    for (const FakeGpiCall &call : server.calls(kSetTypeMask))
        masks << call.args.value(0).toUInt();
    return masks;
}

// The list's signals in the order they came, with the thread of each.
class SignalLog
{
public:
    explicit SignalLog(CGPIList &list)
    {
        record(list, &CGPIList::listChanged, "listChanged");
        record(list, &CGPIList::initListComplete, "initListComplete");
        record(list, &CGPIList::typeChange, "typeChange");
    }
    QStringList names() const
    {
        QMutexLocker lock(&m_mutex);
        return m_names;
    }
    QList<QThread *> threads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    // The direct connection runs the lambda in whichever thread emits, which is what makes the
    // recorded thread meaningful. The lambda holds a pointer to the log but the connection's
    // context is the list, so destroying the log does not disconnect it: the list must emit none
    // of these signals afterwards.
    template <class Signal> void record(CGPIList &list, Signal signal, const char *name)
    {
        QObject::connect(
            &list, signal, &list,
            [this, name] {
                // One lock spans both appends, so that an index means the same signal in names()
                // and threads().
                QMutexLocker lock(&m_mutex);
                m_names << QLatin1String(name);
                m_threads << QThread::currentThread();
            },
            Qt::DirectConnection);
    }

    mutable QMutex m_mutex;
    QStringList m_names;
    QList<QThread *> m_threads;
};

// A server whose listing never ends: every NextGpi hands out another name.
class EndlessEnumerator final
    : public ComResidentObject<ComInterface<GpiEnumeratorBase, IID_IGpiEnumerator>,
                               ComInterface<IClassFactory, IID_IClassFactory>>
{
public:
    // The object is its own class factory: an activation gets another interface of this same
    // object rather than a new one, so nextCalls() counts the calls of all clients together.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        return outer ? CLASS_E_NOAGGREGATION : QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE FindGpi(BSTR, int *, int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateGpi(BSTR, IUnknown **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTypeMask(unsigned int) override { return S_OK; }
    // Never reports an end or an error, so only a limit on the caller's side can stop the listing.
    // The type is the one the test asks for, so that the list's filter lets every entry through.
    HRESULT STDMETHODCALLTYPE NextGpi(int *cursor, BSTR *name, int *type) override
    {
        ++m_nextCalls;
        ++*cursor;
        *name = SysAllocString(OLESTR("Again"));
        *type = GPIT_InputBool;
        return S_OK;
    }

    int nextCalls() const { return m_nextCalls; }

private:
    // Atomic because the fetch counts on a pool thread while the test reads from its own.
    std::atomic<int> m_nextCalls{0};
};

} // namespace

// Every test starts with a running server that holds the model. The tests hold the server inside a
// call to fix the moment at which writes, releases and destruction happen, then judge by the
// recorded calls and the list's signals.
class tst_GpiList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmptyAndFetchesNothing();
    void fetchesNamesOfExactlyTheType_data();
    void fetchesNamesOfExactlyTheType();
    void sameTextFetchesAgain();
    void writesDuringFetchCollapseToLast();
    void writeBeforeCompletionIsHandledStillGoesLast();
    void failuresGiveEmptyList_data();
    void failuresGiveEmptyList();
    void serverThatComesLate();
    void nameRunsFetchWithoutTouchingType();
    void destructionDoesNotWaitForFetch_data();
    void destructionDoesNotWaitForFetch();
    void laterWriteDecidesList_data();
    void laterWriteDecidesList();
    void endlessListingIsBounded();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

void tst_GpiList::init()
{
    m_fixture.start();
    // A newly started server has no entries, so the model must be added after each start.
    addModel(server());
}

// Each test has destroyed its lists by now: nothing they took may remain.
void tst_GpiList::cleanup()
{
    m_fixture.verifyNoLeaks();
}

void tst_GpiList::startsEmptyAndFetchesNothing()
{
    {
        CGPIList list;
        QCOMPARE(list.type(), QStringLiteral("GPIT_AutoDetect"));
        QVERIFY(list.list().isEmpty());
        QCOMPARE(list.isValid(), 0);
        // Gives a fetch that was merely queued by the constructor the chance to show itself before
        // the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(server().callCount(kSetTypeMask), 0);
        QCOMPARE(server().callCount(kNextGpi), 0);
        QCOMPARE(server().liveEnumerators(), 0);
    }
    // Checked again after the scope has ended, since destroying the list must not fetch either.
    QCOMPARE(server().callCount(kSetTypeMask), 0);
}

void tst_GpiList::fetchesNamesOfExactlyTheType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("type");

    // The model's entries 1, 3, 4, 5 and 8 in the server's order: nothing is sorted, merged or
    // skipped for being empty.
    const QStringList bools{"Mic 1", "Mic 2", "", "Mic 1", "Tail"};
    const QStringList autos{"Auto", "Auto"};
    QTest::newRow("input bool: order, duplicates, empty name, up to NUL")
        << "GPIT_InputBool" << 2u << bools << "GPIT_InputBool";
    QTest::newRow("synchro type, only reachable by name")
        << "GPIT_SynchroByExcl" << 128u << QStringList{"Sync A"} << "GPIT_SynchroByExcl";
    QTest::newRow("type without GPIs")
        << "GPIT_OutputText" << 512u << QStringList() << "GPIT_OutputText";
    // Text that is not exactly a type name counts as GPIT_AutoDetect. That is still a full fetch:
    // mask 4096 goes out and both "Auto" entries are listed. The match is case-sensitive, as the
    // "other case" row shows.
    QTest::newRow("no type name") << "Foo" << 4096u << autos << "GPIT_AutoDetect";
    QTest::newRow("auto detect") << "GPIT_AutoDetect" << 4096u << autos << "GPIT_AutoDetect";
    QTest::newRow("other case") << "gpit_inputbool" << 4096u << autos << "GPIT_AutoDetect";
    QTest::newRow("empty text") << "" << 4096u << autos << "GPIT_AutoDetect";
}

void tst_GpiList::fetchesNamesOfExactlyTheType()
{
    QFETCH(QString, text);
    QFETCH(uint, mask);
    QFETCH(QStringList, names);
    QFETCH(QString, type);

    CGPIList list;
    SignalLog log(list);
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    list.setType(text);
    // A write only starts the fetch; type() keeps its old value until the completion is handled.
    QCOMPARE(list.type(), QStringLiteral("GPIT_AutoDetect"));
    // typeChange is the last of the three signals, so the list and the type are settled once it
    // arrives. It also comes when the type ends up unchanged, without which the GPIT_AutoDetect
    // rows would time out here.
    QVERIFY(typeSpy.wait());

    QCOMPARE(list.list(), names);
    QCOMPARE(list.type(), type);
    QCOMPARE(masksSent(server()), QList<uint>{mask});
    const QStringList sequence = server().methodSequence(QStringLiteral(""));
    QVERIFY(sequence.indexOf(kSetTypeMask) >= 0);
    QVERIFY(sequence.indexOf(kSetTypeMask) < sequence.indexOf(kNextGpi));

    // One cursor, starting at 0 and left to the server; one call past the end.
    const QList<FakeGpiCall> next = server().calls(kNextGpi);
    // Eleven calls for ten entries, with the cursor running from 0 to 10; the last call is the one
    // that finds the end.
    QCOMPARE(next.size(), kModelSize + 1);
    for (int i = 0; i < next.size(); ++i)
        QCOMPARE(next.at(i).args.value(0).toInt(), i);

    QCOMPARE(log.names(), (QStringList{"listChanged", "initListComplete", "typeChange"}));
    // All three on the list's thread: the fetch hands its names over there.
    QCOMPARE(log.threads().at(0), QThread::currentThread());
    QCOMPARE(log.threads().at(1), QThread::currentThread());
    QCOMPARE(log.threads().at(2), QThread::currentThread());
    QCOMPARE(list.isValid(), 0);
    // One string per entry, including those the type filter drops, so the fetch has to free these
    // too. The snapshot is compared while the list still exists: a finished fetch keeps nothing
    // open.
    QCOMPARE(server().bstrsHandedOut(), long(kModelSize));
    QCOMPARE(server().portSnapshot(), m_fixture.baseline());
}

void tst_GpiList::sameTextFetchesAgain()
{
    CGPIList list;
    SignalLog log(list);
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    list.setType("GPIT_InputBool");
    QVERIFY(typeSpy.wait());
    // Added between two identical writes, so that the second result can only be right if the
    // server was really asked again.
    server().addGpi("Mic 3", GPIT_InputBool);
    list.setType("GPIT_InputBool");
    QTRY_COMPARE(typeSpy.count(), 2);

    QCOMPARE(masksSent(server()), (QList<uint>{2u, 2u}));
    QCOMPARE(list.list(), (QStringList{"Mic 1", "Mic 2", "", "Mic 1", "Tail", "Mic 3"}));
    const QStringList once{"listChanged", "initListComplete", "typeChange"};
    QCOMPARE(log.names(), once + once);
}

void tst_GpiList::writesDuringFetchCollapseToLast()
{
    CGPIList list;
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    QSignalSpy completeSpy(&list, &CGPIList::initListComplete);
    // Set before the write, so that the fetch stops inside NextGpi. Its mask has been sent by
    // then, which is why 2 appears among the masks below.
    server().hold(kNextGpi);
    list.setType("GPIT_InputBool");
    QVERIFY(server().waitUntilHeld(kNextGpi));
    list.setType("GPIT_OutputBool");
    list.setType("GPIT_Sensor");
    list.setType("GPIT_InputWheel");
    QCoreApplication::processEvents();
    QCOMPARE(list.type(), QStringLiteral("GPIT_AutoDetect"));
    server().release(kNextGpi);

    QTRY_COMPARE(typeSpy.count(), 2);
    QCOMPARE(completeSpy.count(), 2);
    QCOMPARE(list.type(), QStringLiteral("GPIT_InputWheel"));
    // GPIT_OutputBool and GPIT_Sensor were each overwritten while waiting, so their masks never go
    // out. Four writes make two fetches: 2 for the held one and 256 for the last write.
    QCOMPARE(masksSent(server()), (QList<uint>{2u, 256u}));

    // A later write runs next: nothing else was left waiting.
    list.setType("GPIT_OutputText");
    QTRY_COMPARE(typeSpy.count(), 3);
    QCOMPARE(list.type(), QStringLiteral("GPIT_OutputText"));
    QCOMPARE(masksSent(server()), (QList<uint>{2u, 256u, 512u}));
}

// The fetch has returned but its completion is not handled yet when the next
// write comes: that write must still run after the one already waiting, and
// every fetch is handled.
void tst_GpiList::writeBeforeCompletionIsHandledStillGoesLast()
{
    CGPIList list;
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    server().hold(kNextGpi);
    list.setType("GPIT_InputBool");
    QVERIFY(server().waitUntilHeld(kNextGpi));
    list.setType("GPIT_OutputBool");
    // Must come before waitForDone(), which would otherwise wait for a fetch that is still held.
    server().release(kNextGpi);
    // No event is processed meanwhile, so the completion stays queued.
    GpiPool::pool()->waitForDone();
    list.setType("GPIT_Sensor");

    QTRY_COMPARE(typeSpy.count(), 2);
    QCOMPARE(list.type(), QStringLiteral("GPIT_Sensor"));
    // GPIT_OutputBool was still waiting when GPIT_Sensor replaced it, so only 2 and 16 are sent,
    // and typeChange comes twice.
    QCOMPARE(masksSent(server()), (QList<uint>{2u, 16u}));
}

void tst_GpiList::failuresGiveEmptyList_data()
{
    QTest::addColumn<bool>("withServer");
    QTest::newRow("no server") << false;
    QTest::newRow("SetTypeMask fails") << true;
}

void tst_GpiList::failuresGiveEmptyList()
{
    QFETCH(bool, withServer);
    if (!withServer)
        m_fixture.stopServer();

    CGPIList list;
    SignalLog log(list);
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    // A successful fetch first fills the list, so that finding it empty later proves that the
    // failure cleared it.
    if (withServer) {
        list.setType("GPIT_InputBool");
        QVERIFY(typeSpy.wait());
        QVERIFY(!list.list().isEmpty());
        server().setFault(kSetTypeMask, E_FAIL);
    }
    const int fetchesBefore = typeSpy.count();
    list.setType("GPIT_SynchroByExcl");
    // Without a server Wine takes seconds to say so.
    QTRY_COMPARE_WITH_TIMEOUT(typeSpy.count(), fetchesBefore + 1, 60000);

    QVERIFY(list.list().isEmpty());
    // The type is taken over even though the fetch failed.
    QCOMPARE(list.type(), QStringLiteral("GPIT_SynchroByExcl"));
    // Skips the three signals of the earlier successful fetch, if there was one; a failed fetch
    // must give the same three in the same order.
    QCOMPARE(log.names().mid(3 * fetchesBefore),
             (QStringList{"listChanged", "initListComplete", "typeChange"}));
    // Still the eleven calls of the first fetch: when SetTypeMask fails, nothing is listed.
    if (withServer)
        QCOMPARE(server().callCount(kNextGpi), kModelSize + 1);
}

// A list made before the server is there lists its GPIs once `type` is
// written again, as a refresh does.
void tst_GpiList::serverThatComesLate()
{
    m_fixture.stopServer();
    CGPIList list;
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    list.setType("GPIT_InputBool");
    // Without a server Wine takes seconds to say so.
    QVERIFY(typeSpy.wait(60000));
    QVERIFY(list.list().isEmpty());

    m_fixture.start();
    addModel(server());
    // The failed fetch has already set the type, so this writes the value it has; an equal value
    // must not be ignored.
    list.setType(list.type());
    QTRY_COMPARE(typeSpy.count(), 2);
    QCOMPARE(list.list(), (QStringList{"Mic 1", "Mic 2", "", "Mic 1", "Tail"}));
}

void tst_GpiList::nameRunsFetchWithoutTouchingType()
{
    CGPIList list;
    QSignalSpy typeSpy(&list, &CGPIList::typeChange);
    QSignalSpy completeSpy(&list, &CGPIList::initListComplete);
    QSignalSpy listSpy(&list, &CGPIList::listChanged);
    QSignalSpy nameSpy(&list, &CGPIBase::nameChanged);
    QSignalSpy initSpy(&list, &CGPIBase::initComplete);
    list.setType("GPIT_InputBool");
    QVERIFY(typeSpy.wait());

    // A list reads its name as a type name, not as the name of a GPI, hence no FindGpi or
    // CreateGpi below. The fetch replaces the names but reports through nameChanged and
    // initComplete, leaving type, typeChange and initListComplete alone.
    list.setName("GPIT_SynchroByExcl");
    QVERIFY(nameSpy.wait());
    QCOMPARE(list.name(), QStringLiteral("GPIT_SynchroByExcl"));
    QCOMPARE(list.list(), QStringList{"Sync A"});
    QCOMPARE(masksSent(server()), (QList<uint>{2u, 128u}));
    QCOMPARE(listSpy.count(), 2);
    QCOMPARE(initSpy.count(), 1);
    QCOMPARE(list.type(), QStringLiteral("GPIT_InputBool"));
    QCOMPARE(typeSpy.count(), 1);
    QCOMPARE(completeSpy.count(), 1);
    QCOMPARE(list.isValid(), 0);
    QCOMPARE(server().callCount("FindGpi"), 0);
    QCOMPARE(server().callCount("CreateGpi"), 0);
}

void tst_GpiList::destructionDoesNotWaitForFetch_data()
{
    QTest::addColumn<bool>("throughName");
    QTest::addColumn<uint>("heldMask");
    QTest::addColumn<bool>("laterMayRun");
    // Held type fetch; the write after it waits and is dropped.
    QTest::newRow("type fetch, write waiting") << false << 2u << false;
    // Held name fetch; the type fetch started meanwhile waits for the
    // enumerator and runs once it is free, into no list.
    QTest::newRow("name fetch, type fetch started") << true << 4096u << true;
}

void tst_GpiList::destructionDoesNotWaitForFetch()
{
    QFETCH(bool, throughName);
    QFETCH(uint, heldMask);
    QFETCH(bool, laterMayRun);

    auto list = std::make_unique<CGPIList>();
    server().hold(kNextGpi);
    if (throughName)
        list->setName("Foo");
    else
        list->setType("GPIT_InputBool");
    QVERIFY(server().waitUntilHeld(kNextGpi));
    list->setType("GPIT_Sensor");

    list.reset();
    // The call is still held after the destructor has returned, so the destructor cannot have
    // waited for it.
    QCOMPARE(server().heldCalls(kNextGpi), 1);
    server().release(kNextGpi);

    // Nothing is delivered to the dead list and nothing waiting runs.
    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    const QList<uint> masks = masksSent(server());
    QCOMPARE(masks.value(0), heldMask);
    // Whether the second fetch gets as far as sending its mask is left open, so one mask or two
    // will pass; a second one must be the 16 of GPIT_Sensor.
    if (laterMayRun && masks.size() == 2)
        QCOMPARE(masks.at(1), 16u);
    else
        QCOMPARE(masks.size(), 1);
    // A fetch whose list is gone still runs to the end of the listing: 11 calls for one mask, 22
    // for two.
    QCOMPARE(server().callCount(kNextGpi), masks.size() * (kModelSize + 1));
}

void tst_GpiList::laterWriteDecidesList_data()
{
    QTest::addColumn<QStringList>("writes"); // "type:<text>" or "name:<text>", in order
    QTest::addColumn<QString>("decides");
    QTest::newRow("type, then name")
        << QStringList{"type:GPIT_InputBool", "name:GPIT_InputHandle"} << "GPIT_InputHandle";
    QTest::newRow("name, then type")
        << QStringList{"name:GPIT_InputHandle", "type:GPIT_InputBool"} << "GPIT_InputBool";
    // The type written second waits behind the first; the name written
    // after it starts at once, yet it is the later write.
    QTest::newRow("type, type waiting, then name")
        << QStringList{"type:GPIT_OutputBool", "type:GPIT_InputBool", "name:GPIT_InputHandle"}
        << "GPIT_InputHandle";
}

void tst_GpiList::laterWriteDecidesList()
{
    QFETCH(QStringList, writes);
    QFETCH(QString, decides);
    QStringList expected;
    {
        // The reference result comes from a list that sees only the deciding write, fetched before
        // the server is held.
        CGPIList alone;
        QSignalSpy done(&alone, &CGPIList::typeChange);
        alone.setType(decides);
        QVERIFY(done.wait());
        expected = alone.list();
    }
    QVERIFY(!expected.isEmpty());

    CGPIList list;
    QSignalSpy typeDone(&list, &CGPIList::typeChange);
    QSignalSpy nameDone(&list, &CGPIBase::initComplete);
    server().hold(kNextGpi);
    int types = 0;
    for (const QString &write : qAsConst(writes)) {
        const QString text = write.section(QLatin1Char(':'), 1);
        if (write.startsWith(QLatin1String("type:"))) {
            list.setType(text);
            ++types;
        } else {
            list.setName(text);
        }
        // Only the first write is waited for: it has to be at the server before the others are
        // made, so that they really overlap with it.
        if (write == writes.first())
            QVERIFY(server().waitUntilHeld(kNextGpi));
    }
    server().release(kNextGpi);
    QTRY_COMPARE(nameDone.count(), 1);
    // However many types are written during a held type fetch, they collapse into one more, so at
    // most two complete.
    QTRY_COMPARE(typeDone.count(), qMin(types, 2));
    // Lets any fetch or completion still outstanding run first, so that an earlier write finishing
    // late would be caught overwriting the list.
    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(list.list(), expected);
}

void tst_GpiList::endlessListingIsBounded()
{
    // The fixture's server has to go first, since the endless one is registered under the same
    // class ID.
    m_fixture.stopServer();
    EndlessEnumerator server;
    CoInitialize(nullptr);
    DWORD cookie = 0;
    QCOMPARE(gpiplatform::registerClassObject(CLSID_GpiEnumerator,
                                              static_cast<IClassFactory *>(&server), &cookie),
             S_OK);
    {
        CGPIList list;
        QSignalSpy typeSpy(&list, &CGPIList::typeChange);
        list.setType("GPIT_InputBool");
        QTRY_COMPARE_WITH_TIMEOUT(typeSpy.count(), 1, 60000);
        // The fetch gives up after 100000 calls and keeps the names it has got so far instead of
        // treating the limit as a failure.
        QCOMPARE(server.nextCalls(), 100000);
        const QStringList names = list.list();
        QCOMPARE(names.size(), 100000);
        QCOMPARE(names.last(), QStringLiteral("Again"));
    }
    // The enumerator lives on this stack frame, so the pool must be done with it before it is
    // revoked and goes out of scope.
    GpiPool::pool()->waitForDone();
    QCOMPARE(gpiplatform::revokeClassObject(cookie), S_OK);
    CoUninitialize();
    // Any higher count would mean that someone still points to the object about to be destroyed.
    QCOMPARE(server.references(), LONG(1));
}

QTEST_GUILESS_MAIN(tst_GpiList)
#include "tst_gpilist.moc"
