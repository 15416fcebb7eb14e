#include "inputs/inputtypebase.h"

#include "defaults/gpidefaultinput.h"
#include "inputs/wraparound.h"

#include <QMutexLocker>

namespace {

// More transitions than this between two reads are not replayed one by one.
constexpr unsigned int kMaxReplay = 10;

} // namespace

CGPIInputTypeBase::CGPIInputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type)
{
    bindCreation([this](const QString &name) { return CGPIInputTypeBase::initGpi(name); });
}

CGPIInputTypeBase::~CGPIInputTypeBase()
{
    waitForCreation();
    m_worker.retire();
    if (m_input)
        m_input->Release();
}

QString CGPIInputTypeBase::initGpi(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    if (!name.isEmpty())
        lookupInterface(name, IID_IVelInputGPI, m_input);
    if (!m_input) {
        void *fallback = nullptr;
        if (SUCCEEDED(CGPIDefaultInput::Create(nullptr, &fallback)))
            m_input = static_cast<IVelInputGPI *>(fallback);
    }

    HRESULT result = S_OK;
    if (m_input) {
        result = m_input->GetEventNames(m_firstEventName.reset(), m_secondEventName.reset());
        m_input->GetCounts(&m_firstCounter, &m_secondCounter, &m_lastReadState);
    }
    // The first read is the starting point, not a change.
    m_state.storeRelease(m_lastReadState);

    m_worker.retire();
    if (SUCCEEDED(result))
        result = m_worker.open(m_firstEventName.get(), m_secondEventName.get());
    m_worker.start(
        this, [this] { OnEvent(); }, result);
    return name;
}

void CGPIInputTypeBase::OnEvent()
{
    QMutexLocker locker(&m_mutex);
    if (!m_input)
        return;
    // A read that fails without writing then changes nothing.
    int first = m_firstCounter;
    int second = m_secondCounter;
    int reported = m_lastReadState;
    m_input->GetCounts(&first, &second, &reported);

    const auto transitions = static_cast<unsigned int>(
        wrapAdd(wrapSub(first, m_firstCounter), wrapSub(second, m_secondCounter)));
    m_firstCounter = first;
    m_secondCounter = second;
    if (transitions > kMaxReplay) {
        // Too many, or the counters went back: only the reported state counts.
        m_lastReadState = reported;
        updateState(reported);
        return;
    }
    for (unsigned int i = 0; i < transitions; ++i) {
        m_lastReadState = m_lastReadState == 0 ? 1 : 0;
        updateState(m_lastReadState);
    }
    m_lastReadState = reported;
}

void CGPIInputTypeBase::updateState(int state)
{
    QMutexLocker locker(&m_mutex);
    if (state == m_state.loadRelaxed())
        return;
    m_state.storeRelease(state);
    emit stateChanged();
}
