#pragma once
// The RF attenuator table of the Orlin series (calibration block 4): the
// measured gain of nine settings of the RF step attenuator over the
// calibration frequencies, answered for any attenuation and frequency by
// bilinear interpolation, relative to the 0 dB setting.  The total path gain
// and the gain plan read it; the RF attenuator calibration starts it
// (InitCalibData), stores each setting's row (SetCalibData) and writes it to
// the instrument, which loads it.
//
// The look-ups use the relative gains, rebuilt from the stored absolute ones
// after a parse and before every write (to the instrument or a file), not by
// SetCalibData: between a calibration and its write the look-ups keep the
// previous relative gains.
//
// Payload (little-endian, version 0):
//   0  int32 version (0)    4  int32 settings s    8  int32 frequencies m
//   12 int32 offset of the settings (24)
//   16 int32 offset of the frequencies (24 + 4s)
//   20 int32 offset of the gains (24 + 4s + 8m)
//   then s float32 settings (dB, ascending), m float64 frequencies (Hz,
//   ascending) and s x m float32 absolute gains (dB), row by row.
#include <cstdint>

#include "devices/common/iRFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API {

// Instantiated in RFPathRFAttenCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFPathRFAttenCalibConstant>;

// The measurement set-up of the RF attenuator calibration.
struct RFAttenCalSetup {
  double IQBandwidth = 40e6;          // Hz
  std::int32_t CaptureLength = 8000;  // ADC samples
  std::uint8_t InputAttenEnable = 0;
  std::uint8_t PreampEnable = 0;
  std::uint8_t MEAmpEnable = 0;
  double IFVGASetting = 20.0;         // dB
  double AttenSetting[9] = {0, 2, 6, 10, 14, 18, 22, 26, 31};  // dB, the settings calibrated
  // dBm, the input level applied per setting; lowered by 6 dB on the boards
  // whose calibration flag is set (Reset).
  double CalLevel[9] = {-25, -25, -25, -15, -15, -7, -7, 1, 1};
};

class DEVICE_EXPORT RFPathRFAttenCalibConstant : public CalibTable<DSPL::iRFPathRFAttenCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 4;
  static constexpr std::int32_t kVersion = 0;
  static constexpr std::int32_t kHeaderBytes = 24;
  static constexpr std::int32_t kSettings = 9;

  // No settings, frequencies or gains.
  RFPathRFAttenCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~RFPathRFAttenCalibConstant() override;

  // dB (negative for a loss) of atten (dB) at freq (Hz), relative to the
  // 0 dB setting: the line between the two neighbouring frequencies on each
  // of the two neighbouring settings, then the line between those two
  // settings (beyond the grid the end segments extend).  -atten, an ideal
  // attenuator, while the table is not loaded or its grid has fewer than two
  // settings or frequencies.
  double GetAttenGain_dB(double atten, double freq) override;
  // Both rebuild the relative gains first.
  VYX_API::ReturnStatus WriteToDevice() override;
  VYX_API::ReturnStatus SaveToFile(const char* path) override;

  // 3308 when the gains are not settings x frequencies.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Version 0; 3307 otherwise and for a header or arrays that do not fit the
  // payload, the table unchanged.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: one frequency, nine settings, 9 x 1
  // gains (all zero) and the set-up record (the calibration levels lowered by
  // 6 dB on the boards whose calibration flag is set).  The loaded flag stays.
  void Reset();
  // A new calibration over m frequencies (Hz): not loaded, the nine settings
  // of the set-up record, 9 x m zeroed gains.  302 for m below 1, null or
  // non-finite frequencies or a shape whose payload no block holds (nothing
  // changed).
  ReturnStatus InitCalibData(std::int32_t m, const double* freqs);
  // The first count gains (dB) of row (the setting index 0..8).  302 for
  // another row, a count below 1 or beyond the frequencies, null or
  // non-finite gains.  The look-ups do not see them before the next write.
  ReturnStatus SetCalibData(std::int32_t row, std::int32_t count, const float* gains);
  // The row's gains and the frequencies (new[] arrays released by the
  // caller); count := the number of frequencies.  302 for another row or null
  // outputs.
  ReturnStatus GetCalibData(std::int32_t row, std::int32_t* count, float** gains, double** freqs) const;
  // 302 for a null out.
  ReturnStatus GetCalSetup(RFAttenCalSetup* out) const;
  // dBm.  302 unless index is 0..8 and level is not null.
  ReturnStatus GetCalLevel(std::int32_t index, float* level) const;
  // GainsRel := each setting's gains less those of the first (0 dB) setting.
  void RebuildRelative();

 private:
  // Whether the relative gains form a grid of at least two settings and two
  // frequencies that the look-up can use.
  bool HasGrid() const;
  // The payload size of s settings over m frequencies; -1 when no block
  // holds it.
  std::int64_t PayloadSize(std::int64_t s, std::int64_t m) const;

  DSPL::VecReal32 m_attenSettings;  // dB, ascending
  DSPL::VecReal64 m_freqs;          // Hz, ascending
  DSPL::MatReal32 m_gains;          // settings x frequencies, dB, as measured
  DSPL::MatReal32 m_gainsRel;       // relative to row 0
  RFAttenCalSetup m_calSetup;
};

}  // namespace VYXOrlin_API
