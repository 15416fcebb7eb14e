// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "contract/gpiserverevent.h"
#include "fakegpistate.h"

#include "leakcounters.h"
#include "platform/classregistration.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtDebug>
#include <utility>

#include <cstring>

namespace {
// Counts the servers alive in this process; the constructor insists on finding 0.
std::atomic<int> g_serverCount{0};
// Not reset when a server goes, so ids run 1, 2, 3 and the default event names of successive
// servers differ.
std::atomic<int> g_lastServerId{0};
} // namespace

// --- State ------------------------------------------------------------------

FakeGpiServer::State::Outcome FakeGpiServer::State::begin(const char *method, const QString &gpi,
                                                          const QVariantList &args,
                                                          const QString &faultKey)
{
    // Every fake COM method passes through here first. The call is logged, then waits at a gate if
    // hold() closed one, and then gets its fault. A held call is thus already visible to
    // waitForCalls(), and a fault set while it waits still applies to it. The mutex is free again
    // on return, so callers can lock it for their own work.
    const QString name = QLatin1String(method);
    QMutexLocker lock(&mutex);
    calls.append({name, gpi, args, QThread::currentThreadId()});
    changed.wakeAll();
    if (gates.contains(name)) {
        ++held[name];
        changed.wakeAll();
        // Waiting releases the mutex, which lets release() and other calls through. The loop
        // rechecks because the condition is shared by all methods and wakes for unrelated changes.
        while (gates.contains(name))
            changed.wait(&mutex);
        --held[name];
        changed.wakeAll();
    }

    // Latest first; one for this GPI beats one for any.
    int chosen = -1;
    // With a fault for "A" set first and one for any GPI set later, a call on "A" notes the later
    // one, goes on and settles on its own; a call on "B" gets the general one.
    for (int i = faults.size() - 1; i >= 0; --i) {
        const Fault &f = faults.at(i);
        if (f.method != name)
            continue;
        if (!f.gpi.isNull() && f.gpi == faultKey) {
            chosen = i;
            break;
        }
        if (f.gpi.isNull() && chosen < 0)
            chosen = i;
    }
    Outcome outcome;
    if (chosen >= 0) {
        Fault &f = faults[chosen];
        outcome.faulted = true;
        outcome.result = f.result;
        outcome.write = f.out == OutParams::Written;
        // A count of 2 serves two calls and is then removed; -1 fails the first test and stays
        // until cleared. The outcome is filled in beforehand because removeAt invalidates f.
        if (f.remaining > 0 && --f.remaining == 0)
            faults.removeAt(chosen);
    }
    return outcome;
}

void FakeGpiServer::State::end(const char *method)
{
    // Spares getters the lock while nothing is armed. It works because each change to returnGates
    // is followed by storing its new size here.
    if (armedReturns.load() == 0)
        return;
    const QString name = QLatin1String(method);
    QMutexLocker lock(&mutex);
    // Removing the name makes the hold good for one call: the first to arrive takes it and later
    // ones pass. heldReturns then keeps that call waiting until release().
    if (!returnGates.remove(name))
        return;
    armedReturns.store(returnGates.size());
    heldReturns.insert(name);
    // Shares the counter with the gates in begin(), so waitUntilHeld() and heldCalls() cover both
    // kinds of hold.
    ++held[name];
    changed.wakeAll();
    while (heldReturns.contains(name))
        changed.wait(&mutex);
    --held[name];
    changed.wakeAll();
}

unsigned int FakeGpiServer::State::typeBit(int type)
{
    // Type 3 gives 0x8. GPIT_AutoDetect, anything above it and negative values share the one bit
    // 0x1000, which also keeps the shift in range.
    return type >= 0 && type < GPIT_AutoDetect ? 1u << type : 0x1000u;
}

std::shared_ptr<FakeGpi> FakeGpiServer::State::resolve(const QString &name, unsigned int mask) const
{
    // Prefers the first entry the mask admits and falls back on the first of that name. For
    // entries of types 0 and 1 under one name, mask 0x2 picks the second and mask 0x4 the first.
    // The caller must hold the mutex, since named() may rebuild the index.
    const auto &entries = named(name);
    for (const auto &gpi : entries) {
        if (mask & typeBit(gpi->type))
            return gpi;
    }
    return entries.isEmpty() ? nullptr : entries.first();
}

