/*
 * Gives two interfaces one slot layout whose operations answer errorNotSupported, and whose bool
 * GetEnable answers false, until a derived class overrides them. No body uses the Interface
 * parameter; it makes each instantiation a separate base class, so a pointer to one does not
 * convert to the other. The default bodies leave their output pointers unwritten, so a caller must
 * check the status before it reads a result.
 */
#pragma once
// The slots shared by the two LO1 output power interfaces
// (iLo1OutputPowerCalibConstant, iLo1MFCOutputPowerCalibConstant), with their
// default bodies.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

// Interface: the interface class itself, which keeps the two interfaces
// distinct types.
template <class Interface>
class Lo1OutputPowerSlots {
 public:
  static constexpr int kSlotCount = 13;

  /*  0 */ virtual ~Lo1OutputPowerSlots() = 0;
  /*  1 */ virtual VYX_API::ReturnStatus Reserved1() { return VYX_API::errorNotSupported; }
  // currentSel may be null.
  /*  2 */ virtual VYX_API::ReturnStatus SetCalibData(std::int32_t n, const double* freqs_Hz, const std::int32_t* powerCodes, const std::int32_t* currentSel) { return VYX_API::errorNotSupported; }
  /*  3 */ virtual VYX_API::ReturnStatus Reserved3() { return VYX_API::errorNotSupported; }
  /*  4 */ virtual VYX_API::ReturnStatus Reserved4() { return VYX_API::errorNotSupported; }
  /*  5 */ virtual VYX_API::ReturnStatus GetEnable(bool* enabled) { return VYX_API::errorNotSupported; }
  /*  6 */ virtual VYX_API::ReturnStatus SetEnable(bool enable) { return VYX_API::errorNotSupported; }
  /*  7 */ virtual VYX_API::ReturnStatus GetOutputLevel(double freq_Hz, std::int32_t* powerCode, std::int32_t* currentSel) { return VYX_API::errorNotSupported; }
  /*  8 */ virtual VYX_API::ReturnStatus ReadFromDevice() { return VYX_API::errorNotSupported; }
  /*  9 */ virtual VYX_API::ReturnStatus WriteToDevice() { return VYX_API::errorNotSupported; }
  /* 10 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path) { return VYX_API::errorNotSupported; }
  /* 11 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path) { return VYX_API::errorNotSupported; }
  /* 12 */ virtual bool GetEnable() { return false; }
};

// A pure virtual destructor still needs a body, because derived destructors call it. The pure mark
// alone keeps this template abstract, since the other slots have default bodies.
template <class Interface>
Lo1OutputPowerSlots<Interface>::~Lo1OutputPowerSlots() = default;

}  // namespace DSPL
