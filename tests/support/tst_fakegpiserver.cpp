// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The fake server keeps the promises its header makes; the plug-in's tests
// rely on them.
#include "core/ownedbstr.h"
#include "gpitestfixture.h"

#include <QtTest>

#include <thread>

namespace {

// Drives the fake server as a client would, through COM calls and named events, then compares what
// came back with the server's own records. The three helpers fetch an enumerator, get an object by
// name and probe an object for an interface. A test builds its own server as a local, so it is
// gone before cleanup() counts what the process still holds. References taken in a test are
// released by hand, before that server goes.
IGpiEnumerator *createEnumerator()
{
    IGpiEnumerator *enumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                                reinterpret_cast<void **>(&enumerator))))
        return nullptr;
    return enumerator;
}

// The result code is dropped: gpi starts null, so a null return is how callers learn that the name
// gave no object. Otherwise the caller owns one reference.
IUnknown *createGpi(IGpiEnumerator *enumerator, const QString &name)
{
    IUnknown *gpi = nullptr;
    const OwnedBstr bstr(name);
    enumerator->CreateGpi(bstr.get(), &gpi);
    return gpi;
}

// Leaves the reference count as it found it: a successful query adds a reference, given back here,
// so probing does not disturb the counts compared later.
bool answers(IUnknown *gpi, REFIID iid)
{
    IUnknown *found = nullptr;
    if (FAILED(gpi->QueryInterface(iid, reinterpret_cast<void **>(&found))))
        return false;
    found->Release();
    return true;
}

} // namespace

class tst_FakeGpiServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void interfacesOfEachKind_data();
    void interfacesOfEachKind();
    void lookupAndEnumeration();
    void inputsSetTheirEvents();
    void textDisplayGrid();
    void faults();
    void gateHoldsACall();
    void returnGateHoldsOneReadAsRead();
    void countersAndNoServer();

private:
    // Shared by the tests; start() notes the counts afresh before a test function or data row
    // runs.
    GpiTestFixture m_fixture;
};

void tst_FakeGpiServer::init()
{
    // Multithreaded, as two tests call the server from a std::thread that does not initialise COM:
    // such a thread falls into this apartment and may use the raw interface pointers.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_fixture.start(GpiTestFixture::Server::None);
}

void tst_FakeGpiServer::cleanup()
{
    // Counted while COM is still initialised, as it was when start() noted the reference, so both
    // counts are taken in the same state.
    m_fixture.verifyNoLeaks();
    CoUninitialize();
}

// The names in a row must follow the order of the table in interfacesOfEachKind(), since the lists
// are compared element by element.
void tst_FakeGpiServer::interfacesOfEachKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("offered");
    const QStringList out{"IVelOutputGPI"};
    QTest::newRow("input bool") << int(GPIT_InputBool)
                                << QStringList{"IVelInputGPI", "IGpiInputBoolExt"};
    QTest::newRow("output bool") << int(GPIT_OutputBool) << out;
    QTest::newRow("output command") << int(GPIT_OutputCommand) << out;
    QTest::newRow("input command") << int(GPIT_InputCommand) << out;
    QTest::newRow("auto detect") << int(GPIT_AutoDetect) << out;
    QTest::newRow("output handle") << int(GPIT_OutputHandle) << QStringList{"IGpiOutputHandle"};
    QTest::newRow("input handle") << int(GPIT_InputHandle) << QStringList{"IGpiInputHandle"};
    QTest::newRow("sensor") << int(GPIT_Sensor) << QStringList{"IGpiSensor"};
    QTest::newRow("wheel") << int(GPIT_InputWheel) << QStringList{"IGpiInputWheel"};
    QTest::newRow("text") << int(GPIT_OutputText) << QStringList{"IGpiOutputText"};
    // An object is still created for this type, but it answers none of the probed interfaces; the
    // empty list also skips the second identity check.
    QTest::newRow("synchro") << int(GPIT_SynchroByOr) << QStringList{};
}

