#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A measured quantity within a fixed range.
class SimSensor : public SimGpiObject<IGpiSensor>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetValue(double *raw) override;
    HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE GetRange(double *minimum, double *maximum) override;

protected:
    void *interfaceFor(REFIID iid) override;
};
