// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputcommand.h"

CGPIOutputCommand::CGPIOutputCommand(QObject *parent)
    : CGPIOutputTypeBase(parent, GPIT_OutputCommand)
{}