// Ignores the mask. The server's methods that take a name work on this entry; later duplicates are
// reached by index through gpiAt() and modifyAt().
std::shared_ptr<FakeGpi> FakeGpiServer::State::first(const QString &name) const
{
    const auto &entries = named(name);
    return entries.isEmpty() ? nullptr : entries.first();
}

const QList<std::shared_ptr<FakeGpi>> &FakeGpiServer::State::named(const QString &name) const
{
    // The index is built on first use after a removal or rename and keeps the list order within a
    // name. The returned reference is valid while the mutex is held and the index is not rebuilt.
    if (!indexed) {
        byName.clear();
        for (const auto &gpi : gpis)
            byName[gpi->name].append(gpi);
        indexed = true;
    }
    static const QList<std::shared_ptr<FakeGpi>> none;
    const auto it = byName.constFind(name);
    return it == byName.constEnd() ? none : *it;
}

void FakeGpiServer::State::resolveEventNames(FakeGpi &gpi) const
{
    // A null name asks for the default, an empty one means no event. On server 2 a GPIT_InputBool
    // called "Door" gets "FakeGpi2.Door.first" and "FakeGpi2.Door.second"; other inputs get just
    // the first. Names once filled in are no longer null, so a renamed GPI keeps its old event
    // names.
    const QString prefix = QStringLiteral("FakeGpi%1.%2.").arg(serverId).arg(gpi.name);
    const bool events = gpiIsInput(gpi.type);
    if (gpi.firstEvent.isNull())
        gpi.firstEvent = events ? prefix + QLatin1String("first") : QLatin1String("");
    if (gpi.secondEvent.isNull())
        gpi.secondEvent =
            gpi.type == GPIT_InputBool ? prefix + QLatin1String("second") : QLatin1String("");
}

void FakeGpiServer::State::syncEvents()
{
    // Makes the open events match the names in the list. Names still in use keep their handle;
    // entries that share a name share one event.
    QSet<QString> wanted;
    for (const auto &gpi : gpis) {
        if (!gpi->firstEvent.isEmpty())
            wanted.insert(gpi->firstEvent);
        if (!gpi->secondEvent.isEmpty())
            wanted.insert(gpi->secondEvent);
    }
    for (auto it = events.begin(); it != events.end();) {
        if (wanted.contains(it.key())) {
            ++it;
        } else {
            CloseHandle(it.value());
            it = events.erase(it);
        }
    }
    for (const QString &name : qAsConst(wanted))
        openEvent(name);
}

void FakeGpiServer::State::syncEvents(const FakeGpi &edited, const QString &oldFirst,
                                      const QString &oldSecond)
{
    // Most edits change values and not names, so this spares them the walk over the whole list.
    if (edited.firstEvent != oldFirst || edited.secondEvent != oldSecond)
        syncEvents();
}

void FakeGpiServer::State::openEvents(const FakeGpi &gpi)
{
    if (!gpi.firstEvent.isEmpty())
        openEvent(gpi.firstEvent);
    if (!gpi.secondEvent.isEmpty())
        openEvent(gpi.secondEvent);
}

void FakeGpiServer::State::openEvent(const QString &name)
{
    if (events.contains(name))
        return;
    // Auto-reset and initially unsignalled: SetEvent lets one waiter through, and two signals
    // before anyone waits count as one.
    const HANDLE event =
        CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    // A failure is reported but not fatal; signal() then returns false for that name.
    if (event)
        events.insert(name, event);
    else
        qWarning("FakeGpiServer: cannot create event %s", qPrintable(name));
}

void FakeGpiServer::State::closeEvents()
{
    for (HANDLE event : qAsConst(events))
        CloseHandle(event);
    events.clear();
}

BSTR FakeGpiServer::State::handOut(const QString &text, bool emptyIsNull)
{
    if (text.isEmpty() && emptyIsNull)
        return nullptr;
    // The length is passed explicitly, so embedded NULs survive and empty text becomes an
    // allocated empty string. The receiver owns the result.
    BSTR bstr =
        SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
    if (bstr)
        bstrsHandedOut.fetch_add(1);
    return bstr;
}

// --- FakeGpiServer ------------------------------------------------------------

