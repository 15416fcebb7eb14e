// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpipool.h"
#include "platform/comptr.h"

#include <memory>

// A server object's interface as the GPI objects hold it: copies share one
// COM reference without calling the server, and the last holder's release
// runs on the plug-in's pool, so that the QML thread neither adds nor drops
// a server reference.
template <class Interface> class GpiRef
{
public:
    GpiRef() = default;
    // Takes over the reference.
    GpiRef(ComPtr<Interface> &&ptr) // NOLINT: a lookup's result converts as it is
    {
        if (Interface *raw = ptr.detach())
            m_ptr.reset(raw, [](Interface *object) { GpiPool::release(object); });
    }

    Interface *get() const { return m_ptr.get(); }
    Interface *operator->() const { return m_ptr.get(); }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const GpiRef &other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const GpiRef &other) const { return m_ptr != other.m_ptr; }

    // Another interface of the object, as ComPtr::query gives it.
    template <class Other> ComPtr<Other> query(REFIID iid) const
    {
        return ComPtr<Other>::queried(m_ptr.get(), iid);
    }

private:
    std::shared_ptr<Interface> m_ptr;
};
