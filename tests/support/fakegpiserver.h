// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A scriptable stand-in for the GPI server, for Qt Test cases.
//
// Constructing a FakeGpiServer registers its class factory for
// CLSID_GpiEnumerator in this process (CoRegisterClassObject) and sets the
// server's registered event; destroying it revokes the registration. Every enumerator created
// through it, and every GPI object those enumerators create, shares the server's one model, so a
// test scripts the hardware on the server and watches what the plug-in did through the call log,
// the model and the counters.
//
// For "no server at all" simply construct none: CoCreateInstance then fails
// with REGDB_E_CLASSNOTREG. For a server that refuses to make enumerators,
// see setEnumeratorCreationResult().
//
// The model, the log, the faults and the gates are thread-safe: the plug-in
// calls the server from pool threads, worker threads and the test's thread.
// The model outlives the server object while plug-in objects still hold
// references, so a leaking test fails on the counters instead of crashing.
//
// Model. GPIs are kept in insertion order; a name may occur more than once
// (NextGpi lists every entry), while lookups by name use the first entry of
// that name whose type is in the enumerator's type mask, or else the first
// entry of that name. Name-based setters act on that first entry of the name.
//
// Interfaces a GPI object answers, besides IUnknown (which gives one identity):
//   GPIT_InputBool                                  IVelInputGPI, IGpiInputBoolExt
//   GPIT_OutputBool, GPIT_OutputCommand,
//   GPIT_InputCommand, GPIT_AutoDetect              IVelOutputGPI
//   GPIT_OutputHandle                               IGpiOutputHandle
//   GPIT_InputHandle                                IGpiInputHandle
//   GPIT_Sensor                                     IGpiSensor
//   GPIT_InputWheel                                 IGpiInputWheel
//   GPIT_OutputText                                 IGpiOutputText
//   the synchro types                               none
// Each CreateGpi call makes a new GPI object over the same model entry.
//
// Server behaviour, unless a fault is set:
//   SetTypeMask(mask)       stores the mask in that enumerator (initially all bits); S_OK.
//   FindGpi(name, t, v)     known name: writes its type and its valid flag, S_OK.
//                           unknown name: writes valid 0, leaves the type, S_OK.
//   CreateGpi(name, p)      known name: a new GPI object with one reference, S_OK;
//                           unknown name: *p = null, E_INVALIDARG. Ignores the valid flag.
//   NextGpi(c, n, t)        from index *c, the next entry whose type bit is in the mask
//                           (every entry with setNextGpiIgnoresMask(true)): writes a new
//                           BSTR of its name (an empty name gives an empty, non-null BSTR),
//                           its type, *c = index + 1, S_OK. At the end: *n = null, S_FALSE.
//   the placeholder methods E_NOTIMPL.
//   IVelInputGPI            GetCounts(first, second, state); GetEventNames: new BSTRs of
//                           the two event names (null BSTR for an empty name).
//   IGpiInputBoolExt        GetProperLEDGPIName: new BSTR of the LED name (null if empty).
//   IGpiInputHandle         GetValue(raw); GetEventName; GetRange(min, max, third).
//   IGpiInputWheel          GetCounts(first, second, third); GetEventName.
//   IGpiSensor              GetValue(raw); GetEventName; GetRange(min, max).
//   IVelOutputGPI           GetState; SetState stores it; Pulse records the interval
//                           (the state is left alone).
//   IGpiOutputHandle        GetValue; SetValue stores it; GetRange(min, max, start).
//   IGpiOutputText          GetSize(lines, chars); WriteText(line, pos, text): writes text
//                           into the display at line/pos, overwriting, growing the display
//                           by empty lines and the line by blanks as needed; a negative
//                           line or pos gives E_INVALIDARG and changes nothing. A null
//                           BSTR writes nothing.
// A null out-pointer gives E_POINTER and nothing is written.
//
// Events. The server creates each named event its GPIs report, itself, with
// CreateEventW (auto-reset, initially not set) and holds that handle until the
// name is no longer used or the server is destroyed. Default event names are
// unique per server and GPI ("FakeGpi<n>.<gpi name>.first" and ".second"); an
// empty event name creates no event (OpenEventW of it fails in the plug-in).
//
// Call log. Every call of a COM method is recorded, in order, with the method
// name (unqualified, as in the interface: "FindGpi", "GetCounts", ...), the GPI
// name ("" for calls on the enumerator and the factory), the values of its
// input arguments and the calling thread. AddRef and Release are not logged
// (their effect shows in the counters). Arguments, by method:
//   CreateInstance          {}                   (the factory making an enumerator)
//   SetTypeMask             {uint mask}
//   FindGpi, CreateGpi      {QString name}       (a null BSTR gives a null QString)
//   NextGpi                 {int cursor}         (its value on entry; -1 for a null cursor)
//   QueryInterface          {QString iid}        ("IID_IVelInputGPI", ..., or the braced GUID)
//   SetState, Pulse, SetValue {int}
//   WriteText               {int line, int pos, QString text}
//   every other method      {}
#pragma once

