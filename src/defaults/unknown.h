// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Reference counting and identity shared by the plug-in's own COM objects.
#pragma once

#include "platform/comobject.h"

// IUnknown's three operations, acting on the object itself and never
// forwarded, so that an aggregating outer object could still reach them.
class INonDelegatingUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

class CBaseObject
{
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    // A null outer makes the object its own owner.
    explicit CUnknown(IUnknown *outer);
    CUnknown(const CUnknown &) = delete;
    CUnknown &operator=(const CUnknown &) = delete;

    // Answers IUnknown with the object's identity; subclasses test their own
    // interface first and fall back to this.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    virtual ~CUnknown();

protected:
    // Where the interface side's IUnknown methods go.
    IUnknown *owner() const { return m_owner; }

private:
    IUnknown *const m_owner;
    ComRefCount m_refCount{0};
};
