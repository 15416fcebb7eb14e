// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpibase.h"

#include "core/gpipool.h"
#include "core/gpipresence.h"

#include <QCoreApplication>
#include <QThread>

#include <map>
#include <mutex>

namespace {

// The status a completed run for `name`, which met `outcome`, ends in.
CGPIBase::Status statusOf(const GpiOutcome &outcome, const QString &name)
{
    if (name.isEmpty())
        return CGPIBase::Null;
    switch (outcome.lookup()) {
    case GpiOutcome::Lookup::NoServer:
        return CGPIBase::NoServer;
    case GpiOutcome::Lookup::Unknown:
    case GpiOutcome::Lookup::OtherType:
        return CGPIBase::NotFound;
    case GpiOutcome::Lookup::None:
    case GpiOutcome::Lookup::Found:
    case GpiOutcome::Lookup::Failed:
        break;
    }
    return outcome.failed() ? CGPIBase::Error : CGPIBase::Ready;
}

// The objects that hold writes, with their threads, for the end of the
// application.
struct Holding
{
    std::mutex mutex;
    std::map<CGPIBase *, QThread *> objects;
    bool routine = false;
};

Holding &holding()
{
    static Holding *const objects = new Holding;
    return *objects;
}

} // namespace

CGPIBase::CGPIBase(QObject *parent, GpiType type)
    : QObject(parent), m_connection(std::make_shared<GpiConnection>(type)),
      m_runner([this](const QString &name) { return prepare(name); },
               [this](const QString &name, const GpiOutcome &outcome) {
                   handleInitComplete(name, outcome);
               })
{}

CGPIBase::~CGPIBase()
{
    GpiPresence::instance().forget(this);
    leaveHeldWrites();
}

// A thread already in another apartment keeps its own initialisation: only a
// successful call is balanced.
CGPIBase::ComApartment::ComApartment() : m_initialized(SUCCEEDED(CoInitialize(nullptr))) {}

CGPIBase::ComApartment::~ComApartment()
{
    if (m_initialized)
        CoUninitialize();
}

QString CGPIBase::name() const
{
    return m_name;
}

int CGPIBase::isValid() const
{
    return m_connection->isValid();
}

void CGPIBase::setName(const QString &name)
{
    // While another request runs or waits, the committed name replaces it too.
    if (name == m_name && !m_runner.busy())
        return;
    request(name);
}

void CGPIBase::retry()
{
    if (!m_requested.isEmpty())
        request(m_requested);
}

void CGPIBase::request(const QString &name)
{
    m_requested = name;
    m_holding = true;
    m_runner.request(name);
}

void CGPIBase::holdWrite(int kind, std::function<void()> write, std::function<void()> detached)
{
    if (m_held.empty())
        trackHolding(true);
    if (!m_held.empty() && m_held.back().kind == kind)
        m_held.back() = {kind, std::move(write), std::move(detached)};
    else
        m_held.push_back({kind, std::move(write), std::move(detached)});
}

void CGPIBase::trackHolding(bool holds)
{
    Holding &objects = holding();
    const std::lock_guard<std::mutex> lock(objects.mutex);
    if (!holds) {
        objects.objects.erase(this);
        return;
    }
    objects.objects.emplace(this, thread());
    // Called as the application object goes, before the pool's exit: post
    // routines run last added first, so the pool's is added before this one.
    if (!std::exchange(objects.routine, true)) {
        GpiPool::pool();
        qAddPostRoutine(&CGPIBase::leaveAllHeldWrites);
    }
}

void CGPIBase::leaveAllHeldWrites()
{
    std::vector<CGPIBase *> objects;
    {
        Holding &held = holding();
        const std::lock_guard<std::mutex> lock(held.mutex);
        // Those of other threads are theirs to touch.
        for (const auto &object : held.objects) {
            if (object.second == QThread::currentThread())
                objects.push_back(object.first);
        }
    }
    for (CGPIBase *object : objects)
        object->leaveHeldWrites();
}

void CGPIBase::leaveHeldWrites()
{
    if (m_held.empty())
        return;
    trackHolding(false);
    std::vector<std::function<void()>> writes;
    for (HeldWrite &held : std::exchange(m_held, {}))
        writes.push_back(std::move(held.detached));
    // Held for the GPI of a request that waits, which never runs now.
    if (m_runner.pending() || !m_handover) {
        HeldHandover::lost(m_requested);
        return;
    }
    m_handover->handOver(m_requested, [writes = std::move(writes)] {
        for (const auto &write : writes)
            write();
    });
}

bool CGPIBase::lookingUpAgain() const
{
    const std::optional<QString> &running = m_runner.running();
    const std::optional<QString> &waiting = m_runner.waiting();
    return running && looksUpAgain(*running) && (!waiting || looksUpAgain(*waiting));
}

void CGPIBase::setStatus(Status status, const QString &errorString)
{
    if (status == m_status && errorString == m_errorString)
        return;
    if (status != m_status)
        GpiPresence::instance().track(this, status == NoServer,
                                      status == NoServer || status == NotFound || status == Error);
    m_status = status;
    m_errorString = errorString;
    emit statusChanged();
}

void CGPIBase::settle(const QString &name, const GpiOutcome &outcome)
{
    const Status status = statusOf(outcome, name);
    setStatus(status,
              status == Ready || status == Null
                  ? QString()
                  : outcome.describe(QLatin1Char('"') + name + QLatin1Char('"'), gpiType()));
}

CGPIBase::Run CGPIBase::prepare(const QString &name)
{
    setStatus(Loading);
    Run run = creation(name);
    auto handover = std::make_shared<HeldHandover>();
    m_handover = handover;
    run.work = [work = std::move(run.work), handover] {
        work();
        handover->workReturned();
    };
    auto apply = std::move(run.apply);
    run.apply = [this, apply = std::move(apply)] {
        announceLookups();
        if (apply)
            apply();
    };
    return run;
}

// Once per lookup the work made, before what it found is swapped in.
void CGPIBase::announceLookups()
{
    for (int lookups = m_connection->takeLookups(); lookups > 0; --lookups)
        emit validChanged();
}

void CGPIBase::handleInitComplete(const QString &name, const GpiOutcome &outcome)
{
    // Those of a run whose work failed half-way, which applied nothing.
    announceLookups();
    if (!m_runner.pending()) {
        m_holding = false;
        m_handover.reset();
        if (!m_held.empty())
            trackHolding(false);
        for (const HeldWrite &held : std::exchange(m_held, {}))
            held.write();
    }
    m_name = name;
    settle(name, outcome);
    emit initComplete();
    emit nameChanged();
}
