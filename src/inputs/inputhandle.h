#pragma once

#include "core/gpibase.h"
#include "core/ownedbstr.h"
#include "inputs/inputworker.h"

// A continuous control such as a fader, GPIInputHandle in QML: its raw
// position scaled so that the GPI's range maps onto 0..1. Every read asks
// the GPI; every GPI event only announces a possible change.
class CGPIInputHandle : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(float value READ value NOTIFY valueChanged)

public:
    explicit CGPIInputHandle(QObject *parent = nullptr);
    ~CGPIInputHandle() override;

    float value() const;

signals:
    void valueChanged();

protected:
    QString initGpi(const QString &name) override;

private slots:
    void OnEvent();

private:
    // These are replaced by every set-up; used only under m_mutex.
    IGpiInputHandle *m_handle = nullptr;
    OwnedBstr m_eventName{QLatin1String("")};
    InputWorker m_worker{InputWorker::Events::One};
    int m_maximum = 0;
    int m_minimum = 0;
};