FakeGpiServer::FakeGpiServer() : m_state(std::make_shared<State>())
{
    // Tested before anything is registered, since a second server would compete for the same
    // CLSID.
    if (g_serverCount.fetch_add(1) != 0)
        qFatal("FakeGpiServer: only one server may exist at a time");
    m_state->serverId = ++g_lastServerId;
    // The thread that owns the server may be its client too, as the plug-in's
    // pool threads are: both in the multithreaded apartment.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IClassFactory *factory = createFakeGpiFactory(m_state);
    const HRESULT hr = gpiplatform::registerClassObject(CLSID_GpiEnumerator, factory, &m_cookie);
    // The registration holds its own reference, so the factory lives on until it is revoked.
    factory->Release();
    if (FAILED(hr))
        qFatal("FakeGpiServer: CoRegisterClassObject failed: 0x%08x", unsigned(hr));
    // As a server in the process does, so that objects without one look again.
    gpiserverevent::announce();
}

FakeGpiServer::~FakeGpiServer()
{
    // Revoked first, so that no new client gets in while the rest is taken down.
    gpiplatform::revokeClassObject(m_cookie);
    {
        QMutexLocker lock(&m_state->mutex);
        // Nothing may stay blocked on a server that is gone.
        m_state->gates.clear();
        m_state->returnGates.clear();
        m_state->heldReturns.clear();
        m_state->armedReturns.store(0);
        m_state->changed.wakeAll();
        m_state->closeEvents();
    }
    // What went out with a failure code was never the client's to free, so it is freed here, after
    // the mutex is released and while COM is still initialised.
    for (BSTR string : std::exchange(m_state->failedStrings, {}))
        SysFreeString(string);
    for (IUnknown *object : std::exchange(m_state->failedObjects, {}))
        object->Release();
    // Pairs with the constructor's CoInitializeEx, which counts per thread, so the server has to
    // be destroyed on the thread that created it.
    CoUninitialize();
    g_serverCount.fetch_sub(1);
}

int FakeGpiServer::addGpi(const FakeGpi &gpi)
{
    auto entry = std::make_shared<FakeGpi>(gpi);
    QMutexLocker lock(&m_state->mutex);
    // Fills in the default names before the events are opened from them.
    m_state->resolveEventNames(*entry);
    m_state->gpis.append(entry);
    // A valid index is extended in place, and appending keeps it in list order; an outdated one is
    // left for named() to rebuild.
    if (m_state->indexed)
        m_state->byName[entry->name].append(entry);
    m_state->openEvents(*entry);
    // The index serves gpiAt() and modifyAt() until a removal shifts it.
    return m_state->gpis.size() - 1;
}

int FakeGpiServer::addGpi(const QString &name, GpiType type)
{
    FakeGpi gpi;
    gpi.name = name;
    gpi.type = type;
    return addGpi(gpi);
}

void FakeGpiServer::removeGpi(const QString &name)
{
    QMutexLocker lock(&m_state->mutex);
    auto &gpis = m_state->gpis;
    // Removes all entries of that name. Going from the back keeps the indices still to be visited
    // valid.
    for (int i = gpis.size() - 1; i >= 0; --i) {
        if (gpis.at(i)->name == name) {
            // Objects already made keep their own copy.
            gpis[i] = std::make_shared<FakeGpi>(*gpis.at(i));
            gpis.removeAt(i);
        }
    }
    m_state->indexed = false;
    m_state->syncEvents();
}

void FakeGpiServer::clearGpis()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->gpis.clear();
    m_state->indexed = false;
    // With the list empty no name is wanted, so this closes all events.
    m_state->syncEvents();
}

FakeGpi FakeGpiServer::gpi(const QString &name) const
{
    QMutexLocker lock(&m_state->mutex);
    const auto entry = m_state->first(name);
    // A copy, so later changes do not show in it. An unknown name gives a default FakeGpi without
    // a warning, and the accessors built on this then return its default values.
    return entry ? *entry : FakeGpi();
}

FakeGpi FakeGpiServer::gpiAt(int index) const
{
    QMutexLocker lock(&m_state->mutex);
    return index >= 0 && index < m_state->gpis.size() ? *m_state->gpis.at(index) : FakeGpi();
}

int FakeGpiServer::gpiCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->gpis.size();
}

bool FakeGpiServer::hasGpi(const QString &name) const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->first(name) != nullptr;
}

