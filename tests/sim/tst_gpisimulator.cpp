// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator as the plug-in sees it (COM, named events) and as the hardware
// side drives it (the control API), both in one process and one instance.
#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "gpisimulator.h"
#include "gpitestfixture.h"
#include "simentrypoints.h"
#include "specialfiles.h"

#include <QtTest>

#include <atomic>
#include <climits>
#include <thread>

namespace {

// Drives one GpiSimulator from both sides in a single process: as a COM client that waits on named
// events, and through the control calls that play the hardware. init() gives each test a freshly
// configured table and a new enumerator; the test then gets its objects through create() and
// checks on one side what it did on the other. cleanup() releases the enumerator, configures again
// and compares the count of live objects with the one taken at the start, so a reference that
// outlives its test makes that test fail. The tests depend on the names, ranges and order of the
// entries in this text.
const char kConfig[] = R"({"gpis": [
    {"name": "Play", "type": "GPIT_InputBool", "led": "PlayLED"},
    {"name": "Stop", "type": "GPIT_InputBool"},
    {"name": "PlayLED", "type": "GPIT_OutputBool"},
    {"name": "Fader", "type": "GPIT_InputHandle", "min": 0, "max": 1000, "value": 250},
    {"name": "Motor", "type": "GPIT_OutputHandle", "min": -10, "max": 10, "start": 1},
    {"name": "Jog", "type": "GPIT_InputWheel"},
    {"name": "Temp", "type": "GPIT_Sensor", "min": -20, "max": 80, "value": 30},
    {"name": "LCD", "type": "GPIT_OutputText", "lines": 2, "chars": 8},
    {"name": "Cmd", "type": "GPIT_OutputCommand"},
    {"name": "Talk", "type": "GPIT_InputCommand"},
    {"name": "Aux", "type": "GPIT_AutoDetect"},
    {"name": "Any", "type": "GPIT_SynchroByOr", "members": ["Play", "Stop"]},
    {"name": "All", "type": "GPIT_SynchroByAnd", "members": ["Play", "Stop"]},
    {"name": "One", "type": "GPIT_SynchroByExcl", "members": ["Play", "Stop"]},
    {"name": "LED2", "type": "GPIT_OutputBool"}]})";

// Owns one BSTR for the length of a check.
struct Bstr
{
    // Also passed as an out parameter through `&x.b`, so it must still be null at that point; a
    // string already held would be overwritten and leak.
    BSTR b = nullptr;
    explicit Bstr(const QString &text = QString())
    {
        // A null QString stays a null BSTR, while an empty one becomes an allocated BSTR of length
        // 0. refusals() and writeText() use the difference.
        if (!text.isNull())
            b = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()),
                                  UINT(text.size()));
    }
    // SysFreeString accepts null, so an unused Bstr needs no check.
    ~Bstr() { SysFreeString(b); }
    // A copy would free the same string twice.
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;
    // Reads up to the terminating NUL and maps a null BSTR to a null QString.
    QString text() const
    {
        return b ? QString::fromUtf16(reinterpret_cast<const char16_t *>(b)) : QString();
    }
};

// Owns one interface reference.
template <class T> struct Ref
{
    // Exactly one reference, or null. Some calls fill it directly through `&x.p`.
    T *p = nullptr;
    Ref() = default;
    // A copy without AddRef would release the same reference twice.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref() { reset(); }
    // Can be called again at no cost, because the pointer is cleared after the release; the
    // destructor relies on this after an early reset().
    void reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    // Hands out the bare address without releasing what is held, so the Ref must be empty. Reusing
    // one after a refused call works because that call left it null.
    void **out() { return reinterpret_cast<void **>(&p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Opens an event that must already exist and never creates one, so a null handle means that no
// live object owns that name. SYNCHRONIZE is all that waiting needs.
struct Event
{
    HANDLE h = nullptr;
    explicit Event(const QString &name)
        : h(OpenEventW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(name.utf16())))
    {}
    ~Event()
    {
        if (h)
            CloseHandle(h);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    // Set since the last look; the event is auto-reset, so looking consumes it.
    bool wasSet() const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

// One reading of an input's two counters and its state, compared as a whole so that a failure
// prints all three numbers.
struct Counts
{
    // -1 is not a value the tests expect, so an out parameter that was never written shows up in
    // the comparison.
    int first = -1, second = -1, state = -1;
    bool operator==(const Counts &o) const
    {
        return first == o.first && second == o.second && state == o.state;
    }
};

// QCOMPARE finds this overload through the argument's type and frees the returned array itself.
char *toString(const Counts &c)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3)").arg(c.first).arg(c.second).arg(c.state));
}

// Drops the HRESULT: a call that stored nothing would leave (-1, -1, -1), which no test expects.
Counts countsOf(IVelInputGPI *input)
{
    Counts c;
    input->GetCounts(&c.first, &c.second, &c.state);
    return c;
}

} // namespace

// Re-emits the simulator's notifications on the test thread, queued when they
// come from the pulse timer, so that QSignalSpy only ever runs there.
class ChangeRelay : public QObject
{
    Q_OBJECT
signals:
    // An emission on the test thread arrives directly, so a spy can be read right after the call
    // that caused it. One from another thread is queued and needs the event loop.
    void changed(const QString &name);
};

class tst_GpiSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void enumeration_data();
    void enumeration();
    void findAndCreate_data();
    void findAndCreate();
    void refusals();
    void buttonCountsAndEvents();
    void synchronisationGroups();
    void wheelCounts();
    void faderAndSensor();
    void outputs_data();
    void outputs();
    void pulse();
    void pulseRestartAndCancel();
    void outputHandle();
    void writeText_data();
    void writeText();
    void objectsOutliveEnumeratorAndTable();
    void configErrorLine_data();
    void configErrorLine();
    void freeThreaded();

private:
    template <class T> void create(const QString &name, REFIID iid, Ref<T> &out);

    GpiSimulator *m_sim = nullptr;
    QTemporaryDir m_dir;
    QString m_config;
    // Filled by init() and released by cleanup(). A test may release it earlier, since a second
    // reset() does nothing.
    Ref<IGpiEnumerator> m_enum;
    ChangeRelay m_relay;
    GpiTestFixture m_fixture;
    // Count of live objects before the first test, which each cleanup() must find again.
    long m_objects = 0;
};

