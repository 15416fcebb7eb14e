// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The GPI server's COM interfaces as the plug-in calls them. Every method keeps
// its position in the vtable (QueryInterface being 1); the placeholders stand
// at positions the plug-in never calls.
#pragma once

#include "platform/win32.h"

// {01C24032-4ABD-4750-9507-C248814E6759}
inline const CLSID CLSID_GpiEnumerator = {
    0x01C24032, 0x4ABD, 0x4750, {0x95, 0x07, 0xC2, 0x48, 0x81, 0x4E, 0x67, 0x59}};
// {5CC3B27E-DD26-4288-AC94-AF3A89CA4114}
inline const IID IID_IGpiEnumerator = {
    0x5CC3B27E, 0xDD26, 0x4288, {0xAC, 0x94, 0xAF, 0x3A, 0x89, 0xCA, 0x41, 0x14}};
// {B6449BA0-617B-4249-873B-978B5678DEFE}
inline const IID IID_IVelInputGPI = {
    0xB6449BA0, 0x617B, 0x4249, {0x87, 0x3B, 0x97, 0x8B, 0x56, 0x78, 0xDE, 0xFE}};
// {697BA6D9-9ACF-427F-9946-74632A9C5C86}
inline const IID IID_IGpiInputBoolExt = {
    0x697BA6D9, 0x9ACF, 0x427F, {0x99, 0x46, 0x74, 0x63, 0x2A, 0x9C, 0x5C, 0x86}};
// {86362142-E4D6-4893-A755-8574FAE4AEB4}
inline const IID IID_IGpiInputHandle = {
    0x86362142, 0xE4D6, 0x4893, {0xA7, 0x55, 0x85, 0x74, 0xFA, 0xE4, 0xAE, 0xB4}};
// {D6C345FE-B0E2-4567-B306-14F68F7C647D}
inline const IID IID_IGpiInputWheel = {
    0xD6C345FE, 0xB0E2, 0x4567, {0xB3, 0x06, 0x14, 0xF6, 0x8F, 0x7C, 0x64, 0x7D}};
// {A4810DEA-8017-4684-AF25-5C9D290645CC}
inline const IID IID_IGpiSensor = {
    0xA4810DEA, 0x8017, 0x4684, {0xAF, 0x25, 0x5C, 0x9D, 0x29, 0x06, 0x45, 0xCC}};
// {C84A2D21-7BD9-4DDF-88EC-308294412DEA}
inline const IID IID_IVelOutputGPI = {
    0xC84A2D21, 0x7BD9, 0x4DDF, {0x88, 0xEC, 0x30, 0x82, 0x94, 0x41, 0x2D, 0xEA}};
// {DA071554-5E87-435A-AB33-F2F5674F855E}
inline const IID IID_IGpiOutputHandle = {
    0xDA071554, 0x5E87, 0x435A, {0xAB, 0x33, 0xF2, 0xF5, 0x67, 0x4F, 0x85, 0x5E}};
// {006C55DB-C381-40EF-B7F6-DFD6F58A42AC}
inline const IID IID_IGpiOutputText = {
    0x006C55DB, 0xC381, 0x40EF, {0xB7, 0xF6, 0xDF, 0xD6, 0xF5, 0x8A, 0x42, 0xAC}};

// IUnknown fills slots 1 to 3, so the first method declared here is 4 and NextGpi is 16. Callers
// reach a method by its slot alone: adding, removing or reordering one sends later calls to the
// wrong method, with no error from the compiler.
class IGpiEnumerator : public IUnknown
{
public:
    // 4 to 9: never called by the plug-in.
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    // 10
    virtual HRESULT STDMETHODCALLTYPE FindGpi(BSTR name, int *type, int *valid) = 0;
    // 11
    virtual HRESULT STDMETHODCALLTYPE CreateGpi(BSTR name, IUnknown **gpi) = 0;
    // 12 to 14: never called by the plug-in.
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    // Without this placeholder SetTypeMask would move from 15 to 14 and NextGpi from 16 to 15.
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    // 15
    virtual HRESULT STDMETHODCALLTYPE SetTypeMask(unsigned int mask) = 0;
    // 16
    virtual HRESULT STDMETHODCALLTYPE NextGpi(int *cursor, BSTR *name, int *type) = 0;

protected:
    // Not virtual, because a virtual destructor would take up vtable slots. Protected, so that
    // deleting through an interface pointer does not compile: a holder gives its reference back
    // with Release.
    ~IGpiEnumerator() = default;
};

class IVelInputGPI : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) = 0;
    // By COM's rules the caller owns both strings and frees them with SysFreeString. The simulator
    // fails the call unless it can give both.
    virtual HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) = 0;

protected:
    ~IVelInputGPI() = default;
};

// Queried from an IVelInputGPI.
class IGpiInputBoolExt : public IUnknown
{
public:
    // The simulator answers S_FALSE with a null name for a button that has no LED.
    virtual HRESULT STDMETHODCALLTYPE GetProperLEDGPIName(BSTR *name) = 0;

protected:
    ~IGpiInputBoolExt() = default;
};

class IGpiInputHandle : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetValue(int *raw) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) = 0;
    // The third pointer is part of the binary signature: leaving it out would break the call even
    // where its value is not used.
    virtual HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *ignored) = 0;

protected:
    ~IGpiInputHandle() = default;
};

class IGpiInputWheel : public IUnknown
{
public:
    // Same parameters as IVelInputGPI's method and the same slot, 4, but reached through another
    // IID; the two interfaces are not related by inheritance.
    virtual HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *ignored) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) = 0;

protected:
    ~IGpiInputWheel() = default;
};

class IGpiSensor : public IUnknown
{
public:
    // A double, where the handle interfaces use int: a wrong interface pointer would have eight
    // bytes written into a four-byte variable.
    virtual HRESULT STDMETHODCALLTYPE GetValue(double *raw) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRange(double *minimum, double *maximum) = 0;

protected:
    ~IGpiSensor() = default;
};

class IVelOutputGPI : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetState(int *state) = 0;
    // In the simulator a write also cancels a running pulse's end: writing 1 during a pulse leaves
    // the output at 1.
    virtual HRESULT STDMETHODCALLTYPE SetState(int state) = 0;
    // The simulator takes milliseconds, refuses a negative interval with E_INVALIDARG and returns
    // without waiting for the pulse to end.
    virtual HRESULT STDMETHODCALLTYPE Pulse(int interval) = 0;

protected:
    ~IVelOutputGPI() = default;
};

// Slots 4 and 6 resemble IGpiInputHandle's, but 5 is SetValue here and GetEventName there, so one
// must not be cast to the other.
class IGpiOutputHandle : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetValue(int *raw) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(int raw) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *start) = 0;

protected:
    ~IGpiOutputHandle() = default;
};

class IGpiOutputText : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetSize(int *lines, int *chars) = 0;
    // The text is an input, so by COM's rules the caller keeps it and frees it after the call.
    virtual HRESULT STDMETHODCALLTYPE WriteText(int line, int pos, BSTR text) = 0;

protected:
    ~IGpiOutputText() = default;
};
