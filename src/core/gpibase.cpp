// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpibase.h"

Q_LOGGING_CATEGORY(lcGpiEnumerator, "GPIEnumerator")

CGPIBase::CGPIBase(QObject *parent, GpiType type)
    : QObject(parent), m_connection(std::make_shared<GpiConnection>(type)),
      m_runner([this](const QString &name) { return prepare(name); },
               [this](const QString &name) { handleInitComplete(name); })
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
    if (name != m_name)
        m_runner.request(name);
}

CGPIBase::Run CGPIBase::prepare(const QString &name)
{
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

void CGPIBase::handleInitComplete(const QString &name)
{
    // Those of a run whose work failed half-way, which applied nothing.
    announceLookups();
    m_name = name;
    emit initComplete();
    emit nameChanged();
}
