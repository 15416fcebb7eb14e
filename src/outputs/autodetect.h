/*
 * An output that adds no members beyond the inherited integer state.
 */
#pragma once

#include "outputs/outputtypebase.h"

class CGPIAutoDetect : public CGPIOutputTypeBase
{
    Q_OBJECT

public:
    explicit CGPIAutoDetect(QObject *parent = nullptr);
};
