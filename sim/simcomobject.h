// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's COM objects: counted process-wide, so that a test can see
// every one handed out destroyed again.
#pragma once

#include "contract/gpiinterfaces.h"
#include "platform/comobject.h"

#include <atomic>
#include <memory>

class SimServer;
class SimGpi;

// How many of the simulator's COM objects are alive, process-wide.
struct SimObjectCount
{
    static inline std::atomic<long> live{0};
};

template <class... Listed> class SimComObject : public ComObject<Listed...>
{
public:
    SimComObject() { ++SimObjectCount::live; }
    ~SimComObject() override { --SimObjectCount::live; }
};

// A COM object standing for one GPI.
template <class... Listed> class SimGpiObject : public SimComObject<Listed...>
{
public:
    SimGpiObject(SimServer *server, std::shared_ptr<SimGpi> gpi)
        : m_server(server), m_gpi(std::move(gpi))
    {}

protected:
    SimServer *const m_server;
    const std::shared_ptr<SimGpi> m_gpi;
};
