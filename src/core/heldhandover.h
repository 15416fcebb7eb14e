// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

#include <functional>
#include <mutex>

// What one creation's work shares with its object for the writes QML made
// while it ran, should the object leave them (destroyed, or its application
// ending): they are then made on the pool as the work returns, on the GPI it
// ended with, or at once on the pool if it has returned already. Writes that
// no lookup will reach, or that are not made before the pool's exit grace
// ends, are named in one warning then.
class HeldHandover
{
public:
    using Writes = std::function<void()>;

    HeldHandover() = default;
    HeldHandover(const HeldHandover &) = delete;
    HeldHandover &operator=(const HeldHandover &) = delete;

    // On the pool, once the work has returned.
    void workReturned();
    // From the object's thread: the writes held for the GPI named `gpi`.
    void handOver(const QString &gpi, Writes writes);
    // Writes held for a GPI that no lookup will reach.
    static void lost(const QString &gpi);

private:
    std::mutex m_mutex;
    bool m_returned = false;
    Writes m_writes;
};
