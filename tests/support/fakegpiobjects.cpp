// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The fake server's COM objects: factory, enumerator and GPI objects.
#include "fakegpistate.h"

#include "contract/gpienumeratorbase.h"
#include "platform/comobject.h"

#include <QUuid>

#include <chrono>
#include <thread>
#include <type_traits>

namespace {

using State = FakeGpiServer::State;

// The length comes from the BSTR's own prefix through SysStringLen, so a NUL inside the text does
// not cut it short. A null BSTR gives a null QString.
QString fromBstr(BSTR text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                              static_cast<int>(SysStringLen(text)));
}

// Gives the log a readable argument for QueryInterface. An IID outside the table comes out as its
// GUID in text form.
QString iidName(REFIID iid)
{
    static const struct
    {
        const IID *iid;
        const char *name;
    } known[] = {
        {&IID_IUnknown, "IID_IUnknown"},
        {&IID_IClassFactory, "IID_IClassFactory"},
        {&IID_IGpiEnumerator, "IID_IGpiEnumerator"},
        {&IID_IVelInputGPI, "IID_IVelInputGPI"},
        {&IID_IGpiInputBoolExt, "IID_IGpiInputBoolExt"},
        {&IID_IGpiInputHandle, "IID_IGpiInputHandle"},
        {&IID_IGpiInputWheel, "IID_IGpiInputWheel"},
        {&IID_IGpiSensor, "IID_IGpiSensor"},
        {&IID_IVelOutputGPI, "IID_IVelOutputGPI"},
        {&IID_IGpiOutputHandle, "IID_IGpiOutputHandle"},
        {&IID_IGpiOutputText, "IID_IGpiOutputText"},
    };
    for (const auto &k : known) {
        if (IsEqualGUID(*k.iid, iid))
            return QLatin1String(k.name);
    }
    return QUuid(iid.Data1, iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                 iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7])
        .toString();
}

// A fake object whose every reference the server's state counts, for the
// leak checks.
template <class... Listed> class Counted : public ComObject<Listed...>
{
public:
    // The creator's first reference does not pass through AddRef, so the constructor counts it.
    // Creation, one AddRef and two Releases move the total to 1, 2, 1, 0.
    explicit Counted(std::shared_ptr<State> state) : m_state(std::move(state))
    {
        m_state->references.fetch_add(1);
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        m_state->references.fetch_add(1);
        return ComObject<Listed...>::AddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Counted down before the base call, because that call may destroy the object and m_state
        // with it.
        m_state->references.fetch_sub(1);
        return ComObject<Listed...>::Release();
    }

protected:
    // Shared ownership keeps the state alive for as long as a client holds an object, even after
    // the server has gone.
    std::shared_ptr<State> m_state;
};

// Not counted: the COM class table holds it.
class FakeFactory final : public ComObject<ComInterface<IClassFactory, IID_IClassFactory>>
{
public:
    explicit FakeFactory(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<State> m_state;
};

// One client's view of the GPI list. The type mask belongs to the enumerator and the list to the
// shared state, so two enumerators can filter the same GPIs differently. Calls are logged with an
// empty, non-null GPI name; a name the client passes goes into the arguments and serves as the
// fault key. A fault set for "Door" therefore hits FindGpi on "Door", while the log files that
// call under "".
class FakeEnumerator final : public Counted<ComInterface<GpiEnumeratorBase, IID_IGpiEnumerator>>
{
public:
    explicit FakeEnumerator(std::shared_ptr<State> state) : Counted(std::move(state))
    {
        m_state->liveEnumerators.fetch_add(1);
    }
    ~FakeEnumerator() override { m_state->liveEnumerators.fetch_sub(1); }

    HRESULT STDMETHODCALLTYPE SetTypeMask(unsigned int mask) override
    {
        const auto o = m_state->begin("SetTypeMask", QString(""), {mask}, QString());
        // A fault that leaves outputs unwritten also leaves the old mask in force.
        if (o.write)
            m_mask.store(mask);
        return o.orNormal(S_OK);
    }