void tst_FakeGpiServer::interfacesOfEachKind()
{
    QFETCH(int, type);
    QFETCH(QStringList, offered);
    // Holds IGpiEnumerator too, which no row offers: a GPI object that answered it would make the
    // lists differ.
    const struct
    {
        const char *name;
        const IID &iid;
    } all[] = {
        {"IVelInputGPI", IID_IVelInputGPI},
        {"IGpiInputBoolExt", IID_IGpiInputBoolExt},
        {"IGpiInputHandle", IID_IGpiInputHandle},
        {"IGpiInputWheel", IID_IGpiInputWheel},
        {"IGpiSensor", IID_IGpiSensor},
        {"IVelOutputGPI", IID_IVelOutputGPI},
        {"IGpiOutputHandle", IID_IGpiOutputHandle},
        {"IGpiOutputText", IID_IGpiOutputText},
        {"IGpiEnumerator", IID_IGpiEnumerator},
    };

    FakeGpiServer server;
    server.addGpi("G", GpiType(type));
    IGpiEnumerator *enumerator = createEnumerator();
    QVERIFY(enumerator);
    IUnknown *gpi = createGpi(enumerator, "G");
    QVERIFY(gpi);
    QStringList answered;
    for (const auto &i : all) {
        if (answers(gpi, i.iid))
            answered.append(i.name);
    }
    // Equality catches an interface too many as well as one missing.
    QCOMPARE(answered, offered);

    // One identity, whichever interface it is asked from.
    IUnknown *identity = nullptr;
    QCOMPARE(gpi->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity)), S_OK);
    QCOMPARE(identity, gpi);
    identity->Release();
    if (!offered.isEmpty()) {
        IUnknown *part = nullptr;
        // For an input bool the way back to IUnknown starts at IVelInputGPI, whose pointer may
        // differ from gpi; COM still requires the same IUnknown pointer from it.
        const IID &iid = type == GPIT_InputBool ? IID_IVelInputGPI : IID_IUnknown;
        QVERIFY(SUCCEEDED(gpi->QueryInterface(iid, reinterpret_cast<void **>(&part))));
        QVERIFY(
            SUCCEEDED(part->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity))));
        QCOMPARE(identity, gpi);
        identity->Release();
        part->Release();
    }
    gpi->Release();
    enumerator->Release();
    QCOMPARE(server.liveObjects(), 0);
    QCOMPARE(server.outstandingReferences(), 0L);
}

void tst_FakeGpiServer::lookupAndEnumeration()
{
    FakeGpiServer server;
    server.addGpi("A", GPIT_InputBool);
    server.addGpi("", GPIT_InputBool);
    server.addGpi("Dup", GPIT_OutputBool);
    server.addGpi("Dup", GPIT_InputBool);
    server.addGpi("A", GPIT_InputBool);
    IGpiEnumerator *enumerator = createEnumerator();
    QVERIFY(enumerator);

    // The type of the mask is preferred; otherwise the name's first entry.
    int type = -1;
    int valid = -1;
    const OwnedBstr dup(QStringLiteral("Dup"));
    // The mask has one bit per GPI type. With the input bool bit set, the second "Dup" is found
    // although the output bool was added first.
    QCOMPARE(enumerator->SetTypeMask(1u << GPIT_InputBool), S_OK);
    QCOMPARE(enumerator->FindGpi(dup.get(), &type, &valid), S_OK);
    QCOMPARE(type, int(GPIT_InputBool));
    QCOMPARE(valid, 1);
    // No "Dup" is a sensor, so the lookup falls back to the first one added. For FindGpi the mask
    // is a preference; for NextGpi below it is a filter.
    QCOMPARE(enumerator->SetTypeMask(1u << GPIT_Sensor), S_OK);
    QCOMPARE(enumerator->FindGpi(dup.get(), &type, &valid), S_OK);
    QCOMPARE(type, int(GPIT_OutputBool));
    const OwnedBstr unknown(QStringLiteral("nope"));
    // Reset so that the check below can tell an untouched type from the one found before. An
    // unknown name is no failure: the call returns S_OK and says so through valid.
    type = -1;
    QCOMPARE(enumerator->FindGpi(unknown.get(), &type, &valid), S_OK);
    QCOMPARE(valid, 0);
    QCOMPARE(type, -1);
    QCOMPARE(createGpi(enumerator, "nope"), nullptr);

    // Every entry of the mask's types, in order, duplicates and "" included.
    QCOMPARE(enumerator->SetTypeMask(1u << GPIT_InputBool), S_OK);
    QStringList listed;
    int cursor = 0;
    for (;;) {
        OwnedBstr name;
        int t = -1;
        enumerator->NextGpi(&cursor, name.reset(), &t);
        // The end is a null string, not an empty one: testing for emptiness would stop at the ""
        // entry, after one name instead of four.
        if (name.isNull())
            break;
        QCOMPARE(t, int(GPIT_InputBool));
        listed.append(name.toQString());
    }
    QCOMPARE(listed, (QStringList{"A", "", "Dup", "A"}));
    // The log keeps the cursor's value as the call came in, 0 for the first.
    QCOMPARE(server.calls("NextGpi").first().args, QVariantList{0});
    enumerator->Release();
}

