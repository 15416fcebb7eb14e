// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's public headers after a system header that has its own BOOL,
// as an X11 application includes them: they declare Qt's types alone and
// leave no Win32 name defined.
#include <X11/Xmd.h>

#include <gpisimconfig.h>
#include <gpisimulator.h>
#include <gpisimulatorregistration.h>

#if defined(S_OK) || defined(FAILED) || defined(WINAPI) || defined(INFINITE) || defined(OLESTR)
#error "a public header defines Win32 macros"
#endif

static_assert(sizeof(BOOL) == 1, "BOOL is X11's");

bool x11ApplicationPresses(const QString &name)
{
    return GpiSimulator::instance()->press(name);
}