    // An unknown name is no error: the call succeeds, writes 0 to valid and leaves type as the
    // caller had it. For a known name valid receives validFlag as it stands, which may be 0
    // although the entry exists.
    HRESULT STDMETHODCALLTYPE FindGpi(BSTR name, int *type, int *valid) override
    {
        const QString text = fromBstr(name);
        const auto o = m_state->begin("FindGpi", QString(""), {text}, text);
        // Slept before the mutex is taken, so a slow lookup delays its own caller and not the
        // other threads using the server. Faulted calls are delayed too.
        if (const int delay = m_state->lookupDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (!o.write)
            return o.result;
        if (!type || !valid)
            return o.orNormal(E_POINTER);
        QMutexLocker lock(&m_state->mutex);
        if (const auto gpi = m_state->resolve(text, m_mask.load())) {
            *type = gpi->type;
            *valid = gpi->validFlag;
        } else {
            *valid = 0;
        }
        return o.orNormal(S_OK);
    }

    HRESULT STDMETHODCALLTYPE CreateGpi(BSTR name, IUnknown **gpi) override;

    // The cursor is an index into the shared list, one past the entry last returned. With three
    // entries of which the mask rejects the middle one, cursor 0 gives entry 0 and becomes 1, then
    // gives entry 2 and becomes 3; the next call returns S_FALSE and leaves it at 3. Removing an
    // entry between calls shifts what the index refers to.
    HRESULT STDMETHODCALLTYPE NextGpi(int *cursor, BSTR *name, int *type) override
    {
        // Logged ahead of the pointer check, with -1 standing for a null cursor, so that a bad
        // call is recorded too.
        const auto o = m_state->begin("NextGpi", QString(""), {cursor ? *cursor : -1}, QString());
        if (!o.write)
            return o.result;
        if (!cursor || !name || !type)
            return o.orNormal(E_POINTER);
        QMutexLocker lock(&m_state->mutex);
        const unsigned int mask = m_mask.load();
        // A negative cursor starts at the front instead of indexing below the list.
        for (int i = qMax(*cursor, 0); i < m_state->gpis.size(); ++i) {
            const FakeGpi &gpi = *m_state->gpis.at(i);
            if (!m_state->nextIgnoresMask && !(mask & State::typeBit(gpi.type)))
                continue;
            *name = m_state->handOut(gpi.name, false);
            *type = gpi.type;
            *cursor = i + 1;
            m_state->keepIfFailed(o, *name);
            return o.orNormal(S_OK);
        }
        *name = nullptr;
        // The end is S_FALSE with a null name. An entry whose own name is empty yields an
        // allocated empty string instead, since handOut is called above with emptyIsNull false.
        return o.orNormal(S_FALSE);
    }

private:
    // The caller supplies the method's name, so such a call can be logged, faulted and held under
    // that name like the implemented ones.
    HRESULT reserved(const char *method) override
    {
        return m_state->begin(method, QString(""), {}, QString()).orNormal(E_NOTIMPL);
    }

    // All bits set, so an enumerator that was given no mask lets every type through. Atomic
    // because SetTypeMask stores it without holding the state's mutex.
    std::atomic<unsigned int> m_mask{~0u};
};

// Declared ahead because Part keeps a pointer to it. Part's constructor calls into the owner and
// so is defined after the class is complete.
class FakeGpiObject;

// One interface of a GPI object; identity and counting are the object's.
template <class Interface> class Part : public ComDelegatingInterface<Interface>
{
public:
    explicit Part(FakeGpiObject *owner);

protected:
    // A plain pointer that holds no reference: the part is a member of its owner, and a counted
    // reference would keep the object alive for good.
    FakeGpiObject *m_owner;
};

// One COM object with a part for each interface a GPI can offer. The parts all exist in every
// object; QueryInterface decides by m_type which of them a client can reach. The FakeGpi is shared
// with the server's list, so an edit through FakeGpiServer::modify shows in the next getter call,
// and what SetState or WriteText stores shows in the server's accessors.
class FakeGpiObject final : public Counted<ComInterface<IUnknown, IID_IUnknown>>
{
public:
    // Members are initialised in the order of their declaration, so m_gpi has to stay declared
    // before m_name and m_type, which are read through it.
    FakeGpiObject(std::shared_ptr<State> state, std::shared_ptr<FakeGpi> gpi)
        : Counted(std::move(state)), m_gpi(std::move(gpi)), m_name(m_gpi->name),
          m_type(m_gpi->type), m_input(this), m_boolExt(this), m_inputHandle(this), m_wheel(this),
          m_sensor(this), m_output(this), m_outputHandle(this), m_text(this)
    {
        m_state->liveGpiObjects.fetch_add(1);
    }
    ~FakeGpiObject() override { m_state->liveGpiObjects.fetch_sub(1); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;

    // Logs and gates a call on this GPI.
    State::Outcome begin(const char *method, const QVariantList &args = {})
    {
        return m_state->begin(method, m_name, args, m_name);
    }
    // Runs `read` on the model entry under the model's lock.
    template <class F> void locked(F read)
    {
        // The mutex is not recursive. `read` must not call begin(), end() or the server's public
        // methods that lock it; State::handOut takes no lock and may be used.
        QMutexLocker lock(&m_state->mutex);
        read(*m_gpi);
    }
    BSTR handOut(const QString &text) { return m_state->handOut(text, true); }
    // A getter as every interface of the object answers it: the script's
    // outcome first, a null out-pointer refused, then `copy` under the
    // model's lock; a string handed out with a failure code stays the
    // server's.
    template <class Copy, class... Out> HRESULT get(const char *method, Copy copy, Out *...outs)
    {
        // Faults and holds go by method name, so "GetValue" covers both handles and the sensor,
        // and "GetCounts" both the bool input and the wheel. A fault can be narrowed to one GPI, a
        // hold cannot.
        const auto o = begin(method);
        if (!o.write)
            return o.result;
        // One null pointer is enough to refuse the call, and then none of the other outputs is
        // written.
        if ((!outs || ...))
            return o.orNormal(E_POINTER);
        locked(copy);
        (keepIfFailed(o, outs), ...);
        // The values are already copied here, so a call stopped by holdReturn carries the old ones
        // while a test changes the model. It has to stay outside locked(), since end() takes the
        // mutex itself. A call that returned earlier leaves the hold armed.
        m_state->end(method);
        return o.orNormal(S_OK);
    }

private:
    template <class Out> void keepIfFailed(const State::Outcome &o, Out *out)
    {
        // Numbers carry no ownership; BSTR outputs are picked out at compile time.
        if constexpr (std::is_same_v<Out, BSTR>)
            m_state->keepIfFailed(o, *out);
    }

    struct Input final : Part<IVelInputGPI>
    {
        using Part::Part;
        HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override
        {
            return m_owner->get(
                "GetCounts",
                [&](const FakeGpi &g) {
                    *first = g.first;
                    *second = g.second;
                    *state = g.state;
                },
                first, second, state);
        }
        HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override
        {
            return m_owner->get(
                "GetEventNames",
                [&](const FakeGpi &g) {
                    *first = m_owner->handOut(g.firstEvent);
                    *second = m_owner->handOut(g.secondEvent);
                },
                first, second);
        }
    };

    struct BoolExt final : Part<IGpiInputBoolExt>
    {
        using Part::Part;
        HRESULT STDMETHODCALLTYPE GetProperLEDGPIName(BSTR *name) override
        {
            return m_owner->get(
                "GetProperLEDGPIName",
                [&](const FakeGpi &g) { *name = m_owner->handOut(g.ledName); }, name);
        }
    };

    // GetEventName, shared by the single-event inputs.
    template <class Interface> struct SingleEvent : Part<Interface>
    {
        using Part<Interface>::Part;
        HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override
        {
            // The base class depends on the template parameter, so m_owner has to be named through
            // `this`.
            return this->m_owner->get(
                "GetEventName",
                [&](const FakeGpi &g) { *name = this->m_owner->handOut(g.firstEvent); }, name);
        }
    };

    struct InputHandle final : SingleEvent<IGpiInputHandle>
    {
        using SingleEvent::SingleEvent;
        HRESULT STDMETHODCALLTYPE GetValue(int *raw) override
        {
            return m_owner->get(
                "GetValue", [&](const FakeGpi &g) { *raw = g.rawValue; }, raw);
        }
        HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *third) override
        {
            return m_owner->get(
                "GetRange",
                [&](const FakeGpi &g) {
                    *minimum = g.rangeMin;
                    *maximum = g.rangeMax;
                    *third = g.rangeThird;
                },
                minimum, maximum, third);
        }
    };

