#include "inputs/inputwheel.h"

#include "inputs/wraparound.h"

#include <QMutexLocker>

CGPIInputWheel::CGPIInputWheel(QObject *parent) : CGPIBase(parent, GPIT_InputWheel)
{
    bindCreation([this](const QString &name) { return CGPIInputWheel::initGpi(name); });
}

CGPIInputWheel::~CGPIInputWheel()
{
    waitForCreation();
    m_worker.retire();
    if (m_wheel)
        m_wheel->Release();
}

QString CGPIInputWheel::initGpi(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    // Tells a kept GPI from a new one: both are alive while the lookup swaps
    // them, so a new one never has the old address.
    const auto previous = reinterpret_cast<quintptr>(m_wheel);
    if (!name.isEmpty())
        lookupInterface(name, IID_IGpiInputWheel, m_wheel);

    HRESULT result = S_OK;
    if (m_wheel) {
        result = m_wheel->GetEventName(m_eventName.reset());
        // A new GPI adds its whole counter difference to the position reached
        // so far; a kept one only what it moved since the last read.
        if (reinterpret_cast<quintptr>(m_wheel) != previous)
            m_firstCounter = m_secondCounter = 0;
        readCounts();
    }

    m_worker.retire();
    if (SUCCEEDED(result))
        result = m_worker.open(m_eventName.get());
    m_worker.start(
        this, [this] { OnEvent(); }, result);
    return name;
}

void CGPIInputWheel::OnEvent()
{
    QMutexLocker locker(&m_mutex);
    if (!m_wheel)
        return;
    readCounts();
    if (m_position != m_state.loadRelaxed()) {
        m_state.storeRelease(m_position);
        emit stateChanged();
    }
}

void CGPIInputWheel::readCounts()
{
    // A read that fails without writing then moves nothing.
    int first = m_firstCounter;
    int second = m_secondCounter;
    int ignored = 0;
    m_wheel->GetCounts(&first, &second, &ignored);
    m_position = wrapAdd(m_position,
                         wrapSub(wrapSub(first, m_firstCounter), wrapSub(second, m_secondCounter)));
    m_firstCounter = first;
    m_secondCounter = second;
}