void FakeGpiServer::modify(const QString &name, const std::function<void(FakeGpi &)> &edit)
{
    // The edit runs with the mutex held, so it must not call back into the server, which would
    // deadlock. It may change any field; the index and the events are brought up to date
    // afterwards.
    QMutexLocker lock(&m_state->mutex);
    const auto entry = m_state->first(name);
    if (!entry) {
        qWarning("FakeGpiServer: no GPI named \"%s\"", qPrintable(name));
        return;
    }
    // Kept from before the edit, because syncEvents() compares against them to see whether events
    // must be opened or closed.
    const QString first = entry->firstEvent;
    const QString second = entry->secondEvent;
    edit(*entry);
    if (entry->name != name)
        m_state->indexed = false;
    m_state->resolveEventNames(*entry);
    m_state->syncEvents(*entry, first, second);
}

void FakeGpiServer::modifyAt(int index, const std::function<void(FakeGpi &)> &edit)
{
    QMutexLocker lock(&m_state->mutex);
    if (index < 0 || index >= m_state->gpis.size()) {
        qWarning("FakeGpiServer: no GPI at %d", index);
        return;
    }
    FakeGpi &entry = *m_state->gpis[index];
    const QString first = entry.firstEvent;
    const QString second = entry.secondEvent;
    const QString oldName = entry.name;
    edit(entry);
    if (entry.name != oldName)
        m_state->indexed = false;
    m_state->resolveEventNames(entry);
    m_state->syncEvents(entry, first, second);
}

void FakeGpiServer::setKnown(const QString &name, bool known)
{
    // The entry stays in the list: FindGpi still succeeds and writes its type, but reports the
    // flag as 0.
    setValidFlag(name, known ? 1 : 0);
}

void FakeGpiServer::setValidFlag(const QString &name, int flag)
{
    modify(name, [flag](FakeGpi &g) { g.validFlag = flag; });
}

void FakeGpiServer::setEventNames(const QString &name, const QString &first, const QString &second)
{
    modify(name, [&](FakeGpi &g) {
        g.firstEvent = first;
        g.secondEvent = second;
    });
}

QString FakeGpiServer::firstEventName(const QString &name) const
{
    return gpi(name).firstEvent;
}

QString FakeGpiServer::secondEventName(const QString &name) const
{
    return gpi(name).secondEvent;
}

// From state 0 with counts 4 and 4, one call gives state 1, counts 5 and 4 and the first event;
// the next gives state 0, counts 5 and 5 and the second event. Any non-zero state goes to 0.
void FakeGpiServer::toggle(const QString &name)
{
    int which = 0;
    modify(name, [&which](FakeGpi &g) {
        g.state = g.state == 0 ? 1 : 0;
        if (g.state == 1) {
            ++g.first;
        } else {
            ++g.second;
            which = 1;
        }
    });
    // Signalled after the edit, so a client woken by the event reads the new values, and after
    // modify() has released the mutex that signalGpi() needs.
    signalGpi(name, which);
}

void FakeGpiServer::changeInput(const QString &name, int state)
{
    const int current = gpi(name).state;
    // No change means no count and no event.
    if (current == state)
        return;
    if ((state == 0 || state == 1) && (current == 0 || current == 1)) {
        toggle(name);
        return;
    }
    // Moves that involve a state other than 0 and 1 count on the first counter and use the first
    // event, whatever the direction: 1 to 2 and 2 to 0 both add one to first.
    modify(name, [state](FakeGpi &g) {
        ++g.first;
        g.state = state;
    });
    signalGpi(name, 0);
}

void FakeGpiServer::setInputCounts(const QString &name, int first, int second, int state,
                                   bool signalEvent)
{
    modify(name, [=](FakeGpi &g) {
        g.first = first;
        g.second = second;
        g.state = state;
    });
    // With signalEvent false the model changes silently, and a client notices only if it asks of
    // its own accord.
    if (signalEvent)
        signalGpi(name, 0);
}

void FakeGpiServer::setHandleValue(const QString &name, int raw, bool signalEvent)
{
    modify(name, [raw](FakeGpi &g) { g.rawValue = raw; });
    if (signalEvent)
        signalGpi(name, 0);
}

void FakeGpiServer::setRange(const QString &name, int minimum, int maximum, int third)
{
    modify(name, [=](FakeGpi &g) {
        g.rangeMin = minimum;
        g.rangeMax = maximum;
        g.rangeThird = third;
    });
}

