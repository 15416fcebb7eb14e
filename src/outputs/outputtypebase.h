// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "platform/comptr.h"

// A GPI whose value is one integer state that QML sets. Without a GPI of the
// requested name and type on the server it drives a local default output, so
// that `state` always has somewhere to live.
class CGPIOutputTypeBase : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state WRITE setState NOTIFY stateChanged)

public:
    CGPIOutputTypeBase(QObject *parent, GpiType type);

    // Asks the GPI every time: others may change an output behind our back.
    int state() const;
    void setState(const int &state);

signals:
    void stateChanged();

protected:
    Run creation(const QString &name) override;

    // Replaced only when a set-up is swapped in.
    const ComPtr<IVelOutputGPI> &output() const { return m_output; }

private:
    ComPtr<IVelOutputGPI> m_output;
    // Counts setState()'s writes, to tell whether one came during a creation.
    quint64 m_writes = 0;
};