    struct Wheel final : SingleEvent<IGpiInputWheel>
    {
        using SingleEvent::SingleEvent;
        HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *third) override
        {
            return m_owner->get(
                "GetCounts",
                [&](const FakeGpi &g) {
                    *first = g.first;
                    *second = g.second;
                    *third = g.third;
                },
                first, second, third);
        }
    };

    struct Sensor final : SingleEvent<IGpiSensor>
    {
        using SingleEvent::SingleEvent;
        HRESULT STDMETHODCALLTYPE GetValue(double *raw) override
        {
            return m_owner->get(
                "GetValue", [&](const FakeGpi &g) { *raw = g.sensorValue; }, raw);
        }
        HRESULT STDMETHODCALLTYPE GetRange(double *minimum, double *maximum) override
        {
            return m_owner->get(
                "GetRange",
                [&](const FakeGpi &g) {
                    *minimum = g.sensorMin;
                    *maximum = g.sensorMax;
                },
                minimum, maximum);
        }
    };

    // Serves four GPI types: QueryInterface maps both command types and GPIT_AutoDetect here as
    // well as GPIT_OutputBool.
    struct Output final : Part<IVelOutputGPI>
    {
        using Part::Part;
        HRESULT STDMETHODCALLTYPE GetState(int *state) override
        {
            return m_owner->get(
                "GetState", [&](const FakeGpi &g) { *state = g.state; }, state);
        }
        HRESULT STDMETHODCALLTYPE SetState(int state) override
        {
            const auto o = m_owner->begin("SetState", {state});
            // Stores the state and nothing else: no count moves and no event is signalled.
            if (o.write)
                m_owner->locked([&](FakeGpi &g) { g.state = state; });
            return o.orNormal(S_OK);
        }
        HRESULT STDMETHODCALLTYPE Pulse(int interval) override
        {
            const auto o = m_owner->begin("Pulse", {interval});
            if (o.write)
                m_owner->locked([&](FakeGpi &g) { g.pulses.append(interval); });
            return o.orNormal(S_OK);
        }
    };

