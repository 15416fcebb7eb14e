// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/comobject.h"

// The class object of the enumerator. One static instance for the process:
// its reference count is not what keeps it alive.
class SimClassFactory : public ComClassFactory
{
public:
    static SimClassFactory &instance();

protected:
    HRESULT create(REFIID iid, void **out) override;
};