// Goes the way a client does: create by name, then ask for the interface. `out` ends up with a
// reference of its own, and the IUnknown one is dropped on return. `out` must be empty on entry.
template <class T> void tst_GpiSimulator::create(const QString &name, REFIID iid, Ref<T> &out)
{
    Bstr bname(name);
    Ref<IUnknown> gpi;
    QCOMPARE(m_enum->CreateGpi(bname.b, &gpi.p), S_OK);
    QCOMPARE(gpi->QueryInterface(iid, out.out()), S_OK);
}

void tst_GpiSimulator::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("GPI_INPROC_SERVERS"), "run through ctest");
    // S_OK, as opposed to S_FALSE, also shows that COM was not yet initialised on this thread;
    // cleanupTestCase() undoes this one call.
    QCOMPARE(CoInitialize(nullptr), S_OK);
    m_config = m_dir.filePath("sim.json");
    QFile file(m_config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kConfig);
    // Writes out the buffered text before configure() reads the file by its path.
    file.close();
    m_sim = GpiSimulator::instance();
    QVERIFY(m_sim->configure(m_config));
    connect(m_sim, &GpiSimulator::changed, &m_relay, &ChangeRelay::changed);
    m_fixture.start(GpiTestFixture::Server::None);
    // Taken after the configuration is loaded, so whatever the table itself keeps alive belongs to
    // the baseline.
    m_objects = GpiSimulator::liveObjects();
}

void tst_GpiSimulator::init()
{
    // A fresh table per test: every GPI back to its configured state.
    QVERIFY(m_sim->configure(m_config));
    QCOMPARE(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                              m_enum.out()),
             S_OK);
}

// The order matters: the enumerator has to go and the test's table has to be replaced before the
// objects are counted, or both could be taken for leaks.
void tst_GpiSimulator::cleanup()
{
    m_enum.reset();
    // Notifications queued from other threads belong to this test's spies only.
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_sim->configure(m_config));
    QCOMPARE(GpiSimulator::liveObjects(), m_objects);
    m_fixture.verifyNoLeaks();
}

void tst_GpiSimulator::cleanupTestCase()
{
    CoUninitialize();
}

// Bit t of the mask selects type t. 0x2 is bit 1, GPIT_InputBool; 0xE0 is bits 5, 6 and 7, the
// three group types; 0x1FFF is all 13 bits.
void tst_GpiSimulator::enumeration_data()
{
    QTest::addColumn<unsigned int>("mask");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("every type") << 0x1FFFu
                                << QStringList{"Play", "Stop", "PlayLED", "Fader", "Motor",
                                               "Jog",  "Temp", "LCD",     "Cmd",   "Talk",
                                               "Aux",  "Any",  "All",     "One",   "LED2"};
    QTest::newRow("buttons") << 0x2u << QStringList{"Play", "Stop"};
    QTest::newRow("LEDs, not adjacent") << 0x1u << QStringList{"PlayLED", "LED2"};
    // Play and Stop have the higher type value yet come first: the order is that of the table, not
    // of the types.
    QTest::newRow("two types in table order")
        << 0x3u << QStringList{"Play", "Stop", "PlayLED", "LED2"};
    QTest::newRow("auto-detect only") << 0x1000u << QStringList{"Aux"};
    QTest::newRow("synchronisation groups") << 0xE0u << QStringList{"Any", "All", "One"};
    QTest::newRow("nothing") << 0u << QStringList();
}

void tst_GpiSimulator::enumeration()
{
    QFETCH(unsigned int, mask);
    QFETCH(QStringList, names);

    QCOMPARE(m_enum->SetTypeMask(mask), S_OK);
    QStringList listed;
    // The position lives in the caller's cursor, which starts at 0 and has to be passed back
    // unchanged.
    int cursor = 0;
    // The table has 15 entries, so 100 passes are plenty; the bound keeps an enumeration that
    // never ends from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        // A new Bstr on each pass frees the previous name and offers a null pointer to fill.
        Bstr name;
        int type = -1;
        m_enum->NextGpi(&cursor, &name.b, &type);
        // A null name marks the end, not the HRESULT.
        if (!name.b)
            break;
        QVERIFY2(mask & (1u << type), qPrintable(name.text()));
        QCOMPARE(m_sim->definition(name.text()).type, type);
        listed << name.text();
    }
    QCOMPARE(listed, names);

    // The run stays ended.
    Bstr after;
    int type = -1;
    // Asking again with the cursor left at the end must neither start over nor return a name.
    QCOMPARE(m_enum->NextGpi(&cursor, &after.b, &type), S_FALSE);
    QVERIFY(!after.b);
    // The control side filters by the same mask and must agree in content and order.
    QCOMPARE(m_sim->gpiNames(mask), names);
}

