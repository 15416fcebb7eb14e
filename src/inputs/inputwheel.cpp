// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputwheel.h"

#include "core/gpipool.h"
#include "inputs/wraparound.h"

struct CGPIInputWheel::SetUp
{
    GpiRef<IGpiInputWheel> wheel;
    bool kept = true;
    quint64 reads = 0;
    bool counted = false;
    int first = 0;
    int second = 0;
    GpiEvents events;
};

CGPIInputWheel::CGPIInputWheel(QObject *parent) : CGPIBase(parent, GPIT_InputWheel) {}

CGPIBase::Run CGPIInputWheel::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->wheel = m_wheel;
    setUp->reads = m_reads;
    auto work = [gpis = connection(), setUp, name] {
        if (!name.isEmpty()) {
            // Tells a kept GPI from a new one: both are alive here, so a new
            // one never has the old address.
            const GpiRef<IGpiInputWheel> previous = setUp->wheel;
            setUp->wheel = gpis->lookup<IGpiInputWheel>(name, IID_IGpiInputWheel);
            setUp->kept = setUp->wheel.get() == previous.get();
        }
        if (!setUp->wheel)
            return;
        // Opened before the read, so that a change after it is seen.
        setUp->events = openEventOf(name, *setUp->wheel.get());
        int ignored = 0;
        setUp->counted = SUCCEEDED(GpiOutcome::call("GetCounts", [&] {
            return setUp->wheel->GetCounts(&setUp->first, &setUp->second, &ignored);
        }));
    };
    return {work, [this, setUp] { apply(*setUp); }};
}

void CGPIInputWheel::apply(SetUp &setUp)
{
    if (!setUp.kept) {
        // A new GPI adds its whole counter difference to the position reached
        // so far; a kept one only what it moved since the last read.
        m_wheel = setUp.wheel;
        m_counted = setUp.counted;
        m_firstCounter = m_secondCounter = 0;
    }
    if (setUp.counted && !(setUp.kept && setUp.reads != m_reads)) {
        count(setUp.first, setUp.second);
        noteCounts(m_changeTime);
    }
    m_worker.follow(std::move(setUp.events), this, [this] { OnEvent(); });
    publish();
}

void CGPIInputWheel::OnEvent()
{
    if (!m_wheel)
        return;
    // A success that writes nothing moves nothing.
    int first = m_firstCounter;
    int second = m_secondCounter;
    int ignored = 0;
    // A failed read changes nothing, whatever it wrote.
    if (FAILED(m_wheel->GetCounts(&first, &second, &ignored)))
        return;
    ++m_reads;
    const bool moved = m_counted && (first != m_firstCounter || second != m_secondCounter);
    count(first, second);
    noteCounts(moved ? m_worker.wokenAt() : m_changeTime);
    publish();
}

void CGPIInputWheel::count(int first, int second)
{
    if (m_counted)
        m_position = wrapAdd(
            m_position, wrapSub(wrapSub(first, m_firstCounter), wrapSub(second, m_secondCounter)));
    m_counted = true;
    m_firstCounter = first;
    m_secondCounter = second;
}

void CGPIInputWheel::noteCounts(double time)
{
    const int count = wrapAdd(m_firstCounter, m_secondCounter);
    if (count == m_changeCount && time == m_changeTime)
        return;
    m_changeCount = count;
    m_changeTime = time;
    emit changeSeen();
}

void CGPIInputWheel::publish()
{
    if (m_position == m_state)
        return;
    m_state = m_position;
    emit stateChanged();
}
