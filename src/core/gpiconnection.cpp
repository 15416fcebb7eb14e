#include "core/gpiconnection.h"

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "core/ownedbstr.h"

IGpiEnumerator *GpiConnection::enumerator()
{
    if (!m_enumerator) {
        void *made = nullptr;
        if (SUCCEEDED(GpiPool::call("CreateInstance", [&] {
                return CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL,
                                        IID_IGpiEnumerator, &made);
            })))
            m_enumerator = ComPtr<IGpiEnumerator>::adopt(static_cast<IGpiEnumerator *>(made));
    }
    return m_enumerator.get();
}

GpiRef<IUnknown> GpiConnection::createGpiObject(const QString &name)
{
    GpiRef<IUnknown> result;
    withEnumerator([&](IGpiEnumerator *enumerator) {
        const OwnedBstr bstr(name);
        HRESULT hr = S_OK;
        if (enumerator)
            hr = GpiPool::call("SetTypeMask",
                               [&] { return enumerator->SetTypeMask(gpiTypeMask(m_type)); });
        // No type at all, so that a lookup that leaves it unwritten never matches.
        int reportedType = -1;
        if (SUCCEEDED(hr) && enumerator) {
            int valid = m_isValid.loadAcquire();
            hr = GpiPool::call(
                "FindGpi", [&] { return enumerator->FindGpi(bstr.get(), &reportedType, &valid); });
            m_isValid.storeRelease(valid);
        }
        if (m_isValid.loadAcquire() != 0 && reportedType == m_type && !bstr.isNull() &&
            SUCCEEDED(hr) && enumerator) {
            IUnknown *gpi = nullptr;
            // A pointer handed out with a failure code is not ours to use.
            if (SUCCEEDED(GpiPool::call("CreateGpi",
                                        [&] { return enumerator->CreateGpi(bstr.get(), &gpi); })) &&
                gpi)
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
