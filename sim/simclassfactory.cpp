// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simclassfactory.h"

#include "contract/gpiinterfaces.h"
#include "gpisimulator.h"
#include "simcopies.h"
#include "simentrypoints.h"
#include "simenumerator.h"

SimClassFactory &SimClassFactory::instance()
{
    static SimClassFactory factory;
    return factory;
}

HRESULT SimClassFactory::create(REFIID iid, void **out)
{
    return comCreate<SimEnumerator>(iid, out, GpiSimulator::instance()->server());
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID *out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A refused copy answers as for an unknown class, so COM gets no factory from it.
    if (!IsEqualCLSID(clsid, CLSID_GpiEnumerator) || !SimCopies::serves())
        return CLASS_E_CLASSNOTAVAILABLE;
    return SimClassFactory::instance().QueryInterface(iid, out);
}

HRESULT DllCanUnloadNow()
{
    // The control API shares the GPIs with every object handed out.
    return S_FALSE;
}
