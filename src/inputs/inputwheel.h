#pragma once

#include "core/gpibase.h"
#include "core/ownedbstr.h"
#include "inputs/inputworker.h"

#include <QAtomicInt>

// An endless rotary control, GPIInputWheel in QML: the GPI's two step
// counters folded into one signed position, so that no step between two
// events is lost.
class CGPIInputWheel : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    explicit CGPIInputWheel(QObject *parent = nullptr);
    ~CGPIInputWheel() override;

    int state() const { return m_state.loadAcquire(); }

signals:
    void stateChanged();

protected:
    QString initGpi(const QString &name) override;

private slots:
    void OnEvent();

private:
    // Adds what the counters moved since the last read to the position.
    void readCounts();

    // These are replaced by every set-up; used only under m_mutex.
    IGpiInputWheel *m_wheel = nullptr;
    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_position = 0;
    // Written under m_mutex, read lock-free by state().
    QAtomicInt m_state{0};
    OwnedBstr m_eventName{QLatin1String("")};
    InputWorker m_worker{InputWorker::Events::One};
};
