#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A button (with its LED's name) or a synchronisation group.
class SimStateInput : public SimGpiObject<IVelInputGPI, IGpiInputBoolExt>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override;
    HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override;
    HRESULT STDMETHODCALLTYPE GetProperLEDGPIName(BSTR *name) override;

protected:
    void *interfaceFor(REFIID iid) override;
};
