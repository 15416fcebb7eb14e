// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// All eleven types in one QML engine, created from QML, renamed, read, written
// and destroyed at random for a bounded time, while server threads storm the
// inputs with events, the server fails at random and now and then holds its
// calls. Afterwards every survivor follows its GPI exactly, and once all are
// gone nothing is left: no server object or reference, no BSTR, no event
// handle, no thread. A watchdog aborts the run if it stops making progress.
//
// GPI_STRESS_SECONDS sets the run time (default 60, 20 in sanitizer builds) and
// raises Qt Test's function time-out to match;
// GPI_STRESS_SEED the random seed.
#include "core/gpipool.h"
#include "gpitestfixture.h"
#include "gpitesttypes.h"
#include "storm.h"
#include "watchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define GPI_STRESS_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GPI_STRESS_TSAN 1
#endif
#endif
#if defined(GPI_STRESS_TSAN) || defined(__SANITIZE_ADDRESS__)
#define GPI_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GPI_STRESS_SANITIZED 1
#endif
#endif

namespace {

#ifdef GPI_STRESS_SANITIZED
constexpr int kDefaultSeconds = 20;
// Sanitized code runs ten times slower or more: the floor is lowered with it.
constexpr int kMinimumObjects = 1000;
constexpr int kStallLimitSeconds = 180;
#else
constexpr int kDefaultSeconds = 60;
constexpr int kMinimumObjects = 10000;
constexpr int kStallLimitSeconds = 60;
#endif
constexpr int kMaxAlive = 1000;
constexpr int kLowWater = 100;
constexpr int kOpsPerIteration = 50;
constexpr int kGpisPerType = 6;
constexpr int kStorms = 3;
constexpr int kStormBurst = 60;
constexpr int kSettleTimeoutMs = 60000;

using Role = TestFamily;

struct Kind
{
    const char *qmlName;
    GpiType type;
    Role role;
    const char *binding;
};

// Every type of the module; the list is run against auto-detect GPIs.
const std::vector<Kind> kKinds = [] {
    std::vector<Kind> kinds;
    for (const TestType &type : testTypes())
        kinds.push_back({type.qmlName, type.family == Role::List ? GPIT_AutoDetect : type.gpiType,
                         type.family, type.binding});
    return kinds;
}();
constexpr int kKindCount = kTestTypeCount;

// Every method the plug-in calls, and the factory that makes enumerators.
const char *const kFaultMethods[] = {
    "SetTypeMask",    "FindGpi",       "CreateGpi",     "NextGpi",
    "QueryInterface", "GetCounts",     "GetEventNames", "GetProperLEDGPIName",
    "GetValue",       "GetEventName",  "GetRange",      "GetState",
    "SetState",       "Pulse",         "SetValue",      "GetSize",
    "WriteText",      "CreateInstance"};
const HRESULT kFaultResults[] = {E_FAIL, E_OUTOFMEMORY, E_POINTER, E_NOINTERFACE, E_HANDLE};

// Calls of a creation or fetch that the slow server holds for a moment.
const char *const kSlowMethods[] = {"FindGpi",      "FindGpi", "NextGpi", "GetEventNames",
                                    "GetEventName", "GetSize", "GetRange"};

// What QML writes to a state output.
const int kStates[] = {0, 1, 0, 1, 5, -1, INT_MAX, INT_MIN};

QString gpiName(int type, int index)
{
    return gpiTypeName(GpiType(type)).mid(5) + QLatin1Char('.') + QString::number(index);
}

long taskCount()
{
    return long(QDir(QStringLiteral("/proc/self/task"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .size());
}

// Holds one kind of server call for a few milliseconds at a time, from a
// thread of its own: the server is slow, not the test waiting for a result.
// The object's thread may then block in a destructor or accessor until the
// hold ends, which is what a slow server does to it.
class SlowServer
{
public:
    SlowServer(FakeGpiServer &server, quint32 seed)
        : m_server(server), m_random(seed), m_thread([this] { run(); })
    {}
    ~SlowServer() { stop(); }
    SlowServer(const SlowServer &) = delete;
    SlowServer &operator=(const SlowServer &) = delete;

    // Releases what it holds and ends its thread.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    int holds() const { return m_holds.load(); }
    // Index + 1 of the method held now, 0 for none; for the watchdog.
    int holding() const { return m_holding.load(); }

private:
    // Returns true once stopped.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
    }
    void run()
    {
        for (;;) {
            const int index = int(m_random.bounded(quint32(std::size(kSlowMethods))));
            const QString method = QLatin1String(kSlowMethods[index]);
            m_holding = index + 1;
            m_server.hold(method);
            ++m_holds;
            const bool stopped = pause(1 + int(m_random.bounded(8)));
            m_server.release(method);
            m_holding = 0;
            if (stopped || pause(2 + int(m_random.bounded(20))))
                return;
        }
    }

    FakeGpiServer &m_server;
    QRandomGenerator m_random;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<int> m_holds{0};
    std::atomic<int> m_holding{0};
    std::thread m_thread;
};

int stressSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariable("GPI_STRESS_SECONDS").toInt(&ok);
    return ok && seconds > 0 ? seconds : kDefaultSeconds;
}

// Qt Test ends a test function after 300 s unless told otherwise, and reads
// that once, before the first function: a longer run raises it in time.
void raiseFunctionTimeout()
{
    if (qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        return;
    const qint64 ms = (qint64(stressSeconds()) + 2 * kStallLimitSeconds + 300) * 1000;
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::min<qint64>(ms, INT_MAX)));
}
Q_CONSTRUCTOR_FUNCTION(raiseFunctionTimeout)

} // namespace

