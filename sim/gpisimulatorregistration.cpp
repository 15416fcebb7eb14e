// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpisimulatorregistration.h"

#include "contract/gpiinterfaces.h"
#include "platform/classregistration.h"
#include "simclassfactory.h"
#include "simcopies.h"
#include "simlog.h"

// Keeps the simulator's class factory registered with COM while the object lives. The constructor
// records each step that succeeded in m_comInitialized and m_cookie, and the destructor undoes
// just those, so a refused or failed registration leaves nothing to revoke.
GpiSimulatorRegistration::GpiSimulatorRegistration(QObject *parent) : QObject(parent)
{
    if (!SimCopies::serves())
        return;
    // Balanced only when it succeeded: a thread in another apartment keeps it.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
    DWORD cookie = 0;
    const HRESULT hr = gpiplatform::registerClassObject(
        CLSID_GpiEnumerator, static_cast<IUnknown *>(&SimClassFactory::instance()), &cookie);
    m_cookie = SUCCEEDED(hr) ? cookie : 0;
    if (FAILED(hr)) {
        // The unsigned cast makes E_FAIL read 0x80004005.
        qCWarning(lcSim).noquote()
            << QStringLiteral("the simulator could not be registered in the process: 0x%1")
                   .arg(quint32(hr), 8, 16, QLatin1Char('0'));
    }
}

GpiSimulatorRegistration::~GpiSimulatorRegistration()
{
    // Revoked first, while this thread's COM initialisation still stands.
    if (m_cookie)
        gpiplatform::revokeClassObject(m_cookie);
    if (m_comInitialized)
        CoUninitialize();
}