void tst_GpiSimulator::findAndCreate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QUuid>("kind");    // the interface of its kind
    QTest::addColumn<QUuid>("foreign"); // one it must refuse

    // The table carries interface ids as QUuid, which QVariant can hold; findAndCreate() turns
    // them back into IIDs field by field.
    const auto uuid = [](REFIID iid) {
        return QUuid(iid.Data1, iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                     iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
    };
    QTest::newRow("button") << "Play" << int(GPIT_InputBool) << uuid(IID_IVelInputGPI)
                            << uuid(IID_IVelOutputGPI);
    QTest::newRow("LED") << "PlayLED" << int(GPIT_OutputBool) << uuid(IID_IVelOutputGPI)
                         << uuid(IID_IVelInputGPI);
    QTest::newRow("fader") << "Fader" << int(GPIT_InputHandle) << uuid(IID_IGpiInputHandle)
                           << uuid(IID_IGpiOutputHandle);
    QTest::newRow("motor fader") << "Motor" << int(GPIT_OutputHandle) << uuid(IID_IGpiOutputHandle)
                                 << uuid(IID_IGpiInputHandle);
    QTest::newRow("wheel") << "Jog" << int(GPIT_InputWheel) << uuid(IID_IGpiInputWheel)
                           << uuid(IID_IVelInputGPI);
    QTest::newRow("sensor") << "Temp" << int(GPIT_Sensor) << uuid(IID_IGpiSensor)
                            << uuid(IID_IGpiInputHandle);
    QTest::newRow("display") << "LCD" << int(GPIT_OutputText) << uuid(IID_IGpiOutputText)
                             << uuid(IID_IVelOutputGPI);
    QTest::newRow("output command")
        << "Cmd" << int(GPIT_OutputCommand) << uuid(IID_IVelOutputGPI) << uuid(IID_IVelInputGPI);
    // Despite its name, an input command is written through the output interface and refuses the
    // input one.
    QTest::newRow("input command")
        << "Talk" << int(GPIT_InputCommand) << uuid(IID_IVelOutputGPI) << uuid(IID_IVelInputGPI);
    QTest::newRow("auto-detect") << "Aux" << int(GPIT_AutoDetect) << uuid(IID_IVelOutputGPI)
                                 << uuid(IID_IGpiOutputText);
    // A group counts like a button but has no LED, so it lacks the interface that names one.
    QTest::newRow("group") << "One" << int(GPIT_SynchroByExcl) << uuid(IID_IVelInputGPI)
                           << uuid(IID_IGpiInputBoolExt);
}

// The mask is set to the next type, (type + 1) % 13, which always leaves out the type looked for:
// type 12 gives bit 0. Finding and creating by name must work all the same.
void tst_GpiSimulator::findAndCreate()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QUuid, kind);
    QFETCH(QUuid, foreign);
    const auto iid = [](const QUuid &u) {
        IID i{u.data1, u.data2, u.data3, {}};
        std::copy(u.data4, u.data4 + 8, i.Data4);
        return i;
    };

    // Lookup ignores the mask: a plug-in object of another type still learns
    // that the name exists, and compares the type itself.
    QCOMPARE(m_enum->SetTypeMask(1u << ((type + 1) % 13)), S_OK);
    Bstr bname(name);
    int reported = -1;
    int valid = -1;
    QCOMPARE(m_enum->FindGpi(bname.b, &reported, &valid), S_OK);
    QCOMPARE(valid, 1);
    QCOMPARE(reported, type);

    Ref<IUnknown> gpi;
    QCOMPARE(m_enum->CreateGpi(bname.b, &gpi.p), S_OK);
    QVERIFY(gpi);
    Ref<IUnknown> typed;
    QCOMPARE(gpi->QueryInterface(iid(kind), typed.out()), S_OK);
    // Starts as a non-null address, so that the check below can tell a cleared pointer from one
    // left untouched.
    void *refused = &refused; // must be cleared
    QCOMPARE(gpi->QueryInterface(iid(foreign), &refused), E_NOINTERFACE);
    QVERIFY(!refused);
    // COM's identity rule: asked for IUnknown, each interface of an object returns the same
    // pointer. Clients compare objects this way.
    Ref<IUnknown> identity;
    QCOMPARE(typed->QueryInterface(IID_IUnknown, identity.out()), S_OK);
    QCOMPARE(identity.p, gpi.p);
}

