// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "outputs/outputtypebase.h"

// The boolean output; it can also be pulsed, with the timing left to the GPI.
class CGPIOutputBool : public CGPIOutputTypeBase
{
    Q_OBJECT

public:
    explicit CGPIOutputBool(QObject *parent = nullptr);

    Q_INVOKABLE void pulseState(int iTimeInterval);
};
