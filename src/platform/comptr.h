// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

#include <utility>

// Owns one reference to a COM interface; copies add one, destruction drops it.
template <class Interface> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(const ComPtr &other) : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->AddRef();
    }
    ComPtr(ComPtr &&other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ComPtr &operator=(ComPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(Interface *ptr)
    {
        ComPtr result;
        result.m_ptr = ptr;
        return result;
    }

    Interface *get() const { return m_ptr; }
    Interface *operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // Hands the reference over to the caller.
    Interface *detach() { return std::exchange(m_ptr, nullptr); }

    void reset()
    {
        if (Interface *ptr = std::exchange(m_ptr, nullptr))
            ptr->Release();
    }

    // Queries for another interface; null unless the call succeeded and
    // handed out a pointer (a pointer given with a failure code is not ours).
    template <class Other> ComPtr<Other> query(REFIID iid) const
    {
        return ComPtr<Other>::queried(m_ptr, iid);
    }

    // The interface `iid` of `object` (null allowed), as query() gives it.
    static ComPtr queried(IUnknown *object, REFIID iid)
    {
        if (!object)
            return {};
        void *found = nullptr;
        if (FAILED(object->QueryInterface(iid, &found)))
            return {};
        return adopt(static_cast<Interface *>(found));
    }

private:
    Interface *m_ptr = nullptr;
};
