// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The interface of the test in-process server, shared by the server module and
// the test that loads it.
#pragma once

#include "platform/win32.h"

const CLSID CLSID_TestServerObject = {
    0x5d2a9c10, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};
// Classes the server answers badly: success without a class factory, and a
// failure that still hands back a pointer.
const CLSID CLSID_TestNullFactory = {
    0x5d2a9c13, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};
const CLSID CLSID_TestFailureWithPointer = {
    0x5d2a9c14, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};
const IID IID_ITestServerObject = {
    0x5d2a9c11, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};

class ITestServerObject : public IUnknown
{
public:
    // Tells which implementation answered.
    virtual LONG STDMETHODCALLTYPE Value() = 0;
    // Objects of the server not yet destroyed.
    virtual LONG STDMETHODCALLTYPE LiveObjects() = 0;

protected:
    ~ITestServerObject() = default;
};

const LONG kTestServerValue = 42;
