// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "hostileserver.h"

#include "contract/gpienumeratorbase.h"
#include "contract/gpitype.h"
#include "platform/classregistration.h"
#include "platform/comobject.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

// Plays a GPI server in this process that misbehaves on request. The constructor registers a class
// factory, which makes enumerators, which make GPI objects, and these share one State. Nearly each
// COM method first reports its name to State::begin(), which counts calls from the constructing
// thread, looks up the hostility set for that name, and parks a hanging call until release(). The
// method then bends its own answer to suit the hostility returned. Objects hold the State by
// shared pointer, so it outlives the server while any of them remains.
struct HostileServer::State
{
    mutable QMutex mutex;
    mutable QWaitCondition changed;
    // Keyed by the name a method hands to begin(); a call without an entry behaves normally.
    // Guarded by the mutex, as are the fields below except ownThread, which is fixed at
    // construction, and live, which is atomic.
    QHash<QString, Hostility> calls;
    // The lookups a FindGpi hostility is for, by the start of their name.
    QString lookups;
    QHash<QString, int> onOwnThread;
    // The thread that builds the State, hence the one that constructs the HostileServer.
    std::thread::id ownThread = std::this_thread::get_id();
    int hung = 0;
    // Goes from false to true once and is not reset, so a call set to hang after release() passes
    // straight through.
    bool released = false;
    std::atomic<int> live{0};

    // What `call` is to do (for a lookup, of `name`); a hanging one returns
    // once released.
    Hostility begin(const char *call, const QString &name = QString())
    {
        QMutexLocker lock(&mutex);
        // Counted before the hostility is looked at, so lookups that the name filter lets through
        // and hangs that are skipped still show in callsOnOwnThread().
        const bool own = std::this_thread::get_id() == ownThread;
        if (own)
            ++onOwnThread[QLatin1String(call)];
        // Without a start set, every name matches. With the start "Foo.", a lookup of "Foo.1"
        // meets the hostility and one of "Bar.1" is answered normally.
        if (qstrcmp(call, "FindGpi") == 0 && !name.startsWith(lookups))
            return Hostility::None;
        const Hostility hostility = calls.value(QLatin1String(call), Hostility::None);
        if (hostility != Hostility::Hang)
            return hostility;
        // The constructing thread is not parked: its call is counted above and goes on, which
        // leaves that thread free to call release().
        if (own)
            return Hostility::None;
        // Raised and signalled under the lock, so waitUntilHung() can't miss it. The condition
        // serves both parked calls and waitUntilHung(), hence wakeAll() and a loop around each
        // wait. Waiting gives up the mutex, so other calls still get in.
        ++hung;
        changed.wakeAll();
        while (!released)
            changed.wait(&mutex);
        --hung;
        return Hostility::None;
    }
};

namespace {

using State = HostileServer::State;

// A non-null pointer to nothing made here. A caller that reads, frees or releases it in spite of
// the failure code is likely to crash on the spot.
template <class T> T *poison()
{
    return reinterpret_cast<T *>(quintptr(0xdead0));
}

// Builds the string a method hands out; stringResult() gives the matching return code, and the two
// have to be used with the same hostility. A missing event gets a name such as
// "Hostile.first.missing", for which the server creates no event.
BSTR string(Hostility hostility, const QString &text)
{
    if (hostility == Hostility::NullsWithSuccess)
        return nullptr;
    if (hostility == Hostility::PointerWithFailure)
        return poison<OLECHAR>();
    const QString sent =
        hostility == Hostility::MissingEvent ? text + QLatin1String(".missing") : text;
    BSTR bstr =
        SysAllocStringLen(reinterpret_cast<const OLECHAR *>(sent.utf16()), UINT(sent.size()));
    // SysAllocStringLen adds a terminator after the text, and this overwrites it: "Hostile.first"
    // has 13 characters, so index 13 becomes 'X'. The length prefix still says 13, so only a
    // reader that looks for the terminator runs on.
    if (bstr && hostility == Hostility::Unterminated)
        bstr[sent.size()] = OLECHAR('X');
    return bstr;
}

// The lookup of a server with a cache of its own. A call that runs while the
// statics are destroyed writes to freed memory.
void cachedLookup(BSTR name)
{
    static std::mutex mutex;
    static std::map<QString, int> seen;
    const QString key(reinterpret_cast<const QChar *>(name), name ? int(SysStringLen(name)) : 0);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++seen[key];
    }
    // Sleeps without the lock, so that lookups on several threads can all be inside this window at
    // once. The map is then used a second time, which is the access that comes too late if the
    // process exits meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::lock_guard<std::mutex> lock(mutex);
    ++seen[key + QLatin1Char('.')];
}

// Only a poisoned pointer comes with a failure; null strings are deliberately returned with S_OK.
HRESULT stringResult(Hostility hostility)
{
    return hostility == Hostility::PointerWithFailure ? E_FAIL : S_OK;
}