#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <memory>

// One GPI of the fake server's model. Fields not used by the GPI's kind are
// ignored.
struct FakeGpi
{
    QString name;
    GpiType type = GPIT_OutputBool;
    // Written by FindGpi into the valid flag; 0 makes the GPI "unknown" to a
    // well-behaved client although FindGpi still reports its type.
    int validFlag = 1;

    // IVelInputGPI (state inputs), IGpiInputWheel (first/second/third)
    int first = 0;
    int second = 0;
    int state = 0; // also the IVelOutputGPI state of the output kinds
    int third = 0; // the wheel's ignored third count
    // Event names; the single-event kinds use firstEvent. A null QString asks
    // the server for its unique default name, an empty one for no event.
    QString firstEvent;
    QString secondEvent;
    // IGpiInputBoolExt
    QString ledName;
    bool offersBoolExt = true;

    // IGpiInputHandle / IGpiOutputHandle: raw value and range
    int rawValue = 0;
    int rangeMin = 0;
    int rangeMax = 100;
    int rangeThird = 0; // ignored (input) or start value (output)

    // IGpiSensor
    double sensorValue = 0.0;
    double sensorMin = 0.0;
    double sensorMax = 1.0;

    // IVelOutputGPI: intervals of every Pulse call, in order
    QList<int> pulses;

    // IGpiOutputText
    int textLines = 2;
    int textChars = 16;
    QStringList display; // as written so far, one UTF-16 string per line
};

// One recorded COM call.
struct FakeGpiCall
{
    QString method;
    QString gpi; // "" for the enumerator and the factory
    QVariantList args;
    Qt::HANDLE thread = nullptr; // QThread::currentThreadId() of the caller
};

class FakeGpiServer
{
public:
    // Whether a faulting call writes its out-parameters as it normally would,
    // or leaves them exactly as the caller passed them.
    enum class OutParams
    {
        Written,
        Untouched
    };

    // Leak counters, less what the server itself holds (its event handles).
    struct PortSnapshot
    {
        long liveBstrs = 0;
        long openHandles = 0;
        bool operator==(const PortSnapshot &o) const
        {
            return liveBstrs == o.liveBstrs && openHandles == o.openHandles;
        }
        bool operator!=(const PortSnapshot &o) const { return !(*this == o); }
    };

    // Initialises COM on the constructing thread (balanced in the destructor)
    // and registers the factory. Only one FakeGpiServer may exist at a time.
    FakeGpiServer();
    ~FakeGpiServer();
    FakeGpiServer(const FakeGpiServer &) = delete;
    FakeGpiServer &operator=(const FakeGpiServer &) = delete;

    // --- model ------------------------------------------------------------
    // Appends a GPI and returns its index; creates its events.
    int addGpi(const FakeGpi &gpi);
    int addGpi(const QString &name, GpiType type);
    // Removes every entry of that name (GPI objects already made keep working
    // on a detached copy of it and report as before).
    void removeGpi(const QString &name);
    void clearGpis();
    // A copy of the first entry of that name (a default FakeGpi if none).
    FakeGpi gpi(const QString &name) const;
    FakeGpi gpiAt(int index) const;
    int gpiCount() const;
    bool hasGpi(const QString &name) const;
    // Edits an entry under the model's lock; event names changed here are
    // re-synchronised (events created and closed) afterwards. No event is set.
    void modify(const QString &name, const std::function<void(FakeGpi &)> &edit);
    void modifyAt(int index, const std::function<void(FakeGpi &)> &edit);

    // validFlag 1 / 0.
    void setKnown(const QString &name, bool known);
    void setValidFlag(const QString &name, int flag);
    // Changes the GPI's event names; a null QString restores the default name.
    void setEventNames(const QString &name, const QString &first,
                       const QString &second = QString());
    // The event names the GPI currently reports (defaults resolved).
    QString firstEventName(const QString &name) const;
    QString secondEventName(const QString &name) const;

    // --- playing the hardware (each sets the matching event afterwards) ----
    // State inputs: flips state between 0 and 1; first counter grows on a
    // change to 1 (first event set), second on a change to 0 (second event).
    void toggle(const QString &name);
    // To `state` by as many toggles as needed (none if already there; a state
    // other than 0/1 is stored after one counted change).
    void changeInput(const QString &name, int state);
    // Raw control: stores counters and state, then sets the first event if
    // `signalEvent`.
    void setInputCounts(const QString &name, int first, int second, int state,
                        bool signalEvent = true);
    // Handle input / output handle raw value; the input's event is set.
    void setHandleValue(const QString &name, int raw, bool signalEvent = true);
    void setRange(const QString &name, int minimum, int maximum, int third = 0);
    // Wheel: positive steps add to the first counter, negative to the second.
    void turnWheel(const QString &name, int steps, bool signalEvent = true);
    void setSensorValue(const QString &name, double raw, bool signalEvent = true);
    void setSensorRange(const QString &name, double minimum, double maximum);
    void setLedName(const QString &name, const QString &led);
    void setTextSize(const QString &name, int lines, int chars);
    // Sets the named event (as named in the model); false if the server holds
    // no event of that name.
    bool signal(const QString &eventName);
    // Sets the GPI's first (which 0) or second (which 1) event.
    bool signalGpi(const QString &name, int which = 0);

