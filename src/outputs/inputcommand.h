// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "outputs/outputtypebase.h"

// Driven through the output interface like the others, despite its name.
class CGPIInputCommand : public CGPIOutputTypeBase
{
    Q_OBJECT

public:
    explicit CGPIInputCommand(QObject *parent = nullptr);
};
