#pragma once
// The slots shared by the RF 10 dB and 20 dB attenuator interfaces
// (iRFPathRF10dBAttenCalibConstant, iRFPathRF20dBAttenCalibConstant), with
// their default bodies.

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace DSPL {

// Interface: the interface class itself, which keeps the two interfaces
// distinct types.
template <class Interface>
class RFPathStepAttenSlots {
 public:
  static constexpr int kSlotCount = 13;

  /*  0 */ virtual ~RFPathStepAttenSlots() = 0;
  /*  1 */ virtual double Gain_dB(bool preamp, bool attenuatorIn, double freq_Hz) { return 0.0; }
  // freqs: n frequencies, Hz.
  /*  2 */ virtual VYX_API::ReturnStatus InitCalibData(bool preamp, std::int32_t n, const double* freqs) { return VYX_API::errorNotSupported; }
  /*  3 */ virtual VYX_API::ReturnStatus GetSettingValue(std::int32_t index, float* value) { return VYX_API::errorNotSupported; }
  /*  4 */ virtual VYX_API::ReturnStatus SetCalibData(std::uint32_t index, std::int32_t count, const float* gains, const double* temps) { return VYX_API::errorNotSupported; }
  // arrays: new[]-allocated, released by the caller.
  /*  5 */ virtual VYX_API::ReturnStatus GetCalibData(std::uint32_t index, std::int32_t* count, float** gains, double** freqs, double** temps) { return VYX_API::errorNotSupported; }
  /*  6 */ virtual VYX_API::ReturnStatus GetTableInfo(std::int32_t index, bool* mfc10dB, bool* atten20dB, bool* preamp, bool* meAmp) { return VYX_API::errorNotSupported; }
  /*  7 */ virtual VYX_API::ReturnStatus Reserved7() { return VYX_API::errorNotSupported; }
  /*  8 */ virtual bool IsIndexValid(std::int32_t index) { return false; }
  /*  9 */ virtual VYX_API::ReturnStatus ReadFromDevice() { return VYX_API::errorNotSupported; }
  /* 10 */ virtual VYX_API::ReturnStatus WriteToDevice() { return VYX_API::errorNotSupported; }
  /* 11 */ virtual VYX_API::ReturnStatus LoadFromFile(const char* path) { return VYX_API::errorNotSupported; }
  /* 12 */ virtual VYX_API::ReturnStatus SaveToFile(const char* path) { return VYX_API::errorNotSupported; }
};

template <class Interface>
RFPathStepAttenSlots<Interface>::~RFPathStepAttenSlots() = default;

}  // namespace DSPL