class tst_Stress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stress();

private:
    struct Entry
    {
        QObject *object;
        int kind;
        QString requested; // the name the object ends with once idle
    };

    const Kind &kindOf(const Entry &entry) const { return kKinds[entry.kind]; }
    // Tells the watchdog what the run does now, should it never return.
    void note(const char *what, const Entry &entry);
    QString pickName(const Kind &kind);
    QString randomText();
    void buildModel();
    void stormBurst(QRandomGenerator &random);
    void injectFault();

    bool create();
    void destroy(size_t index);
    void rename(Entry &entry, const QString &name);
    void read(Entry &entry);
    void write(Entry &entry);
    void step(int target);
    bool idle() const;
    void settle(QStringList *failures);
    QStringList mismatches(const std::vector<Entry> &inputs, bool afterChange);

    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
    Watchdog *m_watchdog = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
    QRandomGenerator m_random;
    std::vector<Entry> m_alive;
    QStringList m_inputGpis; // known input GPIs, stormed

    // Figures.
    int m_created[kKindCount] = {};
    qint64 m_operations = 0;
    int m_renames = 0;
    int m_destroyedInFlight = 0;
    int m_faults = 0;
    int m_peakAlive = 0;
    int m_serverless = 0; // survivors made without an enumerator
    int m_sharing = 0;    // survivors on a GPI that another survivor holds too
    std::atomic<int> m_aliveCount{0};
    std::atomic<long> m_events{0};
};

void tst_Stress::initTestCase()
{
    // One line per creation would drown the run.
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("GPI_STRESS_SEED").toUInt(&ok);
    m_random.seed(ok ? seed : 20240612u);
    qInfo("seed %u", ok ? seed : 20240612u);
}

void tst_Stress::cleanupTestCase()
{
    for (const Entry &entry : m_alive)
        delete entry.object;
    m_alive.clear();
    m_components.clear();
    m_engine.reset();
    m_fixture.stopServer();
}

void tst_Stress::buildModel()
{
    FakeGpiServer &server = this->server();
    for (int type = GPIT_OutputBool; type <= GPIT_AutoDetect; ++type) {
        for (int i = 0; i < kGpisPerType; ++i) {
            FakeGpi gpi;
            gpi.name = gpiName(type, i);
            gpi.type = GpiType(type);
            gpi.ledName = i % 2 ? QStringLiteral("LED.%1").arg(i) : QString();
            // Reversed and empty ranges too.
            gpi.rangeMin = int(m_random.bounded(-50, 50));
            gpi.rangeMax = i == 0 ? gpi.rangeMin : int(m_random.bounded(-50, 150));
            gpi.rangeThird = int(m_random.bounded(2));
            gpi.sensorMin = m_random.bounded(-10.0);
            gpi.sensorMax = i == 0 ? gpi.sensorMin : 1.0 + m_random.bounded(50.0);
            gpi.textLines = int(m_random.bounded(4));
            gpi.textChars = int(m_random.bounded(30));
            server.addGpi(gpi);
            if (gpiIsInput(type))
                m_inputGpis << gpi.name;
        }
    }
}

