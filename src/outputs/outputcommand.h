/*
 * An integer-state output that differs from its base only by type.
 */
#pragma once

#include "outputs/outputtypebase.h"

class CGPIOutputCommand : public CGPIOutputTypeBase
{
    Q_OBJECT

public:
    explicit CGPIOutputCommand(QObject *parent = nullptr);
};
