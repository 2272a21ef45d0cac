#pragma once
// A calibration table of the Orlin series as the two faces it has: the block
// and file framework (CalibConstantBase) and its table interface (Interface,
// a DSPL::i*CalibConstant).  The interface's entry points to the framework
// (ReadFromDevice, WriteToDevice, LoadFromFile, SaveToFile) are filled here
// by forwarding to it; a function of the same name in the other base would
// not fill the interface's slot.  A table that checks something before one of
// them overrides it again and calls CalibConstantBase's.
#include "devices/orlin/calibration/CalibConstantBase.h"

namespace VYXOrlin_API {

template <class Interface>
class DEVICE_EXPORT CalibTable : public CalibConstantBase, public Interface {
 public:
  CalibTable(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb) : CalibConstantBase(hardware, usb) {}

  ReturnStatus ReadFromDevice() override;
  ReturnStatus WriteToDevice() override;
  ReturnStatus LoadFromFile(const char* path) override;
  ReturnStatus SaveToFile(const char* path) override;
};

// A caller that knows a table's type calls these (or their interface
// thunks) directly, so the library must export them: each table's header
// declares its instantiation extern and its source instantiates it
// explicitly (an implicit one takes the hidden visibility of the interface).
template <class Interface>
ReturnStatus CalibTable<Interface>::ReadFromDevice() {
  return CalibConstantBase::ReadFromDevice();
}

template <class Interface>
ReturnStatus CalibTable<Interface>::WriteToDevice() {
  return CalibConstantBase::WriteToDevice();
}

template <class Interface>
ReturnStatus CalibTable<Interface>::LoadFromFile(const char* path) {
  return CalibConstantBase::LoadFromFile(path);
}

template <class Interface>
ReturnStatus CalibTable<Interface>::SaveToFile(const char* path) {
  return CalibConstantBase::SaveToFile(path);
}

}  // namespace VYXOrlin_API