QString tst_Stress::pickName(const Kind &kind)
{
    const int roll = int(m_random.bounded(100));
    if (roll < 60 && kind.role != Role::List)
        return gpiName(kind.type, int(m_random.bounded(kGpisPerType)));
    if (roll < 75)
        return gpiName(int(m_random.bounded(GPIT_AutoDetect + 1)),
                       int(m_random.bounded(kGpisPerType)));
    if (roll < 92)
        return QStringLiteral("Missing.%1").arg(m_random.bounded(4));
    return QString();
}

QString tst_Stress::randomText()
{
    static const QString alphabet = QStringLiteral("abcXYZ 019-\r\x00e9\x20ac");
    QString text;
    const int lines = int(m_random.bounded(6));
    for (int l = 0; l < lines; ++l) {
        const int length = int(m_random.bounded(35));
        for (int c = 0; c < length; ++c)
            text += alphabet.at(int(m_random.bounded(alphabet.size())));
        if (l + 1 < lines || m_random.bounded(5) != 0)
            text += QLatin1Char('\n');
    }
    return text;
}

void tst_Stress::stormBurst(QRandomGenerator &random)
{
    FakeGpiServer &server = this->server();
    for (int n = 0; n < kStormBurst; ++n) {
        const QString &name = m_inputGpis.at(int(random.bounded(m_inputGpis.size())));
        const int roll = int(random.bounded(10));
        if (name.startsWith(QLatin1String("InputBool"))) {
            if (roll < 8)
                server.toggle(name);
            else if (roll == 8)
                server.changeInput(name, int(random.bounded(-1, 3)));
            else // a jump of more than ten, or backwards
                server.setInputCounts(name, int(random.bounded(100)), int(random.bounded(100)),
                                      int(random.bounded(2)));
        } else if (name.startsWith(QLatin1String("InputHandle"))) {
            server.setHandleValue(name, int(random.bounded(-100, 200)));
        } else if (name.startsWith(QLatin1String("InputWheel"))) {
            server.turnWheel(name, int(random.bounded(-5, 6)));
        } else {
            server.setSensorValue(name, random.bounded(60.0) - 10.0);
        }
        ++m_events;
    }
}

void tst_Stress::injectFault()
{
    const char *method = kFaultMethods[m_random.bounded(quint32(std::size(kFaultMethods)))];
    auto out = m_random.bounded(2) ? FakeGpiServer::OutParams::Written
                                   : FakeGpiServer::OutParams::Untouched;
    // An enumerator handed out with a failure would be a broken server, not
    // one that fails; an object or a string handed out with one stays the
    // server's.
    for (const char *handsOut : {"CreateInstance", "CreateGpi", "GetEventNames", "GetEventName",
                                 "GetProperLEDGPIName", "NextGpi"}) {
        if (qstrcmp(method, handsOut) == 0)
            out = FakeGpiServer::OutParams::Untouched;
    }
    // Now and then a success that writes nothing.
    HRESULT result = kFaultResults[m_random.bounded(quint32(std::size(kFaultResults)))];
    if (m_random.bounded(5) == 0) {
        result = S_OK;
        out = FakeGpiServer::OutParams::Untouched;
    }
    const QString gpi = m_random.bounded(2) ? QString()
                                            : gpiName(int(m_random.bounded(GPIT_AutoDetect + 1)),
                                                      int(m_random.bounded(kGpisPerType)));
    server().setFault(QLatin1String(method), result, out, 1 + int(m_random.bounded(8)), gpi);
    ++m_faults;
}

void tst_Stress::note(const char *what, const Entry &entry)
{
    if (m_watchdog)
        m_watchdog->kick(std::string(what) + ' ' + kindOf(entry).qmlName + " named \"" +
                         entry.object->property("name").toString().toStdString() + "\"");
}

