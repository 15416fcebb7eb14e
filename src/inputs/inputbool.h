// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "inputs/inputtypebase.h"

// A boolean hardware input, GPIInputBool in QML.
class CGPIInputBool : public CGPIInputTypeBase
{
    Q_OBJECT
    Q_PROPERTY(QString ledGPIName READ ledGPIName NOTIFY ledGPINameChanged)

public:
    explicit CGPIInputBool(QObject *parent = nullptr);

    // The LED GPI that belongs to this input, as the GPI names it; empty if none.
    Q_INVOKABLE QString properLEDGPIName();
    // The same, as the last lookup read it, for a binding.
    QString ledGPIName() const { return m_ledGPIName; }

signals:
    void ledGPINameChanged();

protected:
    Extra extra() override;

private:
    QString m_ledGPIName;
};
