// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The state of one simulated GPI. Shared between the server's table and the COM
// objects handed out for it, so that an object keeps working when the table is
// replaced. Every member is guarded by the server's mutex; the methods are
// called with it held and add the names of what they changed to `changed`.
#pragma once

#include "gpisimconfig.h"
#include "platform/win32.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>
#include <QVector>

class SimGpi
{
public:
    explicit SimGpi(const GpiDefinition &definition);
    ~SimGpi();
    SimGpi(const SimGpi &) = delete;
    SimGpi &operator=(const SimGpi &) = delete;

    const GpiDefinition definition;

    // Buttons and synchronisation groups: the first counter counts rises and
    // sets the first event, the second counts falls and sets the second.
    void setInputState(bool on, QStringList &changed);
    // Outputs, commands and auto-detect GPIs: any value, stored as given.
    void setOutputState(int state, QStringList &changed);
    // Wheels: positive steps count on the first counter, negative on the second.
    void turn(int steps, QStringList &changed);
    // Handles (input and output) and sensors; inputs set their event.
    void setRaw(int raw, QStringList &changed);
    void setReading(double reading, QStringList &changed);
    // Text displays: overwrites from (line, pos), clipped to the grid.
    HRESULT write(int line, int pos, const QString &text, QStringList &changed);

    // Recomputes a synchronisation group from its members; the first time
    // only sets the state, as a group starts out in it without a transition.
    void recompute(QStringList &changed, bool initial = false);
    // The names of the table's GPIs only: a retired GPI changes silently.
    void markChanged(QStringList &changed) const;

    int state = 0;
    // Wrap around as hardware counters do.
    quint32 first = 0;
    quint32 second = 0;
    int raw = 0;
    double reading = 0.0;
    QVector<QString> grid;
    QList<int> pulses;
    std::optional<std::chrono::steady_clock::time_point> pulseEnd;
    bool retired = false;

    HANDLE events[2] = {nullptr, nullptr};
    QString eventNames[2];

    std::vector<std::shared_ptr<SimGpi>> members;
    std::vector<std::weak_ptr<SimGpi>> groups;

private:
    void createEvents(int count);
    void signal(int index);
    void updateGroups(QStringList &changed);
};
