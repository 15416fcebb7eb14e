// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What the leak checks count, process-wide, by each system's own means: the
// port's counters on Linux (leakcounters_port.cpp), the system's on Windows
// (leakcounters_win.cpp).
#pragma once

namespace LeakCounters {

// BSTRs allocated and not yet freed.
long liveBstrs();
// Event handles open: every event on Linux; on Windows named events only,
// as Qt's and the C++ runtime's locks keep pools of unnamed ones there.
long openHandles();
// Whether openHandles() sees unnamed events (a waiter's stop event): where it
// does not, that event's leak check is Linux's alone.
bool countsUnnamedEvents();

} // namespace LeakCounters
