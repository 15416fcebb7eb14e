// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpiapartment.h"

#include "core/gpilog.h"
#include "platform/apartment.h"

#include <QCoreApplication>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Kind = GpiApartment::Kind;
using Made = std::pair<HRESULT, void *>;

std::atomic<Kind> g_learned{Kind::None};

// Guards the posts to the application's thread against its end: a post
// either comes before closeObjectThread() drops it or is refused.
std::mutex g_objectThreadMutex;
bool g_objectThreadClosed = false;
// Receives only those posts, on the application's thread; never deleted, as
// a pool thread may still reach it while the process ends.
QObject *g_objectThreadReceiver = nullptr;

// The creation in the calling thread's apartment. A proxy is released here,
// in its own apartment, and reported as an interface that does not reach
// this apartment unmarshalled.
Made createHere(REFCLSID clsid, REFIID iid, DWORD context)
{
    void *object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, context, iid, &object);
    // A pointer handed out with a failure code is not ours to use.
    if (FAILED(hr))
        return {hr, nullptr};
    if (!object)
        return {E_POINTER, nullptr};
    if (gpiplatform::isProxy(static_cast<IUnknown *>(object))) {
        static_cast<IUnknown *>(object)->Release();
        qCDebug(lcGpiEnumerator) << "The GPI server handed out a proxy; it is not used";
        return {E_NOINTERFACE, nullptr};
    }
    return {hr, object};
}

// Runs `create` where `post` sends it and waits for it. A creation dropped
// unrun (its thread ended) fails as one made without an apartment.
template <class Post, class Create> Made createVia(Post post, Create create)
{
    auto promise = std::make_shared<std::promise<Made>>();
    std::future<Made> made = promise->get_future();
    post([promise = std::move(promise), create] { promise->set_value(create()); });
    try {
        return made.get();
    } catch (const std::future_error &) {
        return {CO_E_NOTINITIALIZED, nullptr};
    }
}

Made createIn(Kind kind, REFCLSID clsid, REFIID iid)
{
    switch (kind) {
    case Kind::Own:
        if (auto *apartment = gpiplatform::SingleThreadedApartment::instance())
            return createVia(
                [apartment](std::function<void()> task) { apartment->post(std::move(task)); },
                [&clsid, &iid] { return createHere(clsid, iid, CLSCTX_INPROC_SERVER); });
        return {CO_E_NOTINITIALIZED, nullptr};
    case Kind::Pool:
        return createHere(clsid, iid, CLSCTX_ALL);
    case Kind::ObjectThread:
        // In-process only, as in the plug-in's apartment: the object's
        // thread is the QML thread, which must not wait for a server process
        // to start, and an object of another process is a proxy anyway.
        if (QCoreApplication *app = QCoreApplication::instance())
            return createVia(
                [app](std::function<void()> task) {
                    const std::lock_guard<std::mutex> lock(g_objectThreadMutex);
                    // Dropped unrun, the task fails its creation at once.
                    if (g_objectThreadClosed)
                        return;
                    if (!g_objectThreadReceiver) {
                        g_objectThreadReceiver = new QObject;
                        g_objectThreadReceiver->moveToThread(app->thread());
                    }
                    QMetaObject::invokeMethod(g_objectThreadReceiver, std::move(task),
                                              Qt::QueuedConnection);
                },
                [&clsid, &iid] { return createHere(clsid, iid, CLSCTX_INPROC_SERVER); });
        return {CO_E_NOTINITIALIZED, nullptr};
    case Kind::None:
        break;
    }
    return {E_UNEXPECTED, nullptr};
}

} // namespace

HRESULT GpiApartment::create(REFCLSID clsid, REFIID iid, bool objectThread, void **made)
{
    *made = nullptr;
    if (!gpiplatform::kHasApartments) {
        const Made here = createHere(clsid, iid, CLSCTX_ALL);
        *made = here.second;
        return here.first;
    }
    // The most telling failure: a class not registered anywhere says least.
    HRESULT failure = REGDB_E_CLASSNOTREG;
    // A class that the multithreaded apartment does not find is in no
    // registry: only a class object of another apartment's can be it, and
    // the plug-in's own apartment has none.
    bool notInRegistry = false;
    const Kind learned = g_learned.load();
    const auto attempt = [&](Kind kind) {
        const Made there = createIn(kind, clsid, iid);
        if (kind == Kind::Pool)
            notInRegistry = there.first == REGDB_E_CLASSNOTREG;
        if (FAILED(there.first) && there.first != REGDB_E_CLASSNOTREG)
            failure = there.first;
        return there;
    };
    // An object of another thread is never created on the QML thread, even
    // where that is what worked.
    if (learned != Kind::None && (learned != Kind::ObjectThread || objectThread)) {
        const Made there = attempt(learned);
        // Else the server has changed (a class object revoked, another
        // registered): the others are tried.
        if (SUCCEEDED(there.first) || !gpiplatform::failsForApartment(there.first)) {
            *made = there.second;
            return there.first;
        }
    }
    for (const Kind kind : {Kind::Pool, Kind::Own, Kind::ObjectThread}) {
        if (kind == learned || (kind == Kind::ObjectThread && !objectThread) ||
            (kind == Kind::Own && notInRegistry))
            continue;
        const Made there = attempt(kind);
        if (SUCCEEDED(there.first)) {
            if (g_learned.exchange(kind) != kind)
                qCDebug(lcGpiEnumerator).nospace() << "The GPI server is created in " << name(kind);
            *made = there.second;
            return there.first;
        }
        if (!gpiplatform::failsForApartment(there.first))
            return there.first;
    }
    return failure;
}

void GpiApartment::closeObjectThread()
{
    const std::lock_guard<std::mutex> lock(g_objectThreadMutex);
    g_objectThreadClosed = true;
    if (g_objectThreadReceiver)
        QCoreApplication::removePostedEvents(g_objectThreadReceiver);
}

GpiApartment::Kind GpiApartment::learned()
{
    return g_learned.load();
}

const char *GpiApartment::name(Kind kind)
{
    switch (kind) {
    case Kind::Own:
        return "the plug-in's single-threaded apartment";
    case Kind::Pool:
        return "the multithreaded apartment";
    case Kind::ObjectThread:
        return "the GPI object's thread (the QML thread)";
    case Kind::None:
        break;
    }
    return "no apartment yet";
}
