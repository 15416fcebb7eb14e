#include "simclassfactory.h"

#include "contract/gpiinterfaces.h"
#include "gpisimulator.h"
#include "simenumerator.h"

HRESULT SimClassFactory::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT SimClassFactory::CreateInstance(IUnknown *outer, REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return simCreate<SimEnumerator>(iid, out, GpiSimulator::instance()->server());
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID *out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_GpiEnumerator))
        return CLASS_E_CLASSNOTAVAILABLE;
    static SimClassFactory factory;
    return factory.QueryInterface(iid, out);
}

HRESULT DllCanUnloadNow()
{
    // The control API shares the GPIs with every object handed out.
    return S_FALSE;
}
