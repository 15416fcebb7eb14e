// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpiconnection.h"

#include "core/gpiapartment.h"
#include "core/gpilog.h"
#include "core/gpipool.h"
#include "core/gpipresence.h"
#include "core/ownedbstr.h"

#include <QCoreApplication>
#include <QThread>

// Reaches the server for one GPI object: makes its enumerator at first use and runs the lookup
// sequence of type mask, FindGpi and CreateGpi on it. The sequence runs inside withEnumerator(),
// whose lock also covers the enumerator and its creation result. The return value says only object
// or null, so each ending also notes in the thread's current GpiOutcome what was met. The valid
// flag and the lookup count are atomics instead, as they are read without that lock.
GpiConnection::GpiConnection(GpiType type)
    : m_type(type),
      m_onMainThread(QCoreApplication::instance() &&
                     QThread::currentThread() == QCoreApplication::instance()->thread())
{}

IGpiEnumerator *GpiConnection::enumerator()
{
    if (!m_enumerator) {
        void *made = nullptr;
        m_creationResult = GpiPool::call("CreateInstance", [&] {
            return GpiApartment::create(CLSID_GpiEnumerator, IID_IGpiEnumerator, m_onMainThread,
                                        &made);
        });
        // Takes over the reference that create() returned. Success with a null pointer becomes
        // E_POINTER, so that the outcome shows a failure code and not S_OK.
        if (SUCCEEDED(m_creationResult) && made)
            m_enumerator = ComPtr<IGpiEnumerator>::adopt(static_cast<IGpiEnumerator *>(made));
        else if (SUCCEEDED(m_creationResult))
            m_creationResult = E_POINTER;
        GpiPresence::instance().reportCreation(m_creationResult);
    }
    if (!m_enumerator)
        GpiOutcome::noServer(m_creationResult);
    return m_enumerator.get();
}

GpiRef<IUnknown> GpiConnection::createGpiObject(const QString &name)
{
    GpiRef<IUnknown> result;
    withEnumerator([&](IGpiEnumerator *enumerator) {
        const OwnedBstr bstr(name);
        if (!enumerator)
            return;
        HRESULT hr = GpiPool::call("SetTypeMask",
                                   [&] { return enumerator->SetTypeMask(gpiTypeMask(m_type)); });
        if (FAILED(hr)) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Failed, -1, "SetTypeMask", hr);
            return;
        }
        // No type at all, so that a lookup that leaves it unwritten never matches.
        int reportedType = -1;
        // Starts from the previous lookup's flag: a server that leaves it unwritten keeps that
        // value, which is 0, so unknown, at the first lookup.
        int valid = m_isValid.loadAcquire();
        hr = GpiPool::call("FindGpi",
                           [&] { return enumerator->FindGpi(bstr.get(), &reportedType, &valid); });
        m_isValid.storeRelease(valid);
        // A server may answer an unknown name with a failure code.
        if (FAILED(hr) || valid == 0) {
            // The call is named only if it failed; describe() words its sentence by whether there
            // is a name.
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
        hr = GpiPool::call("CreateGpi", [&] { return enumerator->CreateGpi(bstr.get(), &gpi); });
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
    // Counted on every path, since the returns above leave only the lambda: a failed lookup is
    // announced through validChanged() too.
    m_lookups.fetchAndAddOrdered(1);
    return result;
}
