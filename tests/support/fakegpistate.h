// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The fake server's shared model, for its COM objects and its control API.
#pragma once

#include "fakegpiserver.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <atomic>

struct FakeGpiServer::State
{
    struct Fault
    {
        QString method;
        QString gpi; // null: any
        HRESULT result;
        OutParams out;
        int remaining; // -1: until cleared
    };

    // What a call is to do after it has been logged and let through its gate.
    struct Outcome
    {
        bool faulted = false;
        HRESULT result = S_OK;
        bool write = true; // perform the effect / write the out-parameters
        // The code to return when the call did its normal work.
        HRESULT orNormal(HRESULT normal) const { return faulted ? result : normal; }
    };

    // Logs the call, blocks at its gate while held, and picks its fault.
    // `faultKey` is the GPI name a fault must match.
    Outcome begin(const char *method, const QString &gpi, const QVariantList &args,
                  const QString &faultKey);
    // After a getter's work: blocks there if a return gate of `method` is armed.
    void end(const char *method);

    // First entry of that name whose type bit is in `mask`, else the first of
    // that name; null if none. Caller holds `mutex`.
    std::shared_ptr<FakeGpi> resolve(const QString &name, unsigned int mask) const;
    std::shared_ptr<FakeGpi> first(const QString &name) const;
    // The entries of that name in model order, through an index that is
    // rebuilt after a removal or a rename, so that lookups among thousands
    // of GPIs stay cheap. Caller holds `mutex`.
    const QList<std::shared_ptr<FakeGpi>> &named(const QString &name) const;
    // Fills in default event names. Caller holds `mutex`.
    void resolveEventNames(FakeGpi &gpi) const;
    // Creates the events the model names and closes those it no longer names.
    void syncEvents();
    // The same after an edit of one GPI: a full sync only when its event
    // names changed, so that playing the hardware stays cheap among
    // thousands of GPIs.
    void syncEvents(const FakeGpi &edited, const QString &oldFirst, const QString &oldSecond);
    // Creates the GPI's events that do not exist yet.
    void openEvents(const FakeGpi &gpi);
    void openEvent(const QString &name);
    void closeEvents();
    // A new BSTR of the text, counted; an empty text gives null when
    // `emptyIsNull`.
    BSTR handOut(const QString &text, bool emptyIsNull);

    static unsigned int typeBit(int type);

    // What a call hands out together with a failure code is the server's own
    // leak, reclaimed when the server goes, so that leak checkers report only
    // the plug-in's.
    void keepIfFailed(const Outcome &o, BSTR string)
    {
        if (o.faulted && FAILED(o.result) && string) {
            QMutexLocker lock(&failedMutex);
            failedStrings.append(string);
        }
    }
    void keepIfFailed(const Outcome &o, IUnknown *object)
    {
        if (o.faulted && FAILED(o.result) && object) {
            QMutexLocker lock(&failedMutex);
            failedObjects.append(object);
        }
    }
    QMutex failedMutex; // apart from `mutex`, which some callers hold
    QList<BSTR> failedStrings;
    QList<IUnknown *> failedObjects;

    mutable QMutex mutex;
    mutable QWaitCondition changed; // any log entry, gate or hold change
    int serverId = 0;
    QList<std::shared_ptr<FakeGpi>> gpis;
    mutable QHash<QString, QList<std::shared_ptr<FakeGpi>>> byName;
    mutable bool indexed = false;
    QHash<QString, HANDLE> events;
    QList<FakeGpiCall> calls;
    QList<Fault> faults;
    QSet<QString> gates;
    QSet<QString> returnGates;        // armed: the next call holds on its return
    QSet<QString> heldReturns;        // a call holds on its return until released
    std::atomic<int> armedReturns{0}; // returnGates' size, read without the lock
    QHash<QString, int> held;
    HRESULT enumeratorCreation = S_OK;
    bool nextIgnoresMask = false;

    std::atomic<int> liveEnumerators{0};
    std::atomic<int> liveGpiObjects{0};
    std::atomic<long> references{0};
    std::atomic<long> bstrsHandedOut{0};
    std::atomic<int> lookupDelayMs{0};
};

// The factory registered for CLSID_GpiEnumerator; one reference for the caller.
IClassFactory *createFakeGpiFactory(const std::shared_ptr<FakeGpiServer::State> &state);