void tst_FakeGpiServer::inputsSetTheirEvents()
{
    FakeGpiServer server;
    server.addGpi("In", GPIT_InputBool);
    server.addGpi("Wheel", GPIT_InputWheel);
    // Two for the input bool and one for the wheel, which has no second event.
    QCOMPARE(server.ownEventHandles(), 3);
    const QString first = server.firstEventName("In");
    const QString second = server.secondEventName("In");
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    QVERIFY(server.secondEventName("Wheel").isEmpty());

    // SYNCHRONIZE is enough to wait on an event but not to set it. Opening works only for a name
    // that exists, so valid handles prove that the server created both events.
    const HANDLE events[2] = {
        OpenEventW(SYNCHRONIZE, TRUE, reinterpret_cast<LPCWSTR>(first.utf16())),
        OpenEventW(SYNCHRONIZE, TRUE, reinterpret_cast<LPCWSTR>(second.utf16()))};
    QVERIFY(events[0] && events[1]);

    server.toggle("In");
    // A timeout of 0 polls. With several events set the lowest index is reported, so getting index
    // 1 from the next wait also shows that this one reset the first event.
    QCOMPARE(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0);
    server.changeInput("In", 0);
    QCOMPARE(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    server.changeInput("In", 0); // no change, no event
    QCOMPARE(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    const FakeGpi in = server.gpi("In");
    // One press and one release: the repeated 0 raised neither the event nor the second count.
    QCOMPARE(in.first, 1);
    QCOMPARE(in.second, 1);
    QCOMPARE(in.state, 0);

    server.turnWheel("Wheel", -3);
    // Steps backwards are counted as a positive number in second: a turn of -3 gives 3.
    QCOMPARE(server.gpi("Wheel").second, 3);

    // Renaming closes the old event and makes the new one; "" makes none.
    server.setEventNames("In", QStringLiteral("renamed"), QStringLiteral(""));
    // Three less the input's second event: its renamed first one and the wheel's remain.
    QCOMPARE(server.ownEventHandles(), 2);
    QVERIFY(server.signal(QStringLiteral("renamed")));
    QVERIFY(!server.signalGpi("In", 1));
    // These handles are the test's own and outlive the server's; left open, they would show up in
    // cleanup()'s count.
    for (HANDLE event : events)
        CloseHandle(event);
}

void tst_FakeGpiServer::textDisplayGrid()
{
    FakeGpiServer server;
    server.addGpi("T", GPIT_OutputText);
    IGpiEnumerator *enumerator = createEnumerator();
    IUnknown *gpi = createGpi(enumerator, "T");
    IGpiOutputText *text = nullptr;
    QVERIFY(SUCCEEDED(gpi->QueryInterface(IID_IGpiOutputText, reinterpret_cast<void **>(&text))));
    // The string is freed as the lambda returns, so the display compared below has to come from
    // the server's own copy.
    const auto write = [&](int line, int pos, const QString &s) {
        const OwnedBstr bstr(s);
        return text->WriteText(line, pos, bstr.get());
    };
    QCOMPARE(write(0, 0, "hello"), S_OK);
    // Overwrites in place: "hello" becomes "hELlo", and the next write replaces its last letter
    // and runs on to "hELlo world".
    QCOMPARE(write(0, 1, "EL"), S_OK);
    QCOMPARE(write(0, 4, "o world"), S_OK);
    QCOMPARE(write(2, 3, "x"), S_OK);
    QCOMPARE(write(-1, 0, "no"), E_INVALIDARG);
    QCOMPARE(server.display("T"), (QStringList{"hELlo world", "", "   x"}));
    QCOMPARE(server.calls("WriteText", "T").at(1).args, (QVariantList{0, 1, "EL"}));
    text->Release();
    gpi->Release();
    enumerator->Release();
}

void tst_FakeGpiServer::faults()
{
    using Out = FakeGpiServer::OutParams;
    FakeGpiServer server;
    server.addGpi("O", GPIT_OutputBool);
    server.addGpi("P", GPIT_OutputBool);
    IGpiEnumerator *enumerator = createEnumerator();
    IVelOutputGPI *o = nullptr;
    IVelOutputGPI *p = nullptr;
    IUnknown *gpi = createGpi(enumerator, "O");
    gpi->QueryInterface(IID_IVelOutputGPI, reinterpret_cast<void **>(&o));
    gpi->Release();
    gpi = createGpi(enumerator, "P");
    gpi->QueryInterface(IID_IVelOutputGPI, reinterpret_cast<void **>(&p));
    gpi->Release();
    QVERIFY(o && p);
    // A state of 1 can be told from both the -7 that marks an untouched variable and a plain 0.
    o->SetState(1);
    p->SetState(1);

    // Twice, untouched, only on O.
    server.setFault("GetState", E_FAIL, Out::Untouched, 2, "O");
    int state = -7;
    QCOMPARE(o->GetState(&state), E_FAIL);
    QCOMPARE(state, -7);
    QCOMPARE(p->GetState(&state), S_OK);
    QCOMPARE(state, 1);
    state = -7;
    QCOMPARE(o->GetState(&state), E_FAIL);
    QCOMPARE(o->GetState(&state), S_OK);
    QCOMPARE(state, 1);

    // Written: the effect happens, the code is the fault's; the GPI's fault
    // beats the one for any GPI.
    server.setFault("SetState", E_FAIL, Out::Written, -1, "O");
    server.setFault("SetState", E_ABORT, Out::Untouched);
    QCOMPARE(o->SetState(0), E_FAIL);
    QCOMPARE(server.outputState("O"), 0);
    QCOMPARE(p->SetState(0), E_ABORT);
    QCOMPARE(server.outputState("P"), 1);
    server.clearFaults();
    QCOMPARE(p->SetState(0), S_OK);
    QCOMPARE(server.outputState("P"), 0);

    // The refused enumerator.
    server.setEnumeratorCreationResult(E_OUTOFMEMORY);
    // Only creation is refused: the enumerator obtained earlier is still held and is released
    // below.
    QCOMPARE(createEnumerator(), nullptr);
    o->Release();
    p->Release();
    enumerator->Release();
}

void tst_FakeGpiServer::gateHoldsACall()
{
    FakeGpiServer server;
    server.addGpi("G", GPIT_OutputBool);
    IGpiEnumerator *enumerator = createEnumerator();
    server.holdLookups();
    int valid = 0;
    std::thread lookup([&] {
        int type = 0;
        const OwnedBstr name(QStringLiteral("G"));
        enumerator->FindGpi(name.get(), &type, &valid);
    });
    QVERIFY(server.waitForHeldLookup());
    QCOMPARE(server.callCount("FindGpi"), 1);
    // The call is already logged but has not written its result, so the lookup is held before it
    // answers.
    QCOMPARE(valid, 0);
    // Must come before the join, which would otherwise wait for a thread that is still held. Once
    // joined, valid can be read as the lookup left it.
    server.releaseLookups();
    lookup.join();
    QCOMPARE(valid, 1);
    QVERIFY(server.calls("FindGpi").first().thread != QThread::currentThreadId());
    QCOMPARE(server.heldCalls("FindGpi"), 0);
    enumerator->Release();
}

// The held read returns what it read before the model changed; the next
// read is not held.
void tst_FakeGpiServer::returnGateHoldsOneReadAsRead()
{
    FakeGpiServer server;
    server.addGpi("Key", GPIT_InputBool);
    IGpiEnumerator *enumerator = createEnumerator();
    IUnknown *gpi = createGpi(enumerator, "Key");
    IVelInputGPI *input = nullptr;
    QVERIFY(SUCCEEDED(gpi->QueryInterface(IID_IVelInputGPI, reinterpret_cast<void **>(&input))));
    // Unlike the lookup gate, this one stops the call after it has read the model and before it
    // returns.
    server.holdReturn("GetCounts");
    int held[3] = {-1, -1, -1};
    std::thread read([&] { input->GetCounts(&held[0], &held[1], &held[2]); });
    QVERIFY(server.waitUntilHeld("GetCounts"));
    server.setInputCounts("Key", 1, 0, 1, false);
    int now[3] = {-1, -1, -1};
    // Runs on the test thread, which could not reach release() below if this read were held as
    // well.
    QCOMPARE(input->GetCounts(&now[0], &now[1], &now[2]), S_OK);
    QCOMPARE(now[2], 1);
    QCOMPARE(server.heldCalls("GetCounts"), 1);
    server.release("GetCounts");
    read.join();
    // Read only after the join, as the other thread writes this array. The 0 in held[2] is the old
    // state, although the model has said 1 since; -1 would mean nothing was written.
    QCOMPARE(held[0], 0);
    QCOMPARE(held[2], 0);
    QCOMPARE(server.heldCalls("GetCounts"), 0);
    input->Release();
    gpi->Release();
    enumerator->Release();
}

void tst_FakeGpiServer::countersAndNoServer()
{
    {
        FakeGpiServer server;
        server.addGpi("In", GPIT_InputBool);
        IGpiEnumerator *enumerator = createEnumerator();
        IUnknown *gpi = createGpi(enumerator, "In");
        IVelInputGPI *input = nullptr;
        gpi->QueryInterface(IID_IVelInputGPI, reinterpret_cast<void **>(&input));
        QCOMPARE(server.liveObjects(), 2);
        // One on the enumerator and two on the GPI object, held through gpi and input.
        QCOMPARE(server.outstandingReferences(), 3L);

        const auto before = server.portSnapshot();
        OwnedBstr first;
        OwnedBstr second;
        QCOMPARE(input->GetEventNames(first.reset(), second.reset()), S_OK);
        QCOMPARE(server.bstrsHandedOut(), 2L);
        QCOMPARE(server.portSnapshot().liveBstrs, before.liveBstrs + 2);
        // Frees the string, so the snapshot can match the earlier one although both names were
        // handed out.
        first.reset();
        second.reset();
        QCOMPARE(server.portSnapshot(), before);

        input->Release();
        gpi->Release();
        // The enumerator is still alive here, so this count covers GPI objects alone.
        QCOMPARE(server.liveGpiObjects(), 0);
        enumerator->Release();
        QCOMPARE(server.liveObjects(), 0);
        QCOMPARE(server.outstandingReferences(), 0L);
    }
    IGpiEnumerator *enumerator = reinterpret_cast<IGpiEnumerator *>(0x1);
    // The class can be created only while a server exists; afterwards COM reports it as not
    // registered.
    QCOMPARE(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                              reinterpret_cast<void **>(&enumerator)),
             REGDB_E_CLASSNOTREG);
}

// Runs on a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(tst_FakeGpiServer)
#include "tst_fakegpiserver.moc"
