// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "inputs/rangedinput.h"

// A continuous control such as a fader, GPIInputHandle in QML: its raw
// position scaled so that the GPI's range maps onto 0..1.
class CGPIInputHandle : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(float value READ value NOTIFY valueChanged)
    Q_PROPERTY(double changeTime READ changeTime NOTIFY changeSeen)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeSeen)

public:
    explicit CGPIInputHandle(QObject *parent = nullptr) : CGPIBase(parent, GPIT_InputHandle) {}

    float value() const { return m_input.protocol().read(m_input.gpi().get()); }
    // When the worker saw the last GPI event, and how many it saw.
    double changeTime() const { return m_input.changeTime(); }
    int changeCount() const { return m_input.changeCount(); }

signals:
    void valueChanged();
    // Before the value change it announces.
    void changeSeen();

protected:
    Run creation(const QString &name) override { return m_input.creation(connection(), name); }

private slots:
    void OnEvent() { m_input.react(); }

private:
    GpiInput<RangedProtocol<IGpiInputHandle>> m_input{this, [this] { OnEvent(); },
                                                      [this] { emit valueChanged(); },
                                                      [this] { emit changeSeen(); }};
};