    struct OutputHandle final : Part<IGpiOutputHandle>
    {
        using Part::Part;
        HRESULT STDMETHODCALLTYPE GetValue(int *raw) override
        {
            return m_owner->get(
                "GetValue", [&](const FakeGpi &g) { *raw = g.rawValue; }, raw);
        }
        HRESULT STDMETHODCALLTYPE SetValue(int raw) override
        {
            const auto o = m_owner->begin("SetValue", {raw});
            if (o.write)
                m_owner->locked([&](FakeGpi &g) { g.rawValue = raw; });
            return o.orNormal(S_OK);
        }
        // The third value is the same rangeThird that the input handle reports, so setRange serves
        // both kinds of handle.
        HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *start) override
        {
            return m_owner->get(
                "GetRange",
                [&](const FakeGpi &g) {
                    *minimum = g.rangeMin;
                    *maximum = g.rangeMax;
                    *start = g.rangeThird;
                },
                minimum, maximum, start);
        }
    };

    struct Text final : Part<IGpiOutputText>
    {
        using Part::Part;
        HRESULT STDMETHODCALLTYPE GetSize(int *lines, int *chars) override
        {
            return m_owner->get(
                "GetSize",
                [&](const FakeGpi &g) {
                    *lines = g.textLines;
                    *chars = g.textChars;
                },
                lines, chars);
        }
        HRESULT STDMETHODCALLTYPE WriteText(int line, int pos, BSTR text) override
        {
            const QString written = fromBstr(text);
            const auto o = m_owner->begin("WriteText", {line, pos, written});
            if (!o.write)
                return o.result;
            // Tested before the null text, so a negative position is refused even when there is
            // nothing to write.
            if (line < 0 || pos < 0)
                return o.orNormal(E_INVALIDARG);
            if (!text)
                return o.orNormal(S_OK);
            m_owner->locked([&](FakeGpi &g) {
                while (g.display.size() <= line)
                    g.display.append(QString());
                QString &target = g.display[line];
                // QString::replace ignores a position past the end, so the line is first padded
                // with spaces up to pos.
                if (target.size() < pos)
                    target.append(QString(pos - target.size(), QLatin1Char(' ')));
                // Overwrites in place and grows the line if needed: "XY" at position 1 turns
                // "HELLO" into "HXYLO", at position 4 into "HELLXY".
                target.replace(pos, written.size(), written);
            });
            return o.orNormal(S_OK);
        }
    };

    // After removeGpi or clearGpis the object still has this entry and goes on answering from it.
    const std::shared_ptr<FakeGpi> m_gpi;
    // Name and type are fixed at creation: renaming or retyping the model entry changes neither
    // the log name nor the interfaces offered, and both can be read without the lock.
    const QString m_name;
    const GpiType m_type;
    Input m_input;
    BoolExt m_boolExt;
    InputHandle m_inputHandle;
    Wheel m_wheel;
    Sensor m_sensor;
    Output m_output;
    OutputHandle m_outputHandle;
    Text m_text;
};

template <class Interface>
Part<Interface>::Part(FakeGpiObject *owner)
    : ComDelegatingInterface<Interface>(owner->identity()), m_owner(owner)
{}

