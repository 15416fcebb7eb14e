#pragma once

#include "core/gpibase.h"
#include "inputs/inputworker.h"
#include "platform/comptr.h"

// A continuous control such as a fader, GPIInputHandle in QML: its raw
// position scaled so that the GPI's range maps onto 0..1. Every read asks
// the GPI; every GPI event only announces a possible change.
class CGPIInputHandle : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(float value READ value NOTIFY valueChanged)

public:
    explicit CGPIInputHandle(QObject *parent = nullptr);

    float value() const;

signals:
    void valueChanged();

protected:
    Run creation(const QString &name) override;

private slots:
    void OnEvent();

private:
    struct SetUp;
    void apply(SetUp &setUp);
    float scaled(int raw) const;

    // Replaced only when a set-up is swapped in.
    ComPtr<IGpiInputHandle> m_handle;
    InputWorker m_worker{InputWorker::Events::One};
    int m_maximum = 0;
    int m_minimum = 0;
    // The value QML was last given, to tell whether a set-up changed it.
    mutable float m_exposed = 0.0f;
};
