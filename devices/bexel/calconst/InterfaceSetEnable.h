#pragma once
// The status-answering enable slots of the table interfaces that have them
// (the LO1 output power tables, the LO1 MFC VGA DAC table):
// GetEnable(bool*) and SetEnable(bool).  A table class also derives from
// CalibConstantBase, whose SetEnable(bool) answers nothing, so it cannot
// override the interface's SetEnable itself (the two would be one function
// with two return types); this layer fills both slots from the table's
// GetEnable() and SetTableEnable.  On a table object, call SetEnable through
// one of its bases.
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT InterfaceSetEnable : public Interface {
public:
    using Interface::GetEnable;

    // *enabled := the enable flag; 302 for a null pointer.
    VYX_API::ReturnStatus GetEnable(bool* enabled) override;
    VYX_API::ReturnStatus SetEnable(bool enable) override;

    // The table's enable flag (CalibConstantBase::GetEnable); an interface
    // without this slot gets it after its own.
    virtual bool GetEnable() = 0;

protected:
    // Sets the table's enable flag (CalibConstantBase::SetEnable).
    virtual void SetTableEnable(bool enable) = 0;
};

}  // namespace VYXBexel_API
