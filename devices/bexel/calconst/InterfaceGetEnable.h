#pragma once
// The enable query of a table interface that has none of its own (the
// reference-oscillator, RF path gain normalisation, IF attenuator, IF VGA
// and the 10 and 20 dB step-attenuator tables): CalibTable fills GetEnable()
// of both its bases with one body, so an interface without the slot gets it
// after its own.  A table derives from
// CalibTable<InterfaceGetEnable<its interface>>.
#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT InterfaceGetEnable : public Interface {
public:
    // The table's enable flag (CalibConstantBase::GetEnable).
    virtual bool GetEnable() = 0;
};

}  // namespace VYXBexel_API
