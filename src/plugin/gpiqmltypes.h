// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The module's QML types, in registration order: type ids follow it, so new
// types go last. X(class, QML name, the GPI type an object of it is of) for
// each; the list's is the type it lists by default. The registration, the
// QML tooling's wrappers, the tests' type table (tests/support/gpitesttypes.h)
// and the generated list of QML names all come from here; a new row brings
// its header here too.

#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"
#include "list/gpilist.h"
#include "outputs/autodetect.h"
#include "outputs/inputcommand.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#define GPI_QML_TYPES(X)                                                                           \
    X(CGPIOutputBool, GPIOutputBool, GPIT_OutputBool)                                              \
    X(CGPIInputBool, GPIInputBool, GPIT_InputBool)                                                 \
    X(CGPIInputHandle, GPIInputHandle, GPIT_InputHandle)                                           \
    X(CGPIOutputHandle, GPIOutputHandle, GPIT_OutputHandle)                                        \
    X(CGPIList, GPIList, GPIT_OutputBool)                                                          \
    X(CGPISensor, GPISensor, GPIT_Sensor)                                                          \
    X(CGPIInputWheel, GPIInputWheel, GPIT_InputWheel)                                              \
    X(CGPIOutputText, GPIOutputText, GPIT_OutputText)                                              \
    X(CGPIOutputCommand, GPIOutputCommand, GPIT_OutputCommand)                                     \
    X(CGPIAutoDetect, GPIAutoDetect, GPIT_AutoDetect)                                              \
    X(CGPIInputCommand, GPIInputCommand, GPIT_InputCommand)
