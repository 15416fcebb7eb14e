// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/creationrunner.h"
#include "core/gpiconnection.h"
#include "core/gpiref.h"
#include "inputs/inputworker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// What every input is, whatever its kind: the GPI it holds, the worker that
// follows the GPI's events, and the set-up that finds the GPI, opens its
// events and reads it. A member of the QML type rather than a base, so that
// QML tooling of either Qt major sees each type on CGPIBase. What a read is
// and what it means is the kind's protocol, which holds what QML is shown:
//
//   using Gpi; static const IID &iid(); static constexpr InputWorker::Events kEvents;
//   static ComPtr<Gpi> fallback();                  stands in when none is found; may be null
//   static GpiEvents open(const QString &name, Gpi &gpi);   on the pool
//   struct Reading; Reading last() const;           what a read that writes nothing leaves
//   static bool readSetUp(Gpi &gpi, Reading &r);    the set-up's read, on the pool
//   void setUp(const Reading *r, bool kept);        on the object's thread; r null: none to take
//   void changed(Gpi &gpi, quint64 &reads);         a reaction, on the object's thread
//   Protocol(std::function<void()> changed, std::function<void(int, bool)> seen);
//       `changed` tells QML of a change; `seen`, before it, the GPI's count of
//       changes, and whether the worker's wake-up brought it (else a set-up)
template <class Protocol> class GpiInput
{
public:
    using Gpi = typename Protocol::Gpi;
    using Reading = typename Protocol::Reading;

    // A face's own read of the GPI a set-up ends with: `read` on the pool
    // after the protocol's, `apply` on the object's thread after the swap.
    struct Extra
    {
        std::function<void(Gpi &gpi)> read;
        std::function<void()> apply;
    };

    // The worker's reactions are queued to `owner`, which then calls react();
    // `onEvent` is the owner's slot that does. `seen` tells QML of a new
    // changeTime() or changeCount(), before the change itself.
    GpiInput(QObject *owner, std::function<void()> onEvent, std::function<void()> changed,
             std::function<void()> seen)
        : m_owner(owner), m_onEvent(std::move(onEvent)), m_seen(std::move(seen)),
          m_protocol(std::move(changed), [this](int count, bool woken) { note(count, woken); })
    {}
    GpiInput(const GpiInput &) = delete;
    GpiInput &operator=(const GpiInput &) = delete;
    // Returns at once: the worker ends on the pool, which then releases the
    // GPI and, unless the owner's set-up still runs, the server's enumerator.
    ~GpiInput()
    {
        m_worker.retire({std::make_shared<GpiRef<Gpi>>(std::move(m_gpi)), std::move(m_gpis)});
    }

    CreationRunner::Run creation(const std::shared_ptr<GpiConnection> &gpis, const QString &name,
                                 Extra extra = {});
    // A reaction to the worker, on the object's thread.
    void react()
    {
        if (m_gpi)
            m_protocol.changed(*m_gpi.get(), m_reads);
    }

    const GpiRef<Gpi> &gpi() const { return m_gpi; }
    const Protocol &protocol() const { return m_protocol; }
    // When the worker saw the last change (gpiMonotonicMs(); 0 before any),
    // and the GPI's count of changes, so that changes folded into one
    // reaction show as a jump.
    double changeTime() const { return m_changeTime; }
    int changeCount() const { return m_changeCount; }

private:
    void note(int count, bool woken)
    {
        const double time = woken ? m_worker.wokenAt() : m_changeTime;
        if (count == m_changeCount && time == m_changeTime)
            return;
        m_changeCount = count;
        m_changeTime = time;
        m_seen();
    }

    struct SetUp
    {
        GpiRef<Gpi> gpi;
        QString found;
        bool kept = false;
        quint64 reads = 0;
        bool read = false;
        Reading reading;
        GpiEvents events;
    };

    QObject *const m_owner;
    const std::function<void()> m_onEvent;
    const std::function<void()> m_seen;
    double m_changeTime = 0.0;
    int m_changeCount = 0;
    // The owner's, once a set-up was made.
    std::shared_ptr<GpiConnection> m_gpis;
    // Replaced only when a set-up is swapped in.
    GpiRef<Gpi> m_gpi;
    // The name the GPI held was found by; empty for a fallback, or none.
    QString m_found;
    // Counts the reactions' reads, so that a set-up that kept its GPI does not
    // take a read older than theirs.
    quint64 m_reads = 0;
    Protocol m_protocol;
    InputWorker m_worker{Protocol::kEvents};
};

template <class Protocol>
CreationRunner::Run GpiInput<Protocol>::creation(const std::shared_ptr<GpiConnection> &gpis,
                                                 const QString &name, Extra extra)
{
    m_gpis = gpis;
    auto setUp = std::make_shared<SetUp>();
    setUp->gpi = m_gpi;
    setUp->found = m_found;
    setUp->reads = m_reads;
    setUp->reading = m_protocol.last();
    auto work = [gpis, setUp, name, read = std::move(extra.read)] {
        SetUp &s = *setUp;
        if (!name.isEmpty()) {
            s.gpi = gpis->lookup<Gpi>(name, Protocol::iid());
            // The one rule for "kept": found again under the name it was
            // found by. Servers hand out a new object for every lookup, so
            // the object's address tells nothing.
            s.kept = s.gpi && name == s.found;
            s.found = s.gpi ? name : QString();
        } else {
            // No name keeps what is held.
            s.kept = bool(s.gpi);
        }
        if (!s.gpi) {
            s.gpi = Protocol::fallback();
            s.kept = false;
        }
        if (!s.gpi)
            return;
        // Opened before the read, so that a change after it is seen.
        s.events = Protocol::open(name, *s.gpi.get());
        s.read = Protocol::readSetUp(*s.gpi.get(), s.reading);
        if (read)
            read(*s.gpi.get());
    };
    auto apply = [this, setUp, applied = std::move(extra.apply)] {
        SetUp &s = *setUp;
        m_gpi = s.gpi;
        m_found = s.found;
        // A kept GPI whose reactions read it meanwhile keeps their newer reading.
        const bool take = s.read && !(s.kept && s.reads != m_reads);
        m_protocol.setUp(take ? &s.reading : nullptr, s.kept);
        m_worker.follow(std::move(s.events), m_owner, m_onEvent);
        if (applied)
            applied();
    };
    return {work, apply};
}