bool tst_Stress::create()
{
    const int kind = int(m_random.bounded(kKindCount));
    QObject *object = m_components[size_t(kind)]->create();
    if (!object) {
        qWarning() << m_components[size_t(kind)]->errorString();
        return false;
    }
    m_alive.push_back({object, kind, QString()});
    m_aliveCount = int(m_alive.size());
    m_peakAlive = qMax(m_peakAlive, int(m_alive.size()));
    ++m_created[kind];
    ++m_operations;
    Entry &entry = m_alive.back();
    note("setting up a new", entry);
    if (kindOf(entry).role == Role::List && m_random.bounded(2))
        entry.object->setProperty("type", gpiTypeName(GpiType(m_random.bounded(14))));
    else if (m_random.bounded(5) != 0)
        rename(entry, pickName(kindOf(entry)));
    return true;
}

void tst_Stress::destroy(size_t index)
{
    Entry &entry = m_alive[index];
    note("destroying", entry);
    // Its creation (or a fetch) still runs or waits.
    if (entry.requested != entry.object->property("name").toString())
        ++m_destroyedInFlight;
    delete entry.object;
    entry = m_alive.back();
    m_alive.pop_back();
    m_aliveCount = int(m_alive.size());
    ++m_operations;
}

void tst_Stress::rename(Entry &entry, const QString &name)
{
    note("renaming", entry);
    // The last write wins, also one of the committed name while another
    // creation runs or waits.
    entry.requested = name;
    entry.object->setProperty("name", name);
    ++m_renames;
    ++m_operations;
}

void tst_Stress::read(Entry &entry)
{
    note("reading", entry);
    QObject *object = entry.object;
    switch (kindOf(entry).role) {
    case Role::StateInput: {
        QString led;
        QMetaObject::invokeMethod(object, "properLEDGPIName", Q_RETURN_ARG(QString, led));
        object->property("state");
        break;
    }
    case Role::WheelInput:
    case Role::StateOutput:
    case Role::BoolOutput:
        object->property("state");
        break;
    case Role::HandleInput:
    case Role::Sensor:
    case Role::HandleOutput:
        object->property("value");
        break;
    case Role::TextOutput:
        object->property("text");
        object->property("countLines");
        break;
    case Role::List:
        object->property("list");
        object->property("type");
        break;
    }
    object->property("isValid");
    ++m_operations;
}

void tst_Stress::write(Entry &entry)
{
    static const double values[] = {0.0,
                                    0.5,
                                    1.0,
                                    -0.25,
                                    1.5,
                                    1e12,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()};
    note("writing", entry);
    QObject *object = entry.object;
    switch (kindOf(entry).role) {
    case Role::BoolOutput:
        if (m_random.bounded(3) == 0) {
            QMetaObject::invokeMethod(object, "pulseState",
                                      Q_ARG(int, int(m_random.bounded(-10, 500))));
            break;
        }
        Q_FALLTHROUGH();
    case Role::StateOutput:
        object->setProperty("state", kStates[m_random.bounded(quint32(std::size(kStates)))]);
        break;
    case Role::HandleOutput:
        object->setProperty("value", m_random.bounded(4)
                                         ? m_random.bounded(1.5)
                                         : values[m_random.bounded(quint32(std::size(values)))]);
        break;
    case Role::TextOutput:
        if (m_random.bounded(2)) {
            object->setProperty("text", randomText());
        } else {
            QMetaObject::invokeMethod(
                object, "qSetOutputText", Q_ARG(int, int(m_random.bounded(-1, 5))),
                Q_ARG(int, int(m_random.bounded(-1, 35))), Q_ARG(QString, randomText().left(12)));
        }
        break;
    case Role::List: {
        const int type = int(m_random.bounded(15));
        object->setProperty("type",
                            type == 14 ? QStringLiteral("Foo") : gpiTypeName(GpiType(type)));
        break;
    }
    default: // inputs: QML cannot write them
        read(entry);
        return;
    }
    ++m_operations;
}

