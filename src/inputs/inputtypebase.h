#pragma once

#include "core/gpibase.h"
#include "core/ownedbstr.h"
#include "inputs/inputworker.h"

#include <QAtomicInt>

// Base of the inputs whose value is an on/off state changed by the hardware.
// Follows the GPI through its two named events and replays the transitions
// counted between two reads, so that QML sees each of them.
class CGPIInputTypeBase : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    CGPIInputTypeBase(QObject *parent, GpiType type);
    ~CGPIInputTypeBase() override;

    int state() const { return m_state.loadAcquire(); }

signals:
    void stateChanged();

protected:
    QString initGpi(const QString &name) override;

    // Replaced by every set-up; used only under m_mutex.
    IVelInputGPI *m_input = nullptr;

private slots:
    void OnEvent();

private:
    void updateState(int state);

    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_lastReadState = 0;
    // Written under m_mutex, read lock-free by state().
    QAtomicInt m_state{0};
    OwnedBstr m_firstEventName{QLatin1String("")};
    OwnedBstr m_secondEventName{QLatin1String("")};
    InputWorker m_worker{InputWorker::Events::Two};
};
