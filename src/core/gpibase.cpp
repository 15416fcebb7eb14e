#include "core/gpibase.h"

#include "core/ownedbstr.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcGpiEnumerator, "GPIEnumerator")

CGPIBase::CGPIBase(QObject *parent, GpiType type) : QObject(parent), m_type(type)
{
    CoInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                                reinterpret_cast<void **>(&m_enumerator))))
        m_enumerator = nullptr;
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, &CGPIBase::handleInitComplete);
}

CGPIBase::~CGPIBase()
{
    waitForCreation();
    // The creation waited for has posted its completion; it must not arrive.
    disconnect(&m_watcher, nullptr, this, nullptr);
    if (m_enumerator) {
        m_enumerator->Release();
        m_enumerator = nullptr;
    }
    CoUninitialize();
}

QString CGPIBase::name() const
{
    return m_name;
}

int CGPIBase::isValid() const
{
    return m_isValid.loadAcquire();
}

void CGPIBase::setName(const QString &name)
{
    if (name == m_name)
        return;
    if (!m_creationRunning) {
        startCreation(name);
        return;
    }
    QMutexLocker locker(&m_requestMutex);
    m_pendingRequest = name;
}

void CGPIBase::startCreation(const QString &name)
{
    m_creationRunning = true;
    m_runningName = name;
    m_future =
        QtConcurrent::run(QThreadPool::globalInstance(), [this, creation = m_creation, name]() {
            return runCreation(creation, name);
        });
    m_watcher.setFuture(m_future);
}

QString CGPIBase::runCreation(const Creation &creation, const QString &name)
{
    // An exception must not reach the completion on the object's thread.
    try {
        return creation ? creation(name) : initGpi(name);
    } catch (...) {
        return name;
    }
}

void CGPIBase::handleInitComplete()
{
    // A creation cancelled by waitForCreation() has no result; it was asked
    // for its name, which is what every creation returns.
    m_name = m_future.resultCount() > 0 ? m_future.result() : m_runningName;
    // Still counted as running: a name set from a handler of these signals
    // becomes the pending request instead of starting a second creation.
    emit initComplete();
    emit nameChanged();

    QMutexLocker locker(&m_requestMutex);
    if (m_pendingRequest) {
        const QString next = *m_pendingRequest;
        m_pendingRequest.reset();
        startCreation(next);
    } else {
        m_creationRunning = false;
    }
}

void CGPIBase::waitForCreation()
{
    {
        QMutexLocker locker(&m_requestMutex);
        m_pendingRequest.reset();
    }
    // A creation still queued is cancelled: waiting for it would otherwise run
    // it on this thread. A running one is waited for until initGpi returns.
    m_future.cancel();
    m_future.waitForFinished();
}

void CGPIBase::createGpiObject(IUnknown **gpi, const QString &name)
{
    HRESULT hr = E_POINTER;
    if (gpi)
        hr = m_enumerator ? m_enumerator->SetTypeMask(gpiTypeMask(m_type)) : S_OK;

    const OwnedBstr bstr(name);
    // No type at all, so that a lookup that leaves it unwritten never matches.
    int reportedType = -1;
    if (SUCCEEDED(hr) && m_enumerator) {
        int valid = m_isValid.loadAcquire();
        hr = m_enumerator->FindGpi(bstr.get(), &reportedType, &valid);
        m_isValid.storeRelease(valid);
    }

    bool created = false;
    if (m_isValid.loadAcquire() != 0 && reportedType == m_type && !bstr.isNull() && SUCCEEDED(hr) &&
        m_enumerator) {
        hr = m_enumerator->CreateGpi(bstr.get(), gpi);
        created = SUCCEEDED(hr);
    }

    if (created)
        qCDebug(lcGpiEnumerator) << "Creation succeeded " << name;
    else
        qCDebug(lcGpiEnumerator) << "Creation failed " << name;
    emit validChanged();
}