    // --- outputs as the plug-in left them ---------------------------------
    int outputState(const QString &name) const;
    QList<int> pulses(const QString &name) const;
    int handleValue(const QString &name) const;
    QStringList display(const QString &name) const;

    // --- enumerator behaviour ----------------------------------------------
    // The result the factory returns instead of making an enumerator
    // (S_OK: makes them). A failure leaves the out-pointer null.
    void setEnumeratorCreationResult(HRESULT result);
    void setNextGpiIgnoresMask(bool ignore);

    // --- fault injection ---------------------------------------------------
    // The next `times` calls (-1: every call until cleared) of `method` on a
    // GPI of name `gpi` (null QString: any GPI, and the enumerator) return
    // `result`, writing out-parameters as normally or leaving them untouched.
    // A succeeding `result` with Untouched makes a "success without output".
    // For CreateGpi, Written hands out the object despite the code; for
    // QueryInterface, Written nulls the out-pointer. The most recently set
    // matching fault wins; a fault set for a specific GPI takes precedence
    // over one for any GPI. For FindGpi and CreateGpi, `gpi` matches the name
    // they are asked for.
    void setFault(const QString &method, HRESULT result, OutParams out = OutParams::Untouched,
                  int times = -1, const QString &gpi = QString());
    void clearFault(const QString &method, const QString &gpi = QString());
    void clearFaults();

    // --- slow server --------------------------------------------------------
    // Every FindGpi takes at least `ms` longer (0: no delay), spent outside the
    // model's lock so that lookups on several threads overlap, as on a server
    // that waits for its hardware.
    void setLookupDelay(int ms);

    // --- gates: hold calls running ----------------------------------------
    // While `method` is held, its calls are logged and then block (on a
    // condition variable) until released. FindGpi is the lookup gate that
    // holds a creation running; NextGpi holds a list fetch.
    void hold(const QString &method);
    void release(const QString &method); // lets all blocked and later calls through
    // Holds the next call of the getter `method` once it has read the model,
    // before it returns, until release(): the hardware can then change between
    // a read and what the caller makes of it. Later calls pass; counted by
    // waitUntilHeld() and heldCalls() as a call held at the gate.
    void holdReturn(const QString &method);
    // Blocks until at least `count` calls are blocked at the gate of `method`,
    // or the timeout (a safety net, not a poll) has passed; false on timeout.
    bool waitUntilHeld(const QString &method, int count = 1, int timeoutMs = 10000) const;
    int heldCalls(const QString &method) const;
    void holdLookups() { hold(QStringLiteral("FindGpi")); }
    void releaseLookups() { release(QStringLiteral("FindGpi")); }
    bool waitForHeldLookup(int timeoutMs = 10000) const
    {
        return waitUntilHeld(QStringLiteral("FindGpi"), 1, timeoutMs);
    }

    // --- call log ------------------------------------------------------------
    QList<FakeGpiCall> calls() const;
    // Calls of that method, and on that GPI unless `gpi` is null.
    QList<FakeGpiCall> calls(const QString &method, const QString &gpi = QString()) const;
    int callCount(const QString &method, const QString &gpi = QString()) const;
    // Method names in order, optionally only those on one GPI ("" for the
    // enumerator's).
    QStringList methodSequence(const QString &gpi = QString()) const;
    // Blocks until `method` (on `gpi` unless null) has been called `count`
    // times in all, or the timeout passes.
    bool waitForCalls(const QString &method, int count, const QString &gpi = QString(),
                      int timeoutMs = 10000) const;
    void clearCalls();

    // --- counters ------------------------------------------------------------
    int liveEnumerators() const;
    int liveGpiObjects() const;
    int liveObjects() const { return liveEnumerators() + liveGpiObjects(); }
    // Sum of the reference counts of all live objects.
    long outstandingReferences() const;
    // BSTRs the server has handed out in all (whether freed or not: only the
    // port can tell that, see portSnapshot()).
    long bstrsHandedOut() const;
    // Event handles the server itself holds open.
    int ownEventHandles() const;
    // LeakCounters::liveBstrs() and LeakCounters::openHandles() less ownEventHandles(): take
    // one at the start of a test and compare once the plug-in objects are gone.
    PortSnapshot portSnapshot() const;

    struct State; // shared with the COM objects

private:
    std::shared_ptr<State> m_state;
    DWORD m_cookie = 0;
};

// For QCOMPARE failure messages.
char *toString(const FakeGpiServer::PortSnapshot &snapshot);

// What a text display shows for these bytes: the ANSI code page, one
// character per byte.
QString ansiText(const QByteArray &bytes);