void FakeGpiServer::turnWheel(const QString &name, int steps, bool signalEvent)
{
    modify(name, [steps](FakeGpi &g) {
        // Each direction has its own rising count: 3 steps add 3 to first, -3 steps add 3 to
        // second. Zero steps change nothing but can still signal.
        if (steps >= 0)
            g.first += steps;
        else
            g.second -= steps;
    });
    if (signalEvent)
        signalGpi(name, 0);
}

void FakeGpiServer::setSensorValue(const QString &name, double raw, bool signalEvent)
{
    modify(name, [raw](FakeGpi &g) { g.sensorValue = raw; });
    if (signalEvent)
        signalGpi(name, 0);
}

void FakeGpiServer::setSensorRange(const QString &name, double minimum, double maximum)
{
    modify(name, [=](FakeGpi &g) {
        g.sensorMin = minimum;
        g.sensorMax = maximum;
    });
}

void FakeGpiServer::setLedName(const QString &name, const QString &led)
{
    modify(name, [&led](FakeGpi &g) { g.ledName = led; });
}

void FakeGpiServer::setTextSize(const QString &name, int lines, int chars)
{
    modify(name, [=](FakeGpi &g) {
        g.textLines = lines;
        g.textChars = chars;
    });
}

bool FakeGpiServer::signal(const QString &eventName)
{
    QMutexLocker lock(&m_state->mutex);
    const HANDLE event = m_state->events.value(eventName);
    // An unknown or empty name has no handle and gives false.
    return event && SetEvent(event);
}

bool FakeGpiServer::signalGpi(const QString &name, int which)
{
    // Works on a copy, so the mutex is free again when signal() takes it.
    const FakeGpi g = gpi(name);
    return signal(which == 0 ? g.firstEvent : g.secondEvent);
}

int FakeGpiServer::outputState(const QString &name) const
{
    return gpi(name).state;
}

QList<int> FakeGpiServer::pulses(const QString &name) const
{
    return gpi(name).pulses;
}

int FakeGpiServer::handleValue(const QString &name) const
{
    return gpi(name).rawValue;
}

QStringList FakeGpiServer::display(const QString &name) const
{
    return gpi(name).display;
}

void FakeGpiServer::setEnumeratorCreationResult(HRESULT result)
{
    QMutexLocker lock(&m_state->mutex);
    // A failure code refuses new enumerators until a success code is set; those already created
    // are not affected.
    m_state->enumeratorCreation = result;
}

void FakeGpiServer::setNextGpiIgnoresMask(bool ignore)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->nextIgnoresMask = ignore;
}

void FakeGpiServer::setFault(const QString &method, HRESULT result, OutParams out, int times,
                             const QString &gpi)
{
    if (times == 0)
        return;
    QMutexLocker lock(&m_state->mutex);
    // Appended, not replaced, and the newest match wins. After an unlimited fault and then one
    // with times 1, the next call gets the second and later calls the first again. A null gpi
    // means any GPI.
    m_state->faults.append({method, gpi, result, out, times < 0 ? -1 : times});
}

void FakeGpiServer::clearFault(const QString &method, const QString &gpi)
{
    QMutexLocker lock(&m_state->mutex);
    auto &faults = m_state->faults;
    for (int i = faults.size() - 1; i >= 0; --i) {
        const auto &f = faults.at(i);
        // Qt compares a null and an empty string as equal, so isNull() is compared as well to keep
        // a fault for any GPI apart from one for "".
        if (f.method == method && f.gpi.isNull() == gpi.isNull() && f.gpi == gpi)
            faults.removeAt(i);
    }
}

void FakeGpiServer::clearFaults()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->faults.clear();
}

void FakeGpiServer::setLookupDelay(int ms)
{
    m_state->lookupDelayMs.store(qMax(ms, 0));
}

void FakeGpiServer::hold(const QString &method)
{
    QMutexLocker lock(&m_state->mutex);
    // Stops every later call to the method on entry until release().
    m_state->gates.insert(method);
    m_state->changed.wakeAll();
}

void FakeGpiServer::holdReturn(const QString &method)
{
    QMutexLocker lock(&m_state->mutex);
    // Stops one call, after its values are copied; see end().
    m_state->returnGates.insert(method);
    m_state->armedReturns.store(m_state->returnGates.size());
}

void FakeGpiServer::release(const QString &method)
{
    QMutexLocker lock(&m_state->mutex);
    // Ends both kinds of hold, whether a call is already waiting or the hold is just armed.
    m_state->gates.remove(method);
    m_state->returnGates.remove(method);
    m_state->armedReturns.store(m_state->returnGates.size());
    m_state->heldReturns.remove(method);
    m_state->changed.wakeAll();
}

