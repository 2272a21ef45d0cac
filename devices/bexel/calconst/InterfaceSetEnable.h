#pragma once
// The status-answering SetEnable(bool) slot of the table interfaces that have
// one (the LO1 output power tables, the LO1 MFC VGA DAC table).  A table
// class also derives from CalibConstantBase, whose SetEnable(bool) answers
// nothing, so it cannot override the interface's slot itself (the two would
// be one function with two return types); this layer fills the slot and
// hands the flag to the table through SetTableEnable.  On a table object,
// call SetEnable through one of its bases.
#include "api/manager/ReturnStatus.h"

namespace VYXBexel_API {

template <class Interface>
class InterfaceSetEnable : public Interface {
public:
    VYX_API::ReturnStatus SetEnable(bool enable) override {
        SetTableEnable(enable);
        return VYX_API::noError;
    }

protected:
    // Sets the table's enable flag (CalibConstantBase::SetEnable).
    virtual void SetTableEnable(bool enable) = 0;
};

}  // namespace VYXBexel_API
