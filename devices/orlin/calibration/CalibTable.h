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
class CalibTable : public CalibConstantBase, public Interface {
 public:
  CalibTable(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb) : CalibConstantBase(hardware, usb) {}

  ReturnStatus ReadFromDevice() override { return CalibConstantBase::ReadFromDevice(); }
  ReturnStatus WriteToDevice() override { return CalibConstantBase::WriteToDevice(); }
  ReturnStatus LoadFromFile(const char* path) override { return CalibConstantBase::LoadFromFile(path); }
  ReturnStatus SaveToFile(const char* path) override { return CalibConstantBase::SaveToFile(path); }
};

}  // namespace VYXOrlin_API
