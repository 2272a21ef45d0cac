#pragma once
// The reference-oscillator table of the Orlin series (calibration block 1):
// the calibrated code of the DAC that tunes the instrument's reference
// oscillator and, on boards above PCB revision 6, the internal temperature at
// which the code was found.  Loading the table programs the DAC at once, so
// the instrument runs on its calibrated reference; the calibration
// temperature is the reference of the RF path gain temperature correction,
// to which the constants container hands it.  The reference-oscillator
// calibration stores a new code through SetDAC.
//
// Payload, two forms (little-endian):
//   version 0 (8 bytes):  0 int32 version 0, 4 int32 DAC code
//   version 1 (16 bytes): 0 int32 version 1, 4 int32 DAC code,
//                         8 float64 calibration temperature (degrees Celsius)
// Both are read on every board; the board decides which one is written.
#include <cstdint>

#include "devices/common/iRefOscCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"

namespace VYXOrlin_API {

// Instantiated in RefOscCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iRefOscCalibConstant>;

class DEVICE_EXPORT RefOscCalibConstant : public CalibTable<DSPL::iRefOscCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 1;
  static constexpr std::int32_t kShortPayloadBytes = 8;   // version 0
  static constexpr std::int32_t kLongPayloadBytes = 16;   // version 1
  // Temperature readings SetDAC takes at most before it gives up, and the
  // range a plausible one lies in (degrees Celsius).
  static constexpr int kTemperatureAttempts = 10;
  static constexpr double kMinPlausibleTempC = -100.0;
  static constexpr double kMaxPlausibleTempC = 100.0;

  RefOscCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~RefOscCalibConstant() override;

  // The code is kept; then the internal temperature is read (up to ten
  // times, until one reading is plausible): 3004 when none is, the table's
  // state and the DAC unchanged; else the table is loaded with the code and
  // that temperature and the DAC programmed; 0.
  ReturnStatus SetDAC(std::int32_t code) override;
  // The stored code when the table is valid, else the hardware's default
  // code; 302 for a null code.
  ReturnStatus GetDAC(std::int32_t* code) override;

  // The 16-byte form on boards above revision 6, else the 8-byte form (the
  // temperature dropped).
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Version 0 or 1 (3307 for any other, and for a payload too short for its
  // form, the table unchanged); the table is then loaded and the DAC
  // programmed.  A stored temperature that is not finite counts as none.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: the board's revision class, the
  // version written, and no calibration temperature.  Code and loaded flag
  // stay.
  void Reset();
  // 0 with the temperature when the table is valid and holds one, else 3004;
  // 302 for a null degC.
  ReturnStatus GetCalibrationTemperature(double* degC) const;
  // Writes the stored code to the reference-oscillator DAC.
  void ApplyDAC();

 private:
  std::int32_t m_dacValue = 0;
  double m_calTemperature = 0.0;  // degrees Celsius
  bool m_calTemperatureValid = false;
  bool m_pcbRevAbove6 = false;
};

}  // namespace VYXOrlin_API