HRESULT FakeGpiObject::QueryInterface(REFIID riid, void **ppv)
{
    const auto o = begin("QueryInterface", {iidName(riid)});
    if (!ppv)
        return E_POINTER;
    // A scripted fault ends the call whatever its result code, so no interface goes out with it;
    // the out-pointer is nulled or left untouched as the script asks.
    if (o.faulted) {
        if (o.write)
            *ppv = nullptr;
        return o.result;
    }
    void *found = nullptr;
    // Answered for every GPI type with the same pointer, since COM tells objects apart by their
    // IUnknown.
    if (IsEqualGUID(riid, IID_IUnknown)) {
        found = identity();
    } else {
        switch (m_type) {
        case GPIT_InputBool:
            if (IsEqualGUID(riid, IID_IVelInputGPI)) {
                found = static_cast<IVelInputGPI *>(&m_input);
            } else if (IsEqualGUID(riid, IID_IGpiInputBoolExt)) {
                bool ext = false;
                // Read from the model at each query, so a test can withdraw the extension from an
                // object that already exists.
                locked([&](const FakeGpi &g) { ext = g.offersBoolExt; });
                if (ext)
                    found = static_cast<IGpiInputBoolExt *>(&m_boolExt);
            }
            break;
        case GPIT_OutputBool:
        case GPIT_OutputCommand:
        case GPIT_InputCommand:
        case GPIT_AutoDetect:
            if (IsEqualGUID(riid, IID_IVelOutputGPI))
                found = static_cast<IVelOutputGPI *>(&m_output);
            break;
        case GPIT_OutputHandle:
            if (IsEqualGUID(riid, IID_IGpiOutputHandle))
                found = static_cast<IGpiOutputHandle *>(&m_outputHandle);
            break;
        case GPIT_InputHandle:
            if (IsEqualGUID(riid, IID_IGpiInputHandle))
                found = static_cast<IGpiInputHandle *>(&m_inputHandle);
            break;
        case GPIT_Sensor:
            if (IsEqualGUID(riid, IID_IGpiSensor))
                found = static_cast<IGpiSensor *>(&m_sensor);
            break;
        case GPIT_InputWheel:
            if (IsEqualGUID(riid, IID_IGpiInputWheel))
                found = static_cast<IGpiInputWheel *>(&m_wheel);
            break;
        case GPIT_OutputText:
            if (IsEqualGUID(riid, IID_IGpiOutputText))
                found = static_cast<IGpiOutputText *>(&m_text);
            break;
        default:
            break;
        }
    }
    *ppv = found;
    if (!found)
        return E_NOINTERFACE;
    // Taken on the object, not on the part found, so that outstandingReferences() counts it.
    AddRef();
    return S_OK;
}

HRESULT FakeFactory::CreateInstance(IUnknown *outer, REFIID riid, void **ppv)
{
    const auto o = m_state->begin("CreateInstance", QString(""), {}, QString());
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The out-pointer is already null here, so unlike in QueryInterface a fault with unwritten
    // outputs still leaves null behind.
    if (!o.write)
        return o.result;
    HRESULT refusal = S_OK;
    {
        QMutexLocker lock(&m_state->mutex);
        refusal = m_state->enumeratorCreation;
    }
    if (FAILED(refusal))
        return refusal;
    const HRESULT hr = comCreate<FakeEnumerator>(riid, ppv, m_state);
    // A real failure from comCreate, such as an interface the enumerator lacks, wins over a
    // scripted result.
    return FAILED(hr) ? hr : o.orNormal(hr);
}

HRESULT FakeEnumerator::CreateGpi(BSTR name, IUnknown **gpi)
{
    const QString text = fromBstr(name);
    const auto o = m_state->begin("CreateGpi", QString(""), {text}, text);
    if (!o.write)
        return o.result;
    if (!gpi)
        return o.orNormal(E_POINTER);
    std::shared_ptr<FakeGpi> entry;
    {
        QMutexLocker lock(&m_state->mutex);
        // validFlag is not consulted, so a GPI that FindGpi reports as not valid can still be
        // created.
        entry = m_state->resolve(text, m_mask.load());
    }
    if (!entry) {
        *gpi = nullptr;
        return o.orNormal(E_INVALIDARG);
    }
    *gpi = (new FakeGpiObject(m_state, entry))->identity();
    // The object's first reference went out with the pointer, hence no AddRef above.
    m_state->keepIfFailed(o, *gpi);
    return o.orNormal(S_OK);
}

} // namespace

IClassFactory *createFakeGpiFactory(const std::shared_ptr<FakeGpiServer::State> &state)
{
    // The first reference belongs to the caller, which must release it.
    return new FakeFactory(state);
}
