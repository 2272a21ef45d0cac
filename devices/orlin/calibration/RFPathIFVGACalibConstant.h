#pragma once
// The IF VGA table of the Orlin series (calibration block 3): the measured
// gain of the 32 IF VGA settings (-11 to +20 dB) at one frequency, answered
// for any setting by linear interpolation relative to the 0 dB setting.  The
// total path gain and the gain plan read it; the IF VGA calibration stores
// all 32 gains at once (SetCalibData), which makes the table valid at once,
// and writes it to the instrument.
//
// Payload (little-endian, version 0): 0 int32 version (0), 4 int32 settings
// (32), 8 int32 offset of the settings (16), 12 int32 offset of the gains
// (16 + 4 x 32), then 32 float32 settings (dB, ascending) and 32 float32
// gains (dB); 272 bytes.
#include <cstdint>

#include "devices/common/iRFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXOrlin_API {

// Instantiated in RFPathIFVGACalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFPathIFVGACalibConstant>;

// The measurement set-up of the IF VGA calibration.
struct IFVGACalSetup {
  static constexpr int kCount = 32;
  // The calibration level of every setting (dBm) before the board's drop.
  static constexpr double kCalLevelDbm = -15.0;

  // The settings -11 to +20 dB in 1 dB steps, each calibrated at -15 dBm.
  IFVGACalSetup() {
    for (int i = 0; i < kCount; ++i) {
      CalLevel[i] = kCalLevelDbm;
      SettingValue[i] = FirstSetting + i;
    }
  }

  double IQBandwidth = 40e6;          // Hz
  std::int32_t CaptureLength = 8000;  // ADC samples
  std::uint8_t InputAttenEnable = 0;
  std::uint8_t PreampEnable = 0;
  std::uint8_t MEAmpEnable = 0;
  double RFAttenSetting = 0.0;        // dB
  double FirstSetting = -11.0;        // dB
  double CalLevel[kCount];            // dBm, the input level applied per setting
  double SettingValue[kCount];        // dB, the settings calibrated
};

class DEVICE_EXPORT RFPathIFVGACalibConstant : public CalibTable<DSPL::iRFPathIFVGACalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 3;
  static constexpr std::int32_t kVersion = 0;
  static constexpr std::int32_t kHeaderBytes = 16;
  static constexpr std::int32_t kSettings = IFVGACalSetup::kCount;
  static constexpr std::int32_t kPayloadBytes = kHeaderBytes + 8 * kSettings;  // 272

  // Empty vectors.
  RFPathIFVGACalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~RFPathIFVGACalibConstant() override;

  // dB at setting (dB) relative to the 0 dB setting: the line between the
  // two neighbouring calibrated settings (the end segments beyond -11 and
  // +20 dB).  The setting itself, an ideal amplifier, while the table is not
  // valid.
  double GetGainCorrection_dB(double setting) override;
  // A calibration starts: the table is no longer valid; 0.
  VYX_API::ReturnStatus InitCalibData(std::int32_t count) override;
  // gains: the 32 measured gains (dB), by setting.  302 for another count or
  // null or non-finite gains; else the settings of the set-up record, the
  // relative gains rebuilt and the table valid.
  VYX_API::ReturnStatus SetCalibData(std::int32_t count, const float* gains) override;
  // A new[] array (released by the caller) of the gains; count := their
  // number.  302 for null outputs.
  VYX_API::ReturnStatus GetCalibData(std::int32_t* count, float** gains) override;

  // 3308 when the settings and the gains differ in number.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Version 0 with 32 settings; 3307 otherwise and for a header or arrays
  // that do not fit the payload, the table unchanged.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: 32 settings -11 to +20 dB, zeroed
  // gains and the set-up record (the calibration levels lowered by 6 dB on
  // the boards whose calibration flag is set).  The loaded flag stays.
  void Reset();
  // 302 for a null out.
  ReturnStatus GetCalSetup(IFVGACalSetup* out) const;
  // dBm.  302 unless index is 0..31 and level is not null.
  ReturnStatus GetCalLevel(std::int32_t index, float* level) const;
  // The index of the last setting at or below x, the scan starting at the
  // second: 0 below the second setting, 31 at or above the last.
  std::int32_t FindSetting(double x) const;

 private:
  // GainsRel := each setting's gain less that of the 0 dB setting.
  void RebuildRelative();

  DSPL::VecReal32 m_settings;  // dB, ascending
  DSPL::VecReal32 m_gains;     // dB, measured
  DSPL::VecReal32 m_gainsRel;  // dB, relative to the 0 dB setting
  IFVGACalSetup m_calSetup;
};

}  // namespace VYXOrlin_API
