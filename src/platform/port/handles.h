// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Handle values for kernel-like objects of the port. A handle is an index and a
// generation, never a pointer: a closed, reused or made-up handle is recognised
// and refused instead of being dereferenced. Not thread-safe; the owner locks.
#pragma once

#include "platform/port/types.h"

#include <memory>
#include <vector>

template <class T> class HandleTable
{
public:
    HANDLE insert(std::shared_ptr<T> object)
    {
        size_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kMaxSlots)
                return nullptr;
            index = m_slots.size();
            m_slots.emplace_back();
        }
        Slot &slot = m_slots[index];
        slot.object = std::move(object);
        ++m_open;
        return encode(index, slot.generation);
    }

    std::shared_ptr<T> find(HANDLE handle) const
    {
        const Slot *slot = slotOf(handle);
        return slot ? slot->object : nullptr;
    }

    // The object without a reference of the caller's; valid while the owner's
    // lock is held.
    T *get(HANDLE handle) const
    {
        const Slot *slot = slotOf(handle);
        return slot ? slot->object.get() : nullptr;
    }

    // Frees the slot and hands back its object; null when the handle is not open.
    std::shared_ptr<T> remove(HANDLE handle)
    {
        Slot *slot = const_cast<Slot *>(slotOf(handle));
        if (!slot)
            return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        slot->generation = (slot->generation + 1) & kGenerationMask;
        m_free.push_back(size_t(slot - m_slots.data()));
        --m_open;
        return object;
    }

    long open() const { return m_open; }

private:
    // Multiples of four like Windows' handles; never null or INVALID_HANDLE_VALUE.
    static constexpr unsigned kIndexBits = 24;
    static constexpr size_t kMaxSlots = (size_t(1) << kIndexBits) - 1;
    static constexpr uintptr_t kGenerationMask = (uintptr_t(1) << (sizeof(uintptr_t) * 8 - 28)) - 1;

    struct Slot
    {
        uintptr_t generation = 1;
        std::shared_ptr<T> object;
    };

    static HANDLE encode(size_t index, uintptr_t generation)
    {
        return reinterpret_cast<HANDLE>(((generation << kIndexBits) | (index + 1)) << 2);
    }

    const Slot *slotOf(HANDLE handle) const
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
        if (value & 3)
            return nullptr;
        const uintptr_t index = ((value >> 2) & kMaxSlots) - 1;
        const uintptr_t generation = value >> (kIndexBits + 2);
        if (index >= m_slots.size())
            return nullptr;
        const Slot &slot = m_slots[index];
        if (slot.generation != generation || !slot.object)
            return nullptr;
        return &slot;
    }

    std::vector<Slot> m_slots;
    std::vector<size_t> m_free;
    long m_open = 0;
};