// A hostile object, counted among the server's live ones.
template <class... Listed> class Counted : public ComObject<Listed...>
{
public:
    explicit Counted(std::shared_ptr<State> state) : m_state(std::move(state)) { ++m_state->live; }
    ~Counted() override { --m_state->live; }

protected:
    // "Release" is the one that lets the object go.
    void lastReleased() override
    {
        // Comes before the base class disposes of the object, so a hanging release keeps it alive
        // and counted in liveObjects().
        m_state->begin("Release");
        ComObject<Listed...>::lastReleased();
    }

    std::shared_ptr<State> m_state;
};

// One object implements all eight listed interfaces, so CreateGpi can ignore the name it is given.
// The int and double forms of GetValue and of GetRange report the same call name, so one hostility
// or count covers both.
class HostileGpi final : public Counted<ComInterface<IVelInputGPI, IID_IVelInputGPI>,
                                        ComInterface<IGpiInputBoolExt, IID_IGpiInputBoolExt>,
                                        ComInterface<IGpiInputHandle, IID_IGpiInputHandle>,
                                        ComInterface<IGpiInputWheel, IID_IGpiInputWheel>,
                                        ComInterface<IGpiSensor, IID_IGpiSensor>,
                                        ComInterface<IVelOutputGPI, IID_IVelOutputGPI>,
                                        ComInterface<IGpiOutputHandle, IID_IGpiOutputHandle>,
                                        ComInterface<IGpiOutputText, IID_IGpiOutputText>>
{
public:
    explicit HostileGpi(std::shared_ptr<State> state) : Counted(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        const Hostility hostility = m_state->begin("QueryInterface");
        if (!out)
            return E_POINTER;
        if (hostility == Hostility::PointerWithFailure) {
            *out = poison<void>();
            return E_NOINTERFACE;
        }
        // Success with a null interface: a caller that checks only the return code goes on to use
        // a null pointer.
        if (hostility == Hostility::NullsWithSuccess) {
            *out = nullptr;
            return S_OK;
        }
        return Counted::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override
    {
        m_state->begin("GetCounts");
        *first = *second = *state = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override
    {
        // Read once for both names, so they are always bent the same way, even if set() runs in
        // between.
        const Hostility hostility = m_state->begin("GetEventNames");
        *first = string(hostility, QStringLiteral("Hostile.first"));
        *second = string(hostility, QStringLiteral("Hostile.second"));
        return stringResult(hostility);
    }
    HRESULT STDMETHODCALLTYPE GetProperLEDGPIName(BSTR *name) override
    {
        const Hostility hostility = m_state->begin("GetProperLEDGPIName");
        *name = string(hostility, QStringLiteral("Hostile.led"));
        return stringResult(hostility);
    }
    HRESULT STDMETHODCALLTYPE GetValue(int *raw) override
    {
        m_state->begin("GetValue");
        *raw = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override
    {
        const Hostility hostility = m_state->begin("GetEventName");
        *name = string(hostility, QStringLiteral("Hostile.first"));
        return stringResult(hostility);
    }
    HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *third) override
    {
        m_state->begin("GetRange");
        *minimum = 0;
        *maximum = 4;
        *third = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(double *raw) override
    {
        m_state->begin("GetValue");
        *raw = 1.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRange(double *minimum, double *maximum) override
    {
        m_state->begin("GetRange");
        *minimum = 0.0;
        *maximum = 4.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(int *state) override
    {
        m_state->begin("GetState");
        *state = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetState(int) override
    {
        m_state->begin("SetState");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pulse(int) override
    {
        m_state->begin("Pulse");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(int) override
    {
        m_state->begin("SetValue");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSize(int *lines, int *chars) override
    {
        // Claims 100000 lines of 10000 characters, a total of 1,000,000,000 that still fits a
        // 32-bit int but is far too much to allocate lightly.
        const bool huge = m_state->begin("GetSize") == Hostility::Huge;
        *lines = huge ? 100000 : 2;
        *chars = huge ? 10000 : 8;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteText(int, int, BSTR) override
    {
        m_state->begin("WriteText");
        return S_OK;
    }
};

class HostileEnumerator final : public Counted<ComInterface<GpiEnumeratorBase, IID_IGpiEnumerator>>
{
public:
    explicit HostileEnumerator(std::shared_ptr<State> state) : Counted(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE FindGpi(BSTR name, int *type, int *valid) override
    {
        const QString text(reinterpret_cast<const QChar *>(name),
                           name ? int(SysStringLen(name)) : 0);
        if (m_state->begin("FindGpi", text) == Hostility::Cached)
            cachedLookup(name);
        // Whatever the lookup asks for.
        int asked = 0;
        // Picks the lowest bit set in the mask: 0x6 gives type 1, and the initial mask of all ones
        // gives 0. The bound of 31 keeps the shift valid and ends the loop for an empty mask,
        // which gives 31.
        while (asked < 31 && !(m_mask & (1u << asked)))
            ++asked;
        *type = asked;
        *valid = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateGpi(BSTR, IUnknown **gpi) override
    {
        const Hostility hostility = m_state->begin("CreateGpi");
        if (hostility == Hostility::NullsWithSuccess) {
            *gpi = nullptr;
            return S_OK;
        }
        if (hostility == Hostility::PointerWithFailure) {
            *gpi = poison<IUnknown>();
            return E_FAIL;
        }
        *gpi = static_cast<IVelInputGPI *>(new HostileGpi(m_state));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTypeMask(unsigned int mask) override
    {
        m_state->begin("SetTypeMask");
        // Stored after begin(), so while SetTypeMask hangs, lookups still see the previous mask.
        // Atomic, since lookups may run on other threads.
        m_mask = mask;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NextGpi(int *cursor, BSTR *name, int *type) override
    {
        const Hostility hostility = m_state->begin("NextGpi");
        *type = GPIT_InputBool;
        // Leaves the cursor alone and reports success each time, so the enumeration has no end:
        // the caller has to set its own limit.
        if (hostility == Hostility::Huge) {
            *name = string(Hostility::None, QString(1000, QLatin1Char('n')));
            return S_OK;
        }
        // A normal run yields "Hostile.0" to "Hostile.2" for cursors 0 to 2, then S_FALSE with a
        // null name.
        if (*cursor >= 3) {
            *name = nullptr;
            return S_FALSE;
        }
        *name = string(hostility, QStringLiteral("Hostile.%1").arg(*cursor));
        // Advances even when the result is a failure or a null name, so a caller that carries on
        // still reaches the end.
        ++*cursor;
        return stringResult(hostility);
    }

private:
    std::atomic<unsigned int> m_mask{~0u};
};

// Lives as long as the server object that registers it.
class Factory final : public ComClassFactory
{
public:
    explicit Factory(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    HRESULT create(REFIID iid, void **out) override
    {
        m_state->begin("CreateInstance");
        return comCreate<HostileEnumerator>(iid, out, m_state);
    }

    std::shared_ptr<State> m_state;
};

Factory *g_factory = nullptr;

} // namespace

// The events are auto-reset, start unsignalled and bear the names that GetEventNames hands out.
// COM is initialised for the calling thread, so the server has to be destroyed on the thread that
// made it.
HostileServer::HostileServer() : m_state(std::make_shared<State>())
{
    CoInitialize(nullptr);
    m_first = CreateEventW(nullptr, FALSE, FALSE,
                           reinterpret_cast<LPCWSTR>(QStringLiteral("Hostile.first").utf16()));
    m_second = CreateEventW(nullptr, FALSE, FALSE,
                            reinterpret_cast<LPCWSTR>(QStringLiteral("Hostile.second").utf16()));
    g_factory = new Factory(m_state);
    gpiplatform::registerClassObject(CLSID_GpiEnumerator, g_factory, &m_cookie);
}

// Revokes the registration before deleting the factory it refers to. Calls still parked are then
// let go; they wait on the State rather than on this object.
HostileServer::~HostileServer()
{
    gpiplatform::revokeClassObject(m_cookie);
    delete g_factory;
    g_factory = nullptr;
    release();
    CloseHandle(m_first);
    CloseHandle(m_second);
    CoUninitialize();
}

// Replaces any earlier hostility for the call and counts from its next begin(); a call already
// parked stays so until release().
void HostileServer::set(const QString &call, Hostility hostility)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->calls.insert(call, hostility);
}

void HostileServer::setLookups(const QString &start)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->lookups = start;
}

// The timeout covers the whole wait, not each wake-up: with 500 ms and a wake-up after 200 that
// brings too few calls, about 300 remain. When time runs out the count is checked once more under
// the lock.
bool HostileServer::waitUntilHung(int calls, int timeoutMs) const
{
    QMutexLocker lock(&m_state->mutex);
    QElapsedTimer clock;
    clock.start();
    while (m_state->hung < calls) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !m_state->changed.wait(&m_state->mutex, static_cast<unsigned long>(left)))
            return m_state->hung >= calls;
    }
    return true;
}

int HostileServer::hungCalls() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->hung;
}

// True only for the call that does the releasing, so several parties may call it and one learns
// that it was first. The destructor's own call is harmless after that.
bool HostileServer::release()
{
    QMutexLocker lock(&m_state->mutex);
    const bool first = !m_state->released;
    m_state->released = true;
    m_state->changed.wakeAll();
    return first;
}

bool HostileServer::released() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->released;
}

// Zero for a call that was not made on that thread.
int HostileServer::callsOnOwnThread(const QString &call) const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->onOwnThread.value(call);
}

// Counts enumerators and GPI objects, not the factory. Needs no lock, as the counter is atomic.
int HostileServer::liveObjects() const
{
    return m_state->live.load();
}
