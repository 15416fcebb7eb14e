// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "platform/comptr.h"

#include <QAtomicInt>
#include <QMutex>
#include <QString>

// What the background work of one GPI object shares with it: the object's
// enumerator on the server and the valid flag of its latest lookup. Plain and
// thread-safe, held by shared ownership, so that the object can go while one
// of its calls still hangs in the server; the last owner releases it.
class GpiConnection
{
public:
    // Creates the server's enumerator; it stays null if that fails.
    explicit GpiConnection(GpiType type);
    GpiConnection(const GpiConnection &) = delete;
    GpiConnection &operator=(const GpiConnection &) = delete;

    GpiType type() const { return m_type; }
    int isValid() const { return m_isValid.loadAcquire(); }
    // How many lookups were made since the last take.
    int takeLookups() { return m_lookups.fetchAndStoreOrdered(0); }

    // Type mask, FindGpi and CreateGpi, with one debug line; the GPI object,
    // or null. Runs on a pool thread.
    ComPtr<IUnknown> createGpiObject(const QString &name);
    // The GPI's interface of one kind, or null after a failed lookup or query.
    template <class Interface> ComPtr<Interface> lookup(const QString &name, REFIID iid)
    {
        const ComPtr<IUnknown> gpi = createGpiObject(name);
        return gpi.query<Interface>(iid);
    }
    // Calls `use` with the enumerator (null if there is none), holding the
    // lock that keeps a type mask and the calls that depend on it together.
    template <class Use> void withEnumerator(Use use)
    {
        QMutexLocker lock(&m_enumeratorMutex);
        use(m_enumerator.get());
    }

private:
    const GpiType m_type;
    ComPtr<IGpiEnumerator> m_enumerator;
    // Never taken on the QML thread.
    QMutex m_enumeratorMutex;
    QAtomicInt m_isValid{0};
    QAtomicInt m_lookups{0};
};