void tst_Stress::step(int target)
{
    const int alive = int(m_alive.size());
    const int roll = int(m_random.bounded(100));
    if (alive == 0 || (roll < 35 && alive < target && alive < kMaxAlive)) {
        QVERIFY(create());
        return;
    }
    const size_t index = m_random.bounded(quint32(alive));
    if (roll < 35 && alive > target) {
        destroy(index);
        return;
    }
    Entry &entry = m_alive[index];
    const int what = int(m_random.bounded(100));
    if (what < 30) {
        rename(entry, pickName(kindOf(entry)));
    } else if (what < 50) {
        read(entry);
    } else if (what < 80) {
        write(entry);
    } else if (what < 88) {
        // Destroyed with its creation or fetch just started or parked.
        if (kindOf(entry).role == Role::List && m_random.bounded(2))
            write(entry);
        else
            rename(entry, pickName(kindOf(entry)));
        destroy(index);
    } else if (what < 92) {
        destroy(index);
    } else {
        // Two names in a row: the second parks behind the first.
        rename(entry, pickName(kindOf(entry)));
        rename(entry, pickName(kindOf(entry)));
    }
}

bool tst_Stress::idle() const
{
    for (const Entry &entry : m_alive) {
        if (entry.object->property("name").toString() != entry.requested)
            return false;
    }
    return true;
}

