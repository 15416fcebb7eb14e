// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/autodetect.h"

CGPIAutoDetect::CGPIAutoDetect(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_AutoDetect) {}
