// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Whether the stack size a thread is started with (QThread::setStackSize)
// only reserves address space. POSIX threads map the size and commit pages
// as they are touched. Windows takes it as the commit charged up front unless
// STACK_SIZE_PARAM_IS_A_RESERVATION is passed, which QThread does not pass:
// there a thread is better started with the executable's defaults (a small
// commit that grows, within the executable's reserve).
#pragma once

namespace gpiplatform {

#ifdef _WIN32
constexpr bool kStackSizeIsReservation = false;
#else
constexpr bool kStackSizeIsReservation = true;
#endif

} // namespace gpiplatform