// Unknown names, bad arguments and the class object's refusals.
void tst_GpiSimulator::refusals()
{
    // An unknown name, a known one in the wrong case, and a null BSTR.
    for (const QString &name : {QStringLiteral("Nope"), QStringLiteral("play"), QString()}) {
        Bstr bname(name);
        int type = 99;
        int valid = 99;
        // Not finding a name is an answer and not a failure: S_OK with `valid` 0. Creating one,
        // below, does fail.
        QCOMPARE(m_enum->FindGpi(bname.b, &type, &valid), S_OK);
        QCOMPARE(valid, 0);
        Ref<IUnknown> gpi;
        QVERIFY(FAILED(m_enum->CreateGpi(bname.b, &gpi.p)));
        QVERIFY(!gpi);
    }
    Bstr play("Play");
    int value = 0;
    // One null at a time, so that each pointer is shown to be checked by itself.
    QCOMPARE(m_enum->FindGpi(play.b, nullptr, &value), E_POINTER);
    QCOMPARE(m_enum->FindGpi(play.b, &value, nullptr), E_POINTER);
    QCOMPARE(m_enum->CreateGpi(play.b, nullptr), E_POINTER);
    Bstr name;
    QCOMPARE(m_enum->NextGpi(nullptr, &name.b, &value), E_POINTER);
    // A negative cursor is a bad argument; the end of the list would give S_FALSE.
    int cursor = -1;
    QCOMPARE(m_enum->NextGpi(&cursor, &name.b, &value), E_INVALIDARG);
    QVERIFY(!name.b);
    QCOMPARE(m_enum->Reserved4(), E_NOTIMPL);
    QCOMPARE(m_enum->Reserved14(), E_NOTIMPL);

    Ref<IClassFactory> factory;
    const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // The refusal leaves `factory` empty, so the next call can fill it.
    QCOMPARE(DllGetClassObject(other, IID_IClassFactory, factory.out()), CLASS_E_CLASSNOTAVAILABLE);
    QCOMPARE(DllGetClassObject(CLSID_GpiEnumerator, IID_IClassFactory, factory.out()), S_OK);
    Ref<IGpiEnumerator> aggregated;
    // The non-null first argument asks for aggregation. The enumerator merely serves as some outer
    // object.
    QCOMPARE(factory->CreateInstance(m_enum.p, IID_IGpiEnumerator, aggregated.out()),
             CLASS_E_NOAGGREGATION);
    QVERIFY(!aggregated);
    QCOMPARE(factory->CreateInstance(nullptr, IID_IVelInputGPI, aggregated.out()), E_NOINTERFACE);
    // The factory and the enumerator are still referenced, so the server has to stay loaded.
    QCOMPARE(DllCanUnloadNow(), S_FALSE);

    Ref<IVelInputGPI> input;
    create("Play", IID_IVelInputGPI, input);
    QCOMPARE(input->GetCounts(&value, nullptr, &value), E_POINTER);
}

// Press counts a rise and sets the first event, release a fall and the second;
// a press of a pressed button is no change at all.
void tst_GpiSimulator::buttonCountsAndEvents()
{
    Ref<IVelInputGPI> input;
    create("Play", IID_IVelInputGPI, input);
    Bstr firstName, secondName;
    QCOMPARE(input->GetEventNames(&firstName.b, &secondName.b), S_OK);
    QVERIFY(firstName.text() != secondName.text());
    // Opened before the first press: the events are auto-reset, and each wasSet() below reports
    // just the change made since the previous look.
    Event rise(firstName.text());
    Event fall(secondName.text());
    QVERIFY(rise.h && fall.h);

    QCOMPARE(countsOf(input.p), (Counts{0, 0, 0}));
    QVERIFY(m_sim->press("Play"));
    QCOMPARE(countsOf(input.p), (Counts{1, 0, 1}));
    QVERIFY(rise.wasSet());
    QVERIFY(!fall.wasSet());
    QVERIFY(m_sim->press("Play"));
    QCOMPARE(countsOf(input.p), (Counts{1, 0, 1}));
    QVERIFY(!rise.wasSet());
    QVERIFY(m_sim->release("Play"));
    QCOMPARE(countsOf(input.p), (Counts{1, 1, 0}));
    QVERIFY(fall.wasSet());
    // From (1, 1, 0) the three toggles press, release and press again: (2, 1, 1), (2, 2, 0), (3,
    // 2, 1).
    QVERIFY(m_sim->toggle("Play") && m_sim->toggle("Play") && m_sim->toggle("Play"));
    QCOMPARE(countsOf(input.p), (Counts{3, 2, 1}));
    QCOMPARE(m_sim->state("Play"), 1);
    QVERIFY(!m_sim->press("PlayLED")); // not a button
    QVERIFY(!m_sim->press("Nope"));

    Ref<IGpiInputBoolExt> ext;
    QCOMPARE(input->QueryInterface(IID_IGpiInputBoolExt, ext.out()), S_OK);
    Bstr led;
    QCOMPARE(ext->GetProperLEDGPIName(&led.b), S_OK);
    QCOMPARE(led.text(), QStringLiteral("PlayLED"));

    Ref<IGpiInputBoolExt> noLed;
    create("Stop", IID_IGpiInputBoolExt, noLed);
    Bstr none;
    // Having no LED is no error: S_FALSE and a null name.
    QCOMPARE(noLed->GetProperLEDGPIName(&none.b), S_FALSE);
    QVERIFY(!none.b);
}

// Follows Play and Stop through all four combinations. Any is on with at least one pressed, All
// with both, One with exactly one; a group has counters and events of its own, like a button.
void tst_GpiSimulator::synchronisationGroups()
{
    Ref<IVelInputGPI> one;
    create("One", IID_IVelInputGPI, one);
    Bstr riseName, fallName;
    QCOMPARE(one->GetEventNames(&riseName.b, &fallName.b), S_OK);
    Event rise(riseName.text());

    QVERIFY(m_sim->press("Play"));
    QCOMPARE(m_sim->state("Any"), 1);
    QCOMPARE(m_sim->state("All"), 0);
    QCOMPARE(countsOf(one.p), (Counts{1, 0, 1}));
    QVERIFY(rise.wasSet());
    // The second press takes One from 1 to 0, so pressing a button counts as a fall for this
    // group.
    QVERIFY(m_sim->press("Stop"));
    QCOMPARE(m_sim->state("Any"), 1);
    QCOMPARE(m_sim->state("All"), 1);
    QCOMPARE(countsOf(one.p), (Counts{1, 1, 0}));
    // Releasing Play leaves only Stop down, so One rises to (2, 1, 1); releasing Stop then makes
    // it (2, 2, 0).
    QVERIFY(m_sim->release("Play") && m_sim->release("Stop"));
    QCOMPARE(m_sim->state("Any"), 0);
    QCOMPARE(m_sim->state("All"), 0);
    QCOMPARE(countsOf(one.p), (Counts{2, 2, 0}));
}

