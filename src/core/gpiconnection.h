// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "core/gpioutcome.h"
#include "core/gpipool.h"
#include "core/gpiref.h"

#include <QAtomicInt>
#include <QMutex>
#include <QString>

// What the background work of one GPI object shares with it: the object's
// enumerator on the server and the valid flag of its latest lookup. Plain and
// thread-safe, held by shared ownership, so that the object can go while one
// of its calls still hangs in the server; the enumerator is released on the
// pool, whoever holds the connection last.
class GpiConnection
{
public:
    // Made on the GPI object's thread.
    explicit GpiConnection(GpiType type);
    GpiConnection(const GpiConnection &) = delete;
    GpiConnection &operator=(const GpiConnection &) = delete;

    GpiType type() const { return m_type; }
    int isValid() const { return m_isValid.loadAcquire(); }
    // How many lookups were made since the last take.
    int takeLookups() { return m_lookups.fetchAndStoreOrdered(0); }

    // Type mask, FindGpi and CreateGpi, with one debug line; the GPI object,
    // or null. Runs on a pool thread.
    GpiRef<IUnknown> createGpiObject(const QString &name);
    // The GPI's interface of one kind, or null after a failed lookup or query.
    template <class Interface> GpiRef<Interface> lookup(const QString &name, REFIID iid)
    {
        const GpiRef<IUnknown> gpi = createGpiObject(name);
        if (!gpi)
            return {};
        void *found = nullptr;
        const HRESULT hr =
            GpiPool::call("QueryInterface", [&] { return gpi->QueryInterface(iid, &found); });
        if (FAILED(hr) || !found) {
            GpiOutcome::lookedUp(GpiOutcome::Lookup::Failed, -1, "QueryInterface",
                                 FAILED(hr) ? hr : E_POINTER);
            return {};
        }
        return ComPtr<Interface>::adopt(static_cast<Interface *>(found));
    }
    // Calls `use` with the enumerator (null if there is none, which the run's
    // outcome notes), holding the lock that keeps a type mask and the calls
    // that depend on it together.
    // On a pool thread: the enumerator is made at the first use, and again
    // at a later one while the server does not make it.
    template <class Use> void withEnumerator(Use use)
    {
        QMutexLocker lock(&m_enumeratorMutex);
        use(enumerator());
    }

private:
    IGpiEnumerator *enumerator();

    const GpiType m_type;
    // Whether the object's thread is the application's main thread, where a
    // class object of the host's may be all there is to create.
    const bool m_onMainThread;
    // Touched only on the pool, under the lock.
    GpiRef<IGpiEnumerator> m_enumerator;
    HRESULT m_creationResult = S_OK;
    QMutex m_enumeratorMutex;
    QAtomicInt m_isValid{0};
    QAtomicInt m_lookups{0};
};
