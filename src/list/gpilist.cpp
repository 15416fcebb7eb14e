#include "list/gpilist.h"

#include "core/ownedbstr.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// A server that never ends its listing would otherwise keep the pool thread,
// and the object mutex with it, forever. Far above any real console.
constexpr int kMaxListedGpis = 100000;

} // namespace

CGPIList::CGPIList(QObject *parent) : CGPIBase(parent, GPIT_AutoDetect)
{
    bindCreation([this](const QString &type) { return CGPIList::initGpi(type); });
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this,
            &CGPIList::handleInitListComplete);
}

CGPIList::~CGPIList()
{
    waitForCreation();
    {
        QMutexLocker lock(&m_listRequestMutex);
        m_pendingListRequest.reset();
    }
    // A fetch waited for here must not complete into a list being destroyed.
    m_watcher.disconnect(this);
    if (m_watcher.isRunning()) {
        // One still queued is cancelled: waiting would run it on this thread.
        m_currentFetch.cancel();
        m_currentFetch.waitForFinished();
    }
}

QString CGPIList::type() const
{
    return gpiTypeName(static_cast<GpiType>(m_currentType));
}

void CGPIList::setType(const QString &type)
{
    // Busy until the completion is handled, not only while the task runs:
    // otherwise a write landing between the two would start at once and the
    // earlier pending write would run after it.
    if (m_fetchOutstanding) {
        QMutexLocker lock(&m_listRequestMutex);
        m_pendingListRequest = type;
        return;
    }
    startFetch(type);
}

QStringList CGPIList::list() const
{
    QMutexLocker lock(&m_mutex);
    return m_names;
}

QString CGPIList::initGpi(const QString &type)
{
    QMutexLocker lock(&m_mutex);
    m_names.clear();
    IGpiEnumerator *const gpis = enumerator();
    const GpiType listed = gpiTypeFromName(type);
    if (gpis && SUCCEEDED(gpis->SetTypeMask(gpiTypeMask(listed)))) {
        int cursor = 0;
        OwnedBstr name;
        for (int round = 0; round < kMaxListedGpis; ++round) {
            int gpiType = -1;
            // Failure is not told apart: the listing ends when no name comes.
            gpis->NextGpi(&cursor, name.reset(), &gpiType);
            if (name.isNull())
                break;
            if (gpiType == listed)
                m_names.append(name.toQString());
        }
    }
    emit listChanged();
    return type;
}

void CGPIList::handleInitListComplete()
{
    m_currentType = gpiTypeFromName(m_currentFetch.result());
    emit initListComplete();
    emit typeChange();

    QMutexLocker lock(&m_listRequestMutex);
    if (m_pendingListRequest) {
        const QString next = *m_pendingListRequest;
        m_pendingListRequest.reset();
        startFetch(next);
    } else {
        m_fetchOutstanding = false;
    }
}

void CGPIList::startFetch(const QString &type)
{
    m_fetchOutstanding = true;
    m_currentFetch = QtConcurrent::run(QThreadPool::globalInstance(),
                                       [this, type]() { return CGPIList::initGpi(type); });
    m_watcher.setFuture(m_currentFetch);
}
