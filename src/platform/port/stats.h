// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Counters of the portable layer that Windows has no equivalent of; tests and
// benchmarks use them to prove that nothing leaks and nothing wakes needlessly.
#pragma once

#include "platform/port/types.h"

// BSTRs allocated and not yet freed, process-wide.
GPI_PORT_API long GpiPortLiveBstrs(void);
// Event handles open, process-wide.
GPI_PORT_API long GpiPortOpenHandles(void);
// Times a blocked wait woke up (whatever the cause), process-wide.
GPI_PORT_API long GpiPortWaitWakeups(void);