void tst_GpiSimulator::wheelCounts()
{
    Ref<IGpiInputWheel> wheel;
    create("Jog", IID_IGpiInputWheel, wheel);
    Bstr name;
    QCOMPARE(wheel->GetEventName(&name.b), S_OK);
    Event event(name.text());
    int first = -1, second = -1, third = -1;

    // Positive steps add to the first counter and negative ones, by their size, to the second. 3
    // and then -2 give 3 and 2, and the position is their difference, 1.
    QVERIFY(m_sim->turnWheel("Jog", 3));
    QVERIFY(event.wasSet());
    QVERIFY(m_sim->turnWheel("Jog", -2));
    QCOMPARE(wheel->GetCounts(&first, &second, &third), S_OK);
    QCOMPARE(first, 3);
    QCOMPARE(second, 2);
    QVERIFY(event.wasSet());
    // A turn by 0 is no change, so the event stays unset.
    QVERIFY(m_sim->turnWheel("Jog", 0));
    QVERIFY(!event.wasSet());
    QCOMPARE(m_sim->wheelPosition("Jog"), 1);

    // Counters wrap like hardware counters; the difference stays exact.
    QVERIFY(m_sim->turnWheel("Jog", INT_MIN));
    QVERIFY(m_sim->turnWheel("Jog", INT_MIN));
    // Each INT_MIN adds 2^31 to the second counter. Two of them make 2^32, a full turn of 32 bits,
    // so it reads 2 again and the position is still 1.
    QCOMPARE(wheel->GetCounts(&first, &second, &third), S_OK);
    QCOMPARE(second, 2);
    QCOMPARE(m_sim->wheelPosition("Jog"), 1);
    QVERIFY(!m_sim->turnWheel("Fader", 1));
}

void tst_GpiSimulator::faderAndSensor()
{
    Ref<IGpiInputHandle> fader;
    create("Fader", IID_IGpiInputHandle, fader);
    int minimum = -1, maximum = -1, ignored = -1, raw = -1;
    QCOMPARE(fader->GetRange(&minimum, &maximum, &ignored), S_OK);
    QCOMPARE(minimum, 0);
    QCOMPARE(maximum, 1000);
    QCOMPARE(fader->GetValue(&raw), S_OK);
    // The "value" of the configuration, not the minimum.
    QCOMPARE(raw, 250);
    Bstr faderName;
    QCOMPARE(fader->GetEventName(&faderName.b), S_OK);
    Event faderEvent(faderName.text());
    QVERIFY(m_sim->moveFader("Fader", 1200)); // not clamped: tests may go past the range
    QVERIFY(faderEvent.wasSet());
    QCOMPARE(fader->GetValue(&raw), S_OK);
    QCOMPARE(raw, 1200);
    // The same position again is no change and sets no event.
    QVERIFY(m_sim->moveFader("Fader", 1200));
    QVERIFY(!faderEvent.wasSet());

    Ref<IGpiSensor> sensor;
    create("Temp", IID_IGpiSensor, sensor);
    double low = 0, high = 0, reading = 0;
    QCOMPARE(sensor->GetRange(&low, &high), S_OK);
    QCOMPARE(low, -20.0);
    QCOMPARE(high, 80.0);
    QCOMPARE(sensor->GetValue(&reading), S_OK);
    QCOMPARE(reading, 30.0);
    Bstr sensorName;
    QCOMPARE(sensor->GetEventName(&sensorName.b), S_OK);
    Event sensorEvent(sensorName.text());
    QVERIFY(m_sim->setSensor("Temp", 55.5));
    QVERIFY(sensorEvent.wasSet());
    QCOMPARE(sensor->GetValue(&reading), S_OK);
    QCOMPARE(reading, 55.5);
    QCOMPARE(m_sim->sensorValue("Temp"), 55.5);
    // Each control call refuses a GPI of another type, here a fader, by returning false.
    QVERIFY(!m_sim->setSensor("Fader", 1.0));
}

// Four types that share one interface and must behave alike through it.
void tst_GpiSimulator::outputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("LED") << "PlayLED";
    QTest::newRow("output command") << "Cmd";
    QTest::newRow("input command") << "Talk";
    QTest::newRow("auto-detect") << "Aux";
}

