// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpibase.h"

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

} // namespace

CGPIBase::CGPIBase(QObject *parent, GpiType type)
    : QObject(parent), m_connection(std::make_shared<GpiConnection>(type)),
      m_runner([this](const QString &name) { return prepare(name); },
               [this](const QString &name, const GpiOutcome &outcome) {
                   handleInitComplete(name, outcome);
               })
{}

CGPIBase::~CGPIBase() = default;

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

void CGPIBase::holdWrite(int kind, std::function<void()> write)
{
    if (!m_held.empty() && m_held.back().first == kind)
        m_held.back().second = std::move(write);
    else
        m_held.emplace_back(kind, std::move(write));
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
        for (const auto &held : std::exchange(m_held, {}))
            held.second();
    }
    m_name = name;
    settle(name, outcome);
    emit initComplete();
    emit nameChanged();
}