bool FakeGpiServer::waitUntilHeld(const QString &method, int count, int timeoutMs) const
{
    // One deadline for the whole wait: each logged call wakes the condition, and a fresh timeout
    // per wake could go on without end.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_state->mutex);
    while (m_state->held.value(method) < count) {
        // Checked once more after a timeout, as the count may have been reached while the mutex
        // was being taken back.
        if (!m_state->changed.wait(&m_state->mutex, deadline.remainingTime()))
            return m_state->held.value(method) >= count;
    }
    return true;
}

int FakeGpiServer::heldCalls(const QString &method) const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->held.value(method);
}

QList<FakeGpiCall> FakeGpiServer::calls() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->calls;
}

QList<FakeGpiCall> FakeGpiServer::calls(const QString &method, const QString &gpi) const
{
    QList<FakeGpiCall> matching;
    QMutexLocker lock(&m_state->mutex);
    for (const auto &call : qAsConst(m_state->calls)) {
        // A null gpi matches all calls, while "" selects the calls logged without a GPI, which are
        // those on the factory and the enumerator.
        if (call.method == method && (gpi.isNull() || call.gpi == gpi))
            matching.append(call);
    }
    return matching;
}

int FakeGpiServer::callCount(const QString &method, const QString &gpi) const
{
    return calls(method, gpi).size();
}

QStringList FakeGpiServer::methodSequence(const QString &gpi) const
{
    QStringList methods;
    QMutexLocker lock(&m_state->mutex);
    for (const auto &call : qAsConst(m_state->calls)) {
        if (gpi.isNull() || call.gpi == gpi)
            methods.append(call.method);
    }
    return methods;
}

bool FakeGpiServer::waitForCalls(const QString &method, int count, const QString &gpi,
                                 int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Must run with the mutex held. It counts the whole log since the last clearCalls(), so calls
    // made before the wait began are included.
    const auto matching = [&] {
        int n = 0;
        for (const auto &call : qAsConst(m_state->calls)) {
            if (call.method == method && (gpi.isNull() || call.gpi == gpi))
                ++n;
        }
        return n;
    };
    QMutexLocker lock(&m_state->mutex);
    while (matching() < count) {
        if (!m_state->changed.wait(&m_state->mutex, deadline.remainingTime()))
            return matching() >= count;
    }
    return true;
}

void FakeGpiServer::clearCalls()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->calls.clear();
}

int FakeGpiServer::liveEnumerators() const
{
    return m_state->liveEnumerators.load();
}

int FakeGpiServer::liveGpiObjects() const
{
    return m_state->liveGpiObjects.load();
}

long FakeGpiServer::outstandingReferences() const
{
    // References on enumerators and GPI objects together; the factory is not counted.
    return m_state->references.load();
}

long FakeGpiServer::bstrsHandedOut() const
{
    // A running total that does not fall when a client frees a string.
    return m_state->bstrsHandedOut.load();
}

int FakeGpiServer::ownEventHandles() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->events.size();
}

FakeGpiServer::PortSnapshot FakeGpiServer::portSnapshot() const
{
    QMutexLocker lock(&m_state->mutex);
    // The server's own event handles are taken out, so adding a GPI does not look like a leak: 50
    // open handles with 4 events here give 46.
    return {LeakCounters::liveBstrs(), LeakCounters::openHandles() - m_state->events.size()};
}

char *toString(const FakeGpiServer::PortSnapshot &snapshot)
{
    const QByteArray text = QByteArrayLiteral("PortSnapshot(liveBstrs=") +
                            QByteArray::number(qlonglong(snapshot.liveBstrs)) +
                            QByteArrayLiteral(", openHandles=") +
                            QByteArray::number(qlonglong(snapshot.openHandles)) + ')';
    // The copy is allocated with new[], and the caller frees it with delete[].
    return qstrdup(text.constData());
}

QString ansiText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    // The first call only measures. With the byte count given, no terminator is included, and in a
    // multi-byte code page the length can be smaller than the number of bytes.
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(), nullptr, 0);
    QString text(length, QChar());
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), bytes.size(),
                        reinterpret_cast<WCHAR *>(text.data()), length);
    return text;
}
