#include "core/gpibase.h"

#include <algorithm>

const QLoggingCategory &lcGpiEnumerator()
{
    // Never destroyed: the pool's threads may log while the process ends.
    static const QLoggingCategory *const category = new QLoggingCategory("GPIEnumerator");
    return *category;
}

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
    // While another request runs or waits, the committed name replaces it too.
    if (name == m_name && !m_runner.busy())
        return;
    m_holding = true;
    m_runner.request(name);
}

void CGPIBase::holdWrite(int kind, std::function<void()> write)
{
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [kind](const auto &held) { return held.first == kind; }),
                 m_held.end());
    m_held.emplace_back(kind, std::move(write));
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
    if (!m_runner.pending()) {
        m_holding = false;
        for (const auto &held : std::exchange(m_held, {}))
            held.second();
    }
    m_name = name;
    emit initComplete();
    emit nameChanged();
}
