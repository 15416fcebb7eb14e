// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

// Where the GPI server's enumerator is created. On Windows a server is the
// server's own object only in an apartment it accepts; made from any other,
// COM hands back a proxy or, since the server's interfaces have none, fails.
// The enumerator is therefore created, in this order: on the calling pool
// thread, in the multithreaded apartment (Both and Free servers, and class
// objects registered there: the direct way, as the pool calls the server
// anyway); in the plug-in's own single-threaded apartment, a thread that
// pumps messages for the whole process (Apartment servers); and last on the
// GPI object's thread, where a class object that the host registered there
// is seen and nowhere else, and a main-apartment server (no ThreadingModel)
// is made when that thread is the process's first single-threaded apartment.
// The first apartment that works is kept for the process and tried first
// afterwards. What comes back is never a proxy: one is released where it was
// made, and the next apartment is tried. The port has no apartments: the
// calling thread creates it, as every thread sees the same objects.
class GpiApartment
{
public:
    enum class Kind
    {
        None,
        Own,
        Pool,
        ObjectThread
    };

    // The server's object of class `clsid` as interface `iid`, on a pool
    // thread; `objectThread`: whether the GPI object lives on the
    // application's main thread, the only one it may be created on besides.
    // The pointer is null unless the result succeeded.
    static HRESULT create(REFCLSID clsid, REFIID iid, bool objectThread, void **made);
    // The apartment that worked last, None before one did.
    static Kind learned();
    // As the application ends: creations waiting for its thread, which will
    // run no more events, fail at once, and none is sent there again.
    static void closeObjectThread();
    static const char *name(Kind kind);
};