// What the plug-in writes is what the hardware side reads, and watchers hear of it.
void tst_GpiSimulator::outputs()
{
    QFETCH(QString, name);
    Ref<IVelOutputGPI> output;
    create(name, IID_IVelOutputGPI, output);
    QSignalSpy spy(&m_relay, &ChangeRelay::changed);

    QCOMPARE(output->SetState(1), S_OK);
    QCOMPARE(m_sim->state(name), 1);
    // Readable at once, because a change made on this thread is reported before SetState()
    // returns.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), name);
    QCOMPARE(output->SetState(1), S_OK);
    QCOMPARE(spy.count(), 1); // no change, no notification
    // The state is a plain integer, not a flag: negative values are stored and read back.
    QCOMPARE(output->SetState(-7), S_OK);
    int state = 0;
    QCOMPARE(output->GetState(&state), S_OK);
    QCOMPARE(state, -7);
    QCOMPARE(output->GetState(nullptr), E_POINTER);
}

// The pulse ends by itself; only the notification is waited for, never a time.
void tst_GpiSimulator::pulse()
{
    Ref<IVelOutputGPI> led;
    create("PlayLED", IID_IVelOutputGPI, led);
    QSignalSpy spy(&m_relay, &ChangeRelay::changed);

    QCOMPARE(led->Pulse(20), S_OK);
    // Started on this thread: already 1 unless the pulse has already ended.
    QVERIFY(m_sim->state("PlayLED") == 1 || !m_sim->isPulsing("PlayLED"));
    // The history keeps the lengths asked for, which stays exact however fast the pulse ends.
    QCOMPARE(m_sim->pulseHistory("PlayLED"), QList<int>{20});
    // If the pulse ends between this check and the wait, nothing is lost: its notification is
    // queued for this thread, and the wait delivers it.
    if (m_sim->isPulsing("PlayLED"))
        QVERIFY(spy.wait(10000));
    QCOMPARE(m_sim->state("PlayLED"), 0);
    QVERIFY(!m_sim->isPulsing("PlayLED"));

    // Length 0 is a valid pulse that ends as soon as the timer gets to it, hence the polling.
    QCOMPARE(led->Pulse(0), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isPulsing("PlayLED"), 10000);
    QCOMPARE(m_sim->state("PlayLED"), 0);

    // A refused pulse leaves no trace: the history stays at {20, 0} and nothing is running.
    QCOMPARE(led->Pulse(-1), E_INVALIDARG);
    QCOMPARE(m_sim->pulseHistory("PlayLED"), (QList<int>{20, 0}));
    QVERIFY(!m_sim->isPulsing("PlayLED"));
}

void tst_GpiSimulator::pulseRestartAndCancel()
{
    Ref<IVelOutputGPI> led;
    create("PlayLED", IID_IVelOutputGPI, led);
    Ref<IVelOutputGPI> other;
    create("LED2", IID_IVelOutputGPI, other);

    // A short pulse on a long one restarts the interval: the timer, asleep
    // towards the long deadline once the other LED's pulse has ended, must
    // wake for the new one.
    QCOMPARE(led->Pulse(3600 * 1000), S_OK);
    QCOMPARE(other->Pulse(0), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isPulsing("LED2"), 10000);
    // The first length is far beyond the timeout below, so the wait can succeed only if this call
    // replaces the old deadline.
    QCOMPARE(led->Pulse(10), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isPulsing("PlayLED"), 10000);
    QCOMPARE(m_sim->state("PlayLED"), 0);

    // A state written during a pulse stands.
    QCOMPARE(led->Pulse(3600 * 1000), S_OK);
    // Writes the value that the pulse already shows. The write must still cancel the pulse, or its
    // end would later set the LED to 0.
    QCOMPARE(led->SetState(1), S_OK);
    QVERIFY(!m_sim->isPulsing("PlayLED"));
    QCOMPARE(m_sim->state("PlayLED"), 1);

    // A pulse still running when its object is released ends all the same.
    QCOMPARE(other->Pulse(10), S_OK);
    // Drops the test's only reference while the pulse may still be running; from here its end is
    // visible only through the control side.
    other.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isPulsing("LED2"), 10000);
    QCOMPARE(m_sim->state("LED2"), 0);
}

void tst_GpiSimulator::outputHandle()
{
    Ref<IGpiOutputHandle> motor;
    create("Motor", IID_IGpiOutputHandle, motor);
    int minimum = 0, maximum = 0, start = 0, raw = -1;
    QCOMPARE(motor->GetRange(&minimum, &maximum, &start), S_OK);
    QCOMPARE(minimum, -10);
    QCOMPARE(maximum, 10);
    QCOMPARE(start, 1);
    QCOMPARE(motor->GetValue(&raw), S_OK);
    // The configuration gives Motor no value, so it starts at its minimum, -10.
    QCOMPARE(raw, -10);

    QSignalSpy spy(&m_relay, &ChangeRelay::changed);
    // 150 lies far outside the range of -10 to 10 and is neither clamped nor refused.
    QCOMPARE(motor->SetValue(150), S_OK); // stored as sent
    QCOMPARE(m_sim->handleValue("Motor"), 150);
    QCOMPARE(motor->GetValue(&raw), S_OK);
    QCOMPARE(raw, 150);
    QCOMPARE(spy.count(), 1);
}

