#include "core/gpiconnection.h"

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "core/ownedbstr.h"

GpiConnection::GpiConnection(GpiType type) : m_type(type)
{
    void *enumerator = nullptr;
    m_creationResult =
        CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator, &enumerator);
    if (SUCCEEDED(m_creationResult) && enumerator)
        m_enumerator = ComPtr<IGpiEnumerator>::adopt(static_cast<IGpiEnumerator *>(enumerator));
    else if (SUCCEEDED(m_creationResult))
        m_creationResult = E_POINTER;
}

ComPtr<IUnknown> GpiConnection::createGpiObject(const QString &name)
{
    ComPtr<IUnknown> result;
    withEnumerator([&](IGpiEnumerator *enumerator) {
        const OwnedBstr bstr(name);
        if (!enumerator)
            return;
        GpiPool::enterCall("SetTypeMask");
        HRESULT hr = enumerator->SetTypeMask(gpiTypeMask(m_type));
        if (FAILED(hr)) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Failed, -1, "SetTypeMask", hr);
            return;
        }
        // No type at all, so that a lookup that leaves it unwritten never matches.
        int reportedType = -1;
        int valid = m_isValid.loadAcquire();
        GpiPool::enterCall("FindGpi");
        hr = enumerator->FindGpi(bstr.get(), &reportedType, &valid);
        m_isValid.storeRelease(valid);
        // A server may answer an unknown name with a failure code.
        if (FAILED(hr) || valid == 0) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Unknown, reportedType,
                                 FAILED(hr) ? "FindGpi" : nullptr, hr);
            return;
        }
        if (reportedType != m_type) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::OtherType, reportedType);
            return;
        }
        if (bstr.isNull()) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Failed, -1, "SysAllocString", E_OUTOFMEMORY);
            return;
        }
        IUnknown *gpi = nullptr;
        GpiPool::enterCall("CreateGpi");
        hr = enumerator->CreateGpi(bstr.get(), &gpi);
        // A pointer handed out with a failure code is not ours to use.
        if (SUCCEEDED(hr) && gpi) {
            result = ComPtr<IUnknown>::adopt(gpi);
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Found);
        } else {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Failed, -1, "CreateGpi",
                                 FAILED(hr) ? hr : E_POINTER);
        }
    });
    if (result)
        qCDebug(lcGpiEnumerator) << "Creation succeeded " << name;
    else
        qCDebug(lcGpiEnumerator) << "Creation failed " << name;
    m_lookups.fetchAndAddOrdered(1);
    return result;
}
