// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpiconnection.h"

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "core/ownedbstr.h"

GpiConnection::GpiConnection(GpiType type) : m_type(type)
{
    void *enumerator = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                                   &enumerator)))
        m_enumerator = ComPtr<IGpiEnumerator>::adopt(static_cast<IGpiEnumerator *>(enumerator));
}

ComPtr<IUnknown> GpiConnection::createGpiObject(const QString &name)
{
    ComPtr<IUnknown> result;
    withEnumerator([&](IGpiEnumerator *enumerator) {
        const OwnedBstr bstr(name);
        HRESULT hr = S_OK;
        if (enumerator) {
            GpiPool::enterCall("SetTypeMask");
            hr = enumerator->SetTypeMask(gpiTypeMask(m_type));
        }
        // No type at all, so that a lookup that leaves it unwritten never matches.
        int reportedType = -1;
        if (SUCCEEDED(hr) && enumerator) {
            int valid = m_isValid.loadAcquire();
            GpiPool::enterCall("FindGpi");
            hr = enumerator->FindGpi(bstr.get(), &reportedType, &valid);
            m_isValid.storeRelease(valid);
        }
        if (m_isValid.loadAcquire() != 0 && reportedType == m_type && !bstr.isNull() &&
            SUCCEEDED(hr) && enumerator) {
            IUnknown *gpi = nullptr;
            GpiPool::enterCall("CreateGpi");
            // A pointer handed out with a failure code is not ours to use.
            if (SUCCEEDED(enumerator->CreateGpi(bstr.get(), &gpi)) && gpi)
                result = ComPtr<IUnknown>::adopt(gpi);
        }
    });
    if (result)
        qCDebug(lcGpiEnumerator) << "Creation succeeded " << name;
    else
        qCDebug(lcGpiEnumerator) << "Creation failed " << name;
    m_lookups.fetchAndAddOrdered(1);
    return result;
}
