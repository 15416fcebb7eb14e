// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/inputcommand.h"

CGPIInputCommand::CGPIInputCommand(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_InputCommand)
{}