// The display has 2 lines of 8 characters. Text that does not fit is cut and reported with
// S_FALSE; a line or position that cannot exist gives E_INVALIDARG and changes nothing.
void tst_GpiSimulator::writeText_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("text"); // a null string is sent as a null BSTR
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("lines");

    const QString blank(8, ' ');
    QTest::newRow("start of a line")
        << 0 << 0 << "Hello" << int(S_OK) << QStringList{"Hello   ", blank};
    QTest::newRow("middle of the last line")
        << 1 << 3 << "ab" << int(S_OK) << QStringList{blank, "   ab   "};
    QTest::newRow("the whole width")
        << 0 << 0 << "12345678" << int(S_OK) << QStringList{"12345678", blank};
    // 6 + 4 = 10 is two past the width, so only "ab" is written, in columns 6 and 7.
    QTest::newRow("clipped at the right edge")
        << 0 << 6 << "abcd" << int(S_FALSE) << QStringList{"      ab", blank};
    QTest::newRow("one wider than the display, as a blank line is sent")
        << 1 << 0 << "123456789" << int(S_FALSE) << QStringList{blank, "12345678"};
    // Column 8 is just past the last one. Nothing fits, yet this counts as clipping and not as a
    // bad argument.
    QTest::newRow("position at the width")
        << 0 << 8 << "x" << int(S_FALSE) << QStringList{blank, blank};
    // Adding the text length to this position would overflow an int, so the room left has to be
    // worked out without that sum.
    QTest::newRow("position at INT_MAX")
        << 0 << INT_MAX << "xyz" << int(S_FALSE) << QStringList{blank, blank};
    // Lines count from 0, so 2 is the first invalid one.
    QTest::newRow("line past the last, as the blanking sends")
        << 2 << 0 << "x" << int(E_INVALIDARG) << QStringList{blank, blank};
    QTest::newRow("negative line")
        << -1 << 0 << "x" << int(E_INVALIDARG) << QStringList{blank, blank};
    QTest::newRow("INT_MIN line") << INT_MIN << 0 << "x" << int(E_INVALIDARG)
                                  << QStringList{blank, blank};
    QTest::newRow("negative position")
        << 0 << -1 << "x" << int(E_INVALIDARG) << QStringList{blank, blank};
    // Null and empty text both succeed and write nothing, so neither blanks the line.
    QTest::newRow("null text") << 0 << 0 << QString() << int(S_OK) << QStringList{blank, blank};
    QTest::newRow("empty text") << 0 << 0 << "" << int(S_OK) << QStringList{blank, blank};
    // Each of the two characters is one UTF-16 unit and fills one column: 1 blank, 2 characters
    // and 5 blanks make 8.
    QTest::newRow("characters beyond Latin-1")
        << 0 << 1 << QStringLiteral("\u00e9\u20ac") << int(S_OK)
        << QStringList{QStringLiteral(" \u00e9\u20ac     "), blank};
}

void tst_GpiSimulator::writeText()
{
    QFETCH(int, line);
    QFETCH(int, pos);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QStringList, lines);

    Ref<IGpiOutputText> display;
    create("LCD", IID_IGpiOutputText, display);
    int countLines = 0, countChars = 0;
    QCOMPARE(display->GetSize(&countLines, &countChars), S_OK);
    QCOMPARE(countLines, 2);
    QCOMPARE(countChars, 8);

    Bstr btext(text);
    // Cast because the column holds the result as an int and QCOMPARE needs equal types.
    QCOMPARE(int(display->WriteText(line, pos, btext.b)), result);
    // init() configured the table anew, so the display was blank and the lines show this one
    // write.
    QCOMPARE(m_sim->displayLines("LCD"), lines);
}

// Objects are reference counted on their own: neither releasing the enumerator
// nor replacing the table takes them away from a holder.
void tst_GpiSimulator::objectsOutliveEnumeratorAndTable()
{
    Ref<IVelOutputGPI> led;
    Ref<IVelInputGPI> button;
    create("PlayLED", IID_IVelOutputGPI, led);
    create("Play", IID_IVelInputGPI, button);
    Bstr riseName, fallName;
    QCOMPARE(button->GetEventNames(&riseName.b, &fallName.b), S_OK);
    m_enum.reset();
    QCOMPARE(led->SetState(1), S_OK);
    QCOMPARE(m_sim->state("PlayLED"), 1);

    QSignalSpy spy(&m_relay, &ChangeRelay::changed);
    QVERIFY(m_sim->configure(QString())); // the built-in set, which has its own Play
    // The LED is no longer in the table, but the held object still takes and returns states.
    QCOMPARE(led->SetState(0), S_OK);
    int state = -1;
    QCOMPARE(led->GetState(&state), S_OK);
    QCOMPARE(state, 0);
    // Goes by name and so reaches the Play of the new table; the old button must not count it.
    QVERIFY(m_sim->press("Play"));
    QCOMPARE(countsOf(button.p), (Counts{0, 0, 0})); // the retired GPI is not the new one
    // Opening by name succeeds as long as someone holds the event, here the retired button.
    Event stillOpen(riseName.text());
    QVERIFY(stillOpen.h);
    QStringList heard;
    // The const view keeps the range-for from detaching the spy's list.
    for (const QList<QVariant> &arguments : qAsConst(spy))
        heard << arguments.at(0).toString();
    // The press of the new Play is heard; the SetState(0) on the retired LED, made while the spy
    // was listening, is not.
    QVERIFY2(heard.contains("Play"), qPrintable(heard.join(' ')));
    QVERIFY2(!heard.contains("PlayLED"), "a retired GPI changes silently");
}

