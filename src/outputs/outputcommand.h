// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "outputs/outputtypebase.h"

class CGPIOutputCommand : public CGPIOutputTypeBase
{
    Q_OBJECT

public:
    explicit CGPIOutputCommand(QObject *parent = nullptr);
};
