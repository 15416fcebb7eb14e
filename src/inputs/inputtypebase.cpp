// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputtypebase.h"

#include "core/gpipool.h"
#include "core/ownedbstr.h"
#include "defaults/gpidefaultinput.h"
#include "inputs/wraparound.h"

namespace {

// More transitions than this between two reads are not replayed one by one.
constexpr unsigned int kMaxReplay = 10;

} // namespace

// What one set-up works on in the background and hands over.
struct CGPIInputTypeBase::SetUp
{
    GpiRef<IVelInputGPI> input;
    bool kept = true;
    quint64 reads = 0;
    bool counted = false;
    int first = 0;
    int second = 0;
    int state = 0;
    GpiEvents events;
};

CGPIInputTypeBase::CGPIInputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type) {}

CGPIBase::Run CGPIInputTypeBase::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->input = m_input;
    setUp->reads = m_reads;
    ExtraRead extra = extraRead();
    auto work = [gpis = connection(), setUp, name, read = std::move(extra.read)] {
        if (!name.isEmpty()) {
            setUp->input = gpis->lookup<IVelInputGPI>(name, IID_IVelInputGPI);
            setUp->kept = false;
        }
        if (!setUp->input) {
            void *fallback = nullptr;
            if (SUCCEEDED(CGPIDefaultInput::Create(nullptr, &fallback)) && fallback)
                setUp->input = ComPtr<IVelInputGPI>::adopt(static_cast<IVelInputGPI *>(fallback));
            setUp->kept = false;
        }
        if (!setUp->input)
            return;
        OwnedBstr first;
        OwnedBstr second;
        // Names that come with a failure code are not the plug-in's.
        const bool named = SUCCEEDED(GpiOutcome::call("GetEventNames", [&] {
            return setUp->input->GetEventNames(first.reset(), second.reset());
        }));
        if (!named) {
            first.forget();
            second.forget();
        }
        // Opened before the read, so that a change after it is seen.
        if (named)
            setUp->events = GpiEvents::open(name, first.toQString(), second.toQString());
        setUp->counted = SUCCEEDED(GpiOutcome::call("GetCounts", [&] {
            return setUp->input->GetCounts(&setUp->first, &setUp->second, &setUp->state);
        }));
        if (read)
            read(setUp->input.get());
    };
    return {work, [this, setUp, apply = std::move(extra.apply)] {
                this->apply(*setUp);
                if (apply)
                    apply();
            }};
}

void CGPIInputTypeBase::apply(SetUp &setUp)
{
    m_input = setUp.input;
    // A kept GPI whose reactions read it meanwhile keeps their newer baseline.
    if (setUp.counted && !(setUp.kept && setUp.reads != m_reads)) {
        m_counted = true;
        m_firstCounter = setUp.first;
        m_secondCounter = setUp.second;
        m_lastReadState = setUp.state;
        noteCounts(setUp.first, setUp.second, m_changeTime);
        // The first read is the starting point, not a transition; a binding
        // still learns of a state that differs from the one it shows.
        updateState(setUp.state);
    } else if (!setUp.counted && !setUp.kept) {
        m_counted = false;
    }
    m_worker.follow(std::move(setUp.events), this, [this] { OnEvent(); });
}

void CGPIInputTypeBase::OnEvent()
{
    if (!m_input)
        return;
    // A failed read changes nothing, whatever it wrote; so does a success
    // that writes nothing.
    int first = m_firstCounter;
    int second = m_secondCounter;
    int reported = m_lastReadState;
    if (FAILED(m_input->GetCounts(&first, &second, &reported)))
        return;
    ++m_reads;
    if (!m_counted) {
        // Counts never seen before are a baseline, not transitions.
        m_counted = true;
        m_firstCounter = first;
        m_secondCounter = second;
        m_lastReadState = reported;
        noteCounts(first, second, m_changeTime);
        updateState(reported);
        return;
    }

    const auto transitions = static_cast<unsigned int>(
        wrapAdd(wrapSub(first, m_firstCounter), wrapSub(second, m_secondCounter)));
    m_firstCounter = first;
    m_secondCounter = second;
    if (transitions != 0 || reported != m_lastReadState)
        noteCounts(first, second, m_worker.wokenAt());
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

void CGPIInputTypeBase::noteCounts(int first, int second, double time)
{
    const int count = wrapAdd(first, second);
    if (count == m_changeCount && time == m_changeTime)
        return;
    m_changeCount = count;
    m_changeTime = time;
    emit changeSeen();
}

void CGPIInputTypeBase::updateState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}
