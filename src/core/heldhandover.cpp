// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/heldhandover.h"

#include "core/gpilog.h"
#include "core/gpipool.h"

#include <list>
#include <utility>

namespace {

// The GPIs of the writes left and not made yet.
struct Outstanding
{
    std::mutex mutex;
    std::list<QString> gpis;
    bool reporting = false;
    bool reported = false;
};

Outstanding &outstanding()
{
    // Never destroyed: the pool's exit reads it while the process ends.
    static Outstanding *const writes = new Outstanding;
    return *writes;
}

void report()
{
    Outstanding &writes = outstanding();
    const std::lock_guard<std::mutex> lock(writes.mutex);
    // The flag is set even when the list is empty, so only the first call can warn.
    if (std::exchange(writes.reported, true) || writes.gpis.empty())
        return;
    qCWarning(lcGpiEnumerator).nospace()
        << "Writes held for " << writes.gpis.size()
        << " GPI object(s) not made before exit, the first for " << writes.gpis.front();
}

std::list<QString>::iterator note(const QString &gpi)
{
    Outstanding &writes = outstanding();
    const std::lock_guard<std::mutex> lock(writes.mutex);
    if (!writes.reporting) {
        writes.reporting = true;
        GpiPool::whenGraceEnds(&report);
    }
    // List iterators survive other inserts and erases, so this one stays good until made(). A GPI
    // noted twice has two entries, and each write removes its own.
    return writes.gpis.insert(writes.gpis.end(), gpi);
}

void made(std::list<QString>::iterator gpi)
{
    Outstanding &writes = outstanding();
    const std::lock_guard<std::mutex> lock(writes.mutex);
    writes.gpis.erase(gpi);
}

} // namespace

void HeldHandover::workReturned()
{
    Writes writes;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_returned = true;
        // Taken in the same locked section that sets m_returned: handOver() either stored its
        // writes before this or sees the flag and uses the pool. They run below without the lock.
        writes = std::move(m_writes);
    }
    if (writes)
        writes();
}

void HeldHandover::handOver(const QString &gpi, Writes writes)
{
    const auto noted = note(gpi);
    // The entry goes only after the writes return, so one still stuck in the server at exit is
    // counted. The local name hides the function, hence the `::`.
    Writes made = [noted, writes = std::move(writes)] {
        writes();
        ::made(noted);
    };
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_returned) {
            m_writes = std::move(made);
            return;
        }
    }
    GpiPool::run(gpi, std::move(made));
}

void HeldHandover::lost(const QString &gpi)
{
    // The iterator is dropped on purpose: the entry stays and is counted at exit.
    note(gpi);
}
