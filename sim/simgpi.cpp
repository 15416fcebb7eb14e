// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simgpi.h"

#include "contract/gpitype.h"

#include <atomic>

namespace {

// Event names are unique in the process, also across reconfigurations.
std::atomic<unsigned> g_eventSerial{0};

// Only characters that every event namespace accepts; a backslash would name a
// kernel namespace on Windows.
QString sanitised(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        // Replaces one for one: "Fader 1" gives "Fader_1". Different names can end up equal; the
        // serial number in createEvents() still tells their events apart.
        out += plain ? c : QLatin1Char('_');
    }
    return out;
}

} // namespace

// The type decides which field takes its start value from the definition and how many events are
// made: two where rises and falls are told apart, one for the other inputs, none for the rest. A
// group keeps state 0 until recompute() runs with its members in place.
SimGpi::SimGpi(const GpiDefinition &gpiDefinition) : definition(gpiDefinition)
{
    switch (definition.type) {
    case GPIT_InputBool:
        state = definition.state;
        createEvents(2);
        break;
    case GPIT_SynchroByOr:
    case GPIT_SynchroByAnd:
    case GPIT_SynchroByExcl:
        createEvents(2);
        break;
    case GPIT_InputHandle:
        raw = definition.value;
        createEvents(1);
        break;
    case GPIT_InputWheel:
        createEvents(1);
        break;
    case GPIT_Sensor:
        reading = definition.reading;
        createEvents(1);
        break;
    case GPIT_OutputHandle:
        raw = definition.value;
        break;
    case GPIT_OutputText:
        // write() relies on the length of these rows: 2 lines of 16 chars become two strings of 16
        // spaces.
        grid.fill(QString(definition.chars, QLatin1Char(' ')), definition.lines);
        break;
    default:
        state = definition.state;
        break;
    }
}

SimGpi::~SimGpi()
{
    for (HANDLE event : events)
        if (event)
            CloseHandle(event);
}

void SimGpi::createEvents(int count)
{
    const QString base = QStringLiteral("GPISim.") + sanitised(definition.name) + QLatin1Char('.');
    for (int i = 0; i < count; ++i) {
        // A name someone else created first is not ours to signal: take the next.
        for (int attempt = 0; attempt < 16 && !events[i]; ++attempt) {
            const QString name = base + QString::number(g_eventSerial++);
            // Auto-reset and initially unset: one SetEvent releases one waiter, and several before
            // a wait count as one.
            HANDLE event =
                CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
            // CreateEventW succeeds for an existing name too and returns a handle to that event,
            // which has to be closed before the next try.
            if (event && GetLastError() == ERROR_ALREADY_EXISTS) {
                CloseHandle(event);
                continue;
            }
            // Any other failure ends the tries; the event stays null, which signal() skips, and
            // its name stays empty.
            if (!event)
                break;
            events[i] = event;
            eventNames[i] = name;
        }
    }
}

void SimGpi::signal(int index)
{
    if (events[index])
        SetEvent(events[index]);
}

void SimGpi::markChanged(QStringList &changed) const
{
    if (!retired && !changed.contains(definition.name))
        changed << definition.name;
}

void SimGpi::updateGroups(QStringList &changed)
{
    for (const std::weak_ptr<SimGpi> &weak : groups)
        if (std::shared_ptr<SimGpi> group = weak.lock())
            group->recompute(changed);
}

void SimGpi::setInputState(bool on, QStringList &changed)
{
    if ((state != 0) == on)
        return;
    state = on ? 1 : 0;
    if (on)
        ++first;
    else
        ++second;
    signal(on ? 0 : 1);
    markChanged(changed);
    // A group that changes goes through setInputState() itself, so the change also reaches groups
    // of groups.
    updateGroups(changed);
}

void SimGpi::setOutputState(int newState, QStringList &changed)
{
    if (state == newState)
        return;
    state = newState;
    markChanged(changed);
    updateGroups(changed);
}

void SimGpi::recompute(QStringList &changed, bool initial)
{
    if (!gpiIsSynchro(definition.type))
        return;
    int on = 0;
    // With states 1, 0 and 2, on is 2 of 3: Or gives true, And false, and Excl false, as it wants
    // exactly one. An empty group is off for all three.
    for (const std::shared_ptr<SimGpi> &member : members)
        on += member->state != 0 ? 1 : 0;
    const int count = int(members.size());
    bool combined = false;
    if (definition.type == GPIT_SynchroByOr)
        combined = on > 0;
    else if (definition.type == GPIT_SynchroByAnd)
        combined = count > 0 && on == count;
    else
        combined = on == 1;
    if (initial)
        state = combined ? 1 : 0;
    else
        setInputState(combined, changed);
}

void SimGpi::turn(int steps, QStringList &changed)
{
    if (steps == 0)
        return;
    // Negating INT_MIN overflows; the unsigned form is exact for every int.
    if (steps > 0)
        first += quint32(steps);
    else
        second += quint32(0) - quint32(steps);
    // A wheel has one event for both directions; the counters show which way it went. For steps of
    // -3 the second counter has grown by 3.
    signal(0);
    markChanged(changed);
}

void SimGpi::setRaw(int newRaw, QStringList &changed)
{
    if (raw == newRaw)
        return;
    raw = newRaw;
    if (definition.type == GPIT_InputHandle)
        signal(0);
    markChanged(changed);
}

void SimGpi::setReading(double newReading, QStringList &changed)
{
    if (reading == newReading)
        return;
    reading = newReading;
    signal(0);
    markChanged(changed);
}

HRESULT SimGpi::write(int line, int pos, const QString &text, QStringList &changed)
{
    if (line < 0 || line >= grid.size() || pos < 0)
        return E_INVALIDARG;
    QString &row = grid[line];
    // In qint64: pos + length must not overflow for pos near INT_MAX.
    const qint64 end = qint64(pos) + text.size();
    // In a row of 16, 5 characters at pos 14 give fits 2 and end 19: two are written and the
    // result is S_FALSE. From pos 16 on, fits is 0 and the row stays as it is.
    const int fits = int(qBound<qint64>(0, qint64(row.size()) - pos, text.size()));
    if (fits > 0) {
        // Kept to compare: writing the text that is already there is not reported as a change.
        const QString before = row;
        row.replace(pos, fits, text.left(fits));
        if (row != before)
            markChanged(changed);
    }
    return end > row.size() ? S_FALSE : S_OK;
}