// Every survivor moves to a settle GPI with values the test chose, so that
// what it shows can be compared with the server exactly. Inputs of a kind
// share a few GPIs, as the inputs of a console share a key; each text
// display has one of its own, since two writers on one display interleave.
void tst_Stress::settle(QStringList *failures)
{
    FakeGpiServer &server = this->server();
    std::vector<Entry> inputs;
    std::vector<Entry> outputs;
    std::vector<Entry> lists;
    QHash<QString, int> users;
    std::vector<std::unique_ptr<QSignalSpy>> fetched;
    for (Entry &entry : m_alive) {
        const Kind &kind = kindOf(entry);
        if (kind.role == Role::List) {
            lists.push_back(entry);
            continue;
        }
        const QString name =
            kind.role == Role::TextOutput
                ? QStringLiteral("Settle.%1.%2").arg(entry.kind).arg(outputs.size())
                : QStringLiteral("Settle.%1.%2").arg(entry.kind).arg(users.size() % 3);
        if (!server.hasGpi(name)) {
            FakeGpi gpi;
            gpi.name = name;
            gpi.type = kind.type;
            gpi.first = int(m_random.bounded(50));
            gpi.second = int(m_random.bounded(50));
            gpi.state = int(m_random.bounded(2));
            gpi.rangeMin = int(m_random.bounded(-100, 100));
            gpi.rangeMax = gpi.rangeMin + 1 + int(m_random.bounded(500));
            gpi.rawValue = int(m_random.bounded(-100, 600));
            gpi.sensorMin = m_random.bounded(-20.0);
            gpi.sensorMax = gpi.sensorMin + 0.5 + m_random.bounded(100.0);
            gpi.sensorValue = m_random.bounded(80.0);
            gpi.textLines = 1 + int(m_random.bounded(3));
            gpi.textChars = 4 + int(m_random.bounded(20));
            server.addGpi(gpi);
        }
        ++users[name];
        rename(entry, name);
        (isInput(kind.role) ? inputs : outputs).push_back(entry);
    }
    // Listed once the model is complete.
    for (const Entry &entry : lists) {
        fetched.push_back(std::make_unique<QSignalSpy>(entry.object, SIGNAL(typeChange())));
        const int type = int(m_random.bounded(GPIT_AutoDetect + 1));
        entry.object->setProperty("type", gpiTypeName(GpiType(type)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kSettleTimeoutMs);
    int shared = 0;
    for (int count : qAsConst(users))
        shared += count > 1 ? count : 0;
    m_sharing = shared;

    // Made while the server refused enumerators, an object never reaches the
    // server, whatever its name: it must read its defaults.
    const auto connectedOnly = [&](std::vector<Entry> &entries) {
        std::vector<Entry> connected;
        for (const Entry &entry : entries) {
            if (entry.object->property("isValid").toInt() != 0) {
                connected.push_back(entry);
                continue;
            }
            ++m_serverless;
            const Role role = kindOf(entry).role;
            if (!isInput(role))
                continue;
            const char *property =
                role == Role::StateInput || role == Role::WheelInput ? "state" : "value";
            if (entry.object->property(property).toDouble() != 0.0)
                *failures << QStringLiteral("%1 without enumerator reads %2")
                                 .arg(QLatin1String(kindOf(entry).qmlName))
                                 .arg(entry.object->property(property).toDouble());
        }
        entries.swap(connected);
    };
    connectedOnly(inputs);
    connectedOnly(outputs);
    // The set-up itself tells the bindings: they show the server's value.
    *failures += mismatches(inputs, true);
    if (!failures->isEmpty())
        return;

    // One change per GPI, through the server's events, seen by every input
    // on it; a wheel twice, since only its moves are defined.
    QHash<QString, int> positions;
    QSet<QString> changed;
    for (const Entry &entry : inputs) {
        const QString name = entry.requested;
        if (kindOf(entry).role == Role::WheelInput)
            positions.insert(QString::number(quintptr(entry.object)),
                             entry.object->property("state").toInt());
        if (changed.contains(name))
            continue;
        changed.insert(name);
        switch (kindOf(entry).role) {
        case Role::StateInput:
            server.toggle(name);
            break;
        case Role::HandleInput:
            server.setHandleValue(name, server.gpi(name).rawValue + 1 + int(m_random.bounded(50)));
            break;
        case Role::Sensor:
            server.setSensorValue(name, server.gpi(name).sensorValue + 0.5);
            break;
        default:
            server.turnWheel(name, 3);
            break;
        }
    }
    const auto wheelsAt = [&](int moved) {
        for (const Entry &entry : inputs) {
            if (kindOf(entry).role != Role::WheelInput)
                continue;
            const int expected = positions.value(QString::number(quintptr(entry.object))) + moved;
            if (entry.object->property("state").toInt() != expected ||
                entry.object->property("seen").toInt() != expected)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(wheelsAt(3), kSettleTimeoutMs);
    for (const QString &name : qAsConst(changed)) {
        if (server.gpi(name).type == GPIT_InputWheel)
            server.turnWheel(name, -7);
    }
    QTRY_VERIFY_WITH_TIMEOUT(wheelsAt(-4), kSettleTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(mismatches(inputs, true).isEmpty(), kSettleTimeoutMs);
    *failures += mismatches(inputs, true);

    // Outputs: one write from QML each (a whole text for a display, whose
    // stored bytes then decode as they were written), then the server holds
    // what they read. A state output is not told of what others or a failed
    // read did to its GPI, nor of a rename that finds its state there
    // already: QML may have seen another state until a write that calls
    // SetState, so its write is of a state it does not read yet.
    for (Entry &entry : outputs) {
        const Role role = kindOf(entry).role;
        if (role == Role::TextOutput) {
            entry.object->setProperty("text", randomText());
        } else if (role == Role::StateOutput || role == Role::BoolOutput) {
            const int current = entry.object->property("state").toInt();
            int state = current;
            while (state == current)
                state = kStates[m_random.bounded(quint32(std::size(kStates)))];
            entry.object->setProperty("state", state);
        } else {
            write(entry);
        }
    }
    for (const Entry &entry : outputs) {
        const Role role = kindOf(entry).role;
        const FakeGpi gpi = server.gpi(entry.requested);
        QObject *object = entry.object;
        QString mismatch;
        if (role == Role::HandleOutput) {
            const float span = float(gpi.rangeMax) - float(gpi.rangeMin);
            const double expected = double(float(qint64(gpi.rawValue) - gpi.rangeMin) / span);
            if (double(object->property("value").toFloat()) != expected)
                mismatch = QString::number(expected);
        } else if (role == Role::TextOutput) {
            const QStringList display = server.display(entry.requested);
            const QStringList lines = object->property("text").toString().split(QLatin1Char('\n'));
            const int count = object->property("countLines").toInt();
            for (int i = 0; i < count; ++i) {
                const QByteArray bytes = lines.value(i).toUtf8();
                const int length =
                    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(), nullptr, 0);
                QString ansi(length, QChar());
                MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(),
                                    reinterpret_cast<WCHAR *>(ansi.data()), length);
                const QString shown = display.value(i);
                if (!shown.startsWith(ansi) || shown.mid(ansi.size()).trimmed().size() != 0)
                    mismatch = QStringLiteral("line %1 shows \"%2\"").arg(i).arg(shown);
            }
        } else if (object->property("state").toInt() != gpi.state ||
                   (users.value(entry.requested) == 1 &&
                    object->property("seen").toInt() != gpi.state)) {
            mismatch = QString::number(gpi.state);
        }
        if (!mismatch.isEmpty())
            *failures << QStringLiteral("%1 on %2: reads %3, server %4")
                             .arg(QLatin1String(kindOf(entry).qmlName), entry.requested,
                                  object
                                      ->property(role == Role::TextOutput     ? "text"
                                                 : role == Role::HandleOutput ? "value"
                                                                              : "state")
                                      .toString(),
                                  mismatch);
    }

    // Lists: every name of the type, in the server's order, once the fetch
    // for the type written last has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            GpiPool::pool()->waitForDone();
            return std::all_of(fetched.begin(), fetched.end(),
                               [](const auto &spy) { return spy->count() > 0; });
        }(),
        kSettleTimeoutMs);
    GpiPool::pool()->waitForDone();
    QCoreApplication::processEvents();
    for (const Entry &entry : lists) {
        const QString typeName = entry.object->property("type").toString();
        QStringList expected;
        const GpiType listed = gpiTypeFromName(typeName);
        for (int i = 0; i < server.gpiCount(); ++i) {
            if (server.gpiAt(i).type == listed)
                expected << server.gpiAt(i).name;
        }
        // Empty only for a list made while the server refused enumerators.
        const QStringList list = entry.object->property("list").toStringList();
        if (list.isEmpty())
            ++m_serverless;
        else if (list != expected)
            *failures << QStringLiteral("list of %1: %2 names, server %3")
                             .arg(typeName)
                             .arg(list.size())
                             .arg(expected.size());
    }
}

// Inputs whose value differs from their GPI's; after the change the QML
// binding must have followed too, which proves that the event arrived.
QStringList tst_Stress::mismatches(const std::vector<Entry> &inputs, bool afterChange)
{
    QStringList failures;
    for (const Entry &entry : inputs) {
        const FakeGpi gpi = server().gpi(entry.requested);
        QObject *object = entry.object;
        QVariant expected;
        QVariant actual;
        switch (kindOf(entry).role) {
        case Role::StateInput:
            expected = gpi.state;
            actual = object->property("state");
            break;
        case Role::HandleInput:
            expected =
                double(float(gpi.rawValue - gpi.rangeMin) / float(gpi.rangeMax - gpi.rangeMin));
            actual = double(object->property("value").toFloat());
            break;
        case Role::Sensor:
            expected = (gpi.sensorValue - gpi.sensorMin) / (gpi.sensorMax - gpi.sensorMin);
            actual = object->property("value").toDouble();
            break;
        default:
            continue; // a wheel's start is its own
        }
        const QVariant seen = object->property("seen");
        if (actual.toDouble() != expected.toDouble() ||
            (afterChange && seen.toDouble() != expected.toDouble()))
            failures << QStringLiteral("%1 on %2: reads %3, QML saw %4, server %5")
                            .arg(QLatin1String(kindOf(entry).qmlName), entry.requested,
                                 actual.toString(), seen.toString(), expected.toString());
    }
    return failures;
}

void tst_Stress::stress()
{
    const int seconds = stressSeconds();

    m_fixture.start();
    buildModel();

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(GPI_QML_DIR));
    for (const Kind &kind : kKinds) {
        auto component = std::make_unique<QQmlComponent>(m_engine.get());
        component->setData(QByteArray("import GPIEnumerator 1.0\n") + kind.qmlName + " { " +
                               kind.binding + " }",
                           QUrl::fromLocalFile(QDir::current().absoluteFilePath("stress.qml")));
        QVERIFY2(component->isReady(), qPrintable(component->errorString()));
        m_components.push_back(std::move(component));
    }
    GpiPool::pool()->waitForDone();
    const long threadsAtStart = taskCount();

    qint64 runMs = 0;
    int created = 0;
    int survivors = 0;
    int holds = 0;
    {
        SlowServer slow(server(), m_random.generate());
        const auto report = [this, &slow] {
            const int held = slow.holding();
            return QStringLiteral("alive %1, events %2, server objects %3, references %4, "
                                  "slow server holding %5")
                .arg(m_aliveCount.load())
                .arg(m_events.load())
                .arg(server().liveObjects())
                .arg(server().outstandingReferences())
                .arg(QLatin1String(held ? kSlowMethods[held - 1] : "nothing"))
                .toStdString();
        };
        Watchdog watchdog(std::chrono::seconds(kStallLimitSeconds), report);
        m_watchdog = &watchdog;
        struct Forget
        {
            tst_Stress *test;
            ~Forget() { test->m_watchdog = nullptr; }
        } forget{this};

        std::vector<std::unique_ptr<QRandomGenerator>> stormRandoms;
        std::vector<std::unique_ptr<Storm>> storms;
        for (int i = 0; i < kStorms; ++i) {
            stormRandoms.push_back(std::make_unique<QRandomGenerator>(m_random.generate()));
            QRandomGenerator *random = stormRandoms.back().get();
            storms.push_back(std::make_unique<Storm>([this, random] { stormBurst(*random); }));
        }

        QElapsedTimer clock;
        clock.start();
        int target = kMaxAlive;
        for (int iteration = 0; clock.elapsed() < seconds * 1000LL || created < kMinimumObjects ||
                                m_peakAlive < kMaxAlive;
             ++iteration) {
            watchdog.kick("iteration " + std::to_string(iteration) + " of the random run");
            for (auto &storm : storms)
                storm->fire();
            injectFault();
            if (iteration % 97 == 0)
                server().clearFaults();
            for (int op = 0; op < kOpsPerIteration; ++op) {
                step(target);
                if (QTest::currentTestFailed())
                    return;
            }
            if (int(m_alive.size()) >= kMaxAlive)
                target = kLowWater;
            else if (int(m_alive.size()) <= kLowWater)
                target = kMaxAlive;
            // As the engine's event loop would: queued reactions, completions,
            // deferred deletions.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#ifndef GPI_STRESS_TSAN
            // The call log would otherwise grow without bound. Under
            // ThreadSanitizer it is kept: its strings come from pool threads
            // through Qt's uninstrumented reference counts, and freeing them
            // before the creation that made them has completed would look
            // like a race. The slower run keeps the log small enough.
            if (iteration % 16 == 0)
                server().clearCalls();
#endif
            created = 0;
            for (int n : m_created)
                created += n;
        }
        runMs = clock.elapsed();

        watchdog.kick("stopping the storms and the slow server");
        storms.clear();
        holds = slow.holds();
        slow.stop();
        server().clearFaults();

        watchdog.kick("waiting for every creation to complete");
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kSettleTimeoutMs);
#ifndef GPI_STRESS_TSAN
        server().clearCalls();
#endif
        watchdog.kick("comparing the survivors with the server");
        survivors = int(m_alive.size());
        QStringList failures;
        settle(&failures);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 10).join(QLatin1Char('\n'))));

        watchdog.kick("destroying the survivors");
        while (!m_alive.empty())
            destroy(m_alive.size() - 1);
        watchdog.kick("waiting for the thread pool");
        GpiPool::pool()->waitForDone();
    }
    m_fixture.verifyNoLeaks();
    // Worker threads are detached as they finish: give them the moment to go.
    // The pools keep their threads, the test's and the module's own.
    QTRY_VERIFY_WITH_TIMEOUT(taskCount() <= threadsAtStart + 2 * GpiPool::pool()->maxThreadCount(),
                             30000);

    int kindsCreated = 0;
    QStringList perKind;
    for (int k = 0; k < kKindCount; ++k) {
        kindsCreated += m_created[k] > 0;
        perKind << QStringLiteral("%1 %2").arg(QLatin1String(kKinds[k].qmlName)).arg(m_created[k]);
    }
    qInfo("%lld ms: %d objects created (%s), at most %d alive, %d survivors (%d on a shared "
          "GPI, %d without an enumerator)",
          static_cast<long long>(runMs), created, qPrintable(perKind.join(QLatin1String(", "))),
          m_peakAlive, survivors, m_sharing, m_serverless);
    qInfo("%lld operations: %d renames, %d destroyed while a creation or fetch ran or waited",
          static_cast<long long>(m_operations), m_renames, m_destroyedInFlight);
    qInfo("%ld server changes with events, %d faults injected, %d slow-server holds",
          m_events.load(), m_faults, holds);
    QCOMPARE(kindsCreated, kKindCount);
    QCOMPARE(m_peakAlive, kMaxAlive);

    m_components.clear();
    m_engine.reset();
}

QTEST_GUILESS_MAIN(tst_Stress)
#include "tst_stress.moc"