void tst_GpiSimulator::configErrorLine_data()
{
    QTest::addColumn<QByteArray>("text"); // a null text leaves the file missing
    QTest::addColumn<QString>("node");    // or makes this in its place
    QTest::addColumn<QString>("problem");

    QTest::newRow("missing file") << QByteArray() << QString() << "cannot read the file";
    // QByteArray("") is empty but not null, so the file is created with no content; the row above
    // leaves it missing.
    QTest::newRow("empty file") << QByteArray("") << QString() << "the file is empty";
    QTest::newRow("parse error") << QByteArray(R"({"gpis": [}")") << QString()
                                 << "JSON parse error at offset";
    QTest::newRow("unknown type") << QByteArray(R"({"gpis": [{"name": "A", "type": "Lamp"}]})")
                                  << QString() << "unknown type \"Lamp\"";
    // The JSON escape decodes to a real line feed, which the message has to show as a blank to
    // remain one line.
    QTest::newRow("line feed in a field name")
        << QByteArray(R"({"gpis": [{"name": "A", "type": "GPIT_InputBool", "x\ny": 1}]})")
        << QString() << "unknown field \"x y\"";
    // Opening a FIFO without a writer would never return.
    QTest::newRow("FIFO") << QByteArray() << "fifo"
                          << "not a regular file";
    QTest::newRow("directory") << QByteArray() << "directory"
                               << "not a regular file";
}

// A bad file: one warning line naming the file and the problem, and no GPIs at all.
void tst_GpiSimulator::configErrorLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, node);
    QFETCH(QString, problem);
    // The row's name makes the path unique, so no row finds a file or node left by another.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".json");
    if (!text.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    if (node == "fifo" && !SpecialFiles::makeFifo(path))
        QSKIP("This system's file system has no FIFO");
    if (node == "directory")
        QVERIFY(QDir().mkdir(path));

    // Static because a message handler is a plain function pointer, so the lambda cannot capture.
    // It outlives a row and must be cleared for the next.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            messages << QStringLiteral("%1|%2|%3")
                            .arg(type)
                            .arg(QString::fromLatin1(context.category), message);
        });
    const bool ok = m_sim->configure(path);
    // Restored before any check: a failing QVERIFY returns at once and would leave the handler
    // installed for later tests.
    qInstallMessageHandler(previous);

    QVERIFY(!ok);
    QCOMPARE(messages.size(), 1);
    const QString line = messages.first();
    // The handler joined type, category and text with bars, so the start of the line shows a
    // warning in the GPISimulator category.
    QVERIFY2(line.startsWith(QStringLiteral("%1|GPISimulator|").arg(QtWarningMsg)),
             qPrintable(line));
    QVERIFY2(line.contains(path + ": "), qPrintable(line));
    QVERIFY2(line.contains(problem), qPrintable(line));
    QVERIFY2(!line.contains('\n'), qPrintable(line));
    QVERIFY(m_sim->configError().contains(problem));

    // init() had loaded a good table, so an empty list shows that a bad file replaces it and does
    // not leave the old one in place.
    QVERIFY(m_sim->gpiNames().isEmpty());
    int cursor = 0;
    Bstr name;
    int type = -1;
    // This enumerator was created before the bad file was loaded and must see the emptied table as
    // well.
    QCOMPARE(m_enum->NextGpi(&cursor, &name.b, &type), S_FALSE);
    QVERIFY(!name.b);
    Bstr play("Play");
    int valid = -1;
    QCOMPARE(m_enum->FindGpi(play.b, &type, &valid), S_OK);
    QCOMPARE(valid, 0);
    QVERIFY(!m_sim->press("Play"));

    // A good file brings the simulator back and clears the stored error.
    QVERIFY(m_sim->configure(m_config));
    QVERIFY(m_sim->configError().isEmpty());
}

// The hardware side and the plug-in's threads at once: every change is counted
// once and the counters never go back.
void tst_GpiSimulator::freeThreaded()
{
    Ref<IVelInputGPI> input;
    create("Play", IID_IVelInputGPI, input);
    Ref<IVelOutputGPI> led;
    create("PlayLED", IID_IVelOutputGPI, led);
    constexpr int kToggles = 2000;
    // The threads only record into atomics; the checks run on the test thread after the joins.
    std::atomic<bool> done{false};
    std::atomic<bool> monotonic{true};

    std::thread reader([&] {
        long last = 0;
        while (!done) {
            const Counts c = countsOf(input.p);
            const long sum = long(c.first) + c.second;
            // Each change raises one counter by 1, so the sum can only grow, provided that both
            // counters are read in one consistent step.
            if (sum < last)
                monotonic = false;
            last = sum;
            // Writes the LED while the other thread pulses it, so that writes, pulse starts and
            // pulse ends meet.
            led->SetState(int(sum % 2));
        }
    });
    std::thread pulser([&] {
        for (int i = 0; i < 200; ++i)
            led->Pulse(0);
    });
    // No check may stand between here and the joins: its early return would destroy a running
    // std::thread, which terminates the process.
    for (int i = 0; i < kToggles; ++i)
        m_sim->toggle("Play");
    pulser.join();
    // Has to come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();

    const Counts c = countsOf(input.p);
    // 2000 toggles from the released state are 1000 presses and 1000 releases, so the sum is 2000
    // and the state is back at 0.
    QCOMPARE(c.first + c.second, kToggles);
    QCOMPARE(c.state, 0);
    QVERIFY(monotonic);
    // The last pulse may still be on its way out; wait for it, so that none is left running for
    // cleanup().
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isPulsing("PlayLED"), 10000);
}

// Queued notifications and the waits need an event loop, but no window system.
QTEST_GUILESS_MAIN(tst_GpiSimulator)
#include "tst_gpisimulator.moc"
