#pragma once
// The RF path gain normalisation table of the Orlin series (calibration block
// 7).  Two jobs: it keeps the gain normalisation the factory calibration
// measures (the level at the centre of each RF band for three amplifier
// combinations, with the band record of each point), and it computes the
// temperature correction of the RF path gain, the change of gain between the
// temperature at calibration and the temperature at the last alignment, from
// the built-in drift tables (TemperatureDrift).  The correction is a term of
// the total path gain (CalibrationConstantsOrlin::GetPathGainNorm).
//
// Who feeds it: the device manager hands over the instrument's temperature
// after every successful alignment (slot 12); the constants container resets
// it before loading and hands over the calibration temperature of the
// reference-oscillator table; the data-manager product says which band plan
// is in use.  The container never reads block 7: its data comes from the
// factory calibration (SetNormData) or an explicit read or file load.
//
// The correction stays 0.0 until a temperature has been given through slot
// 12, also after SetAlignGains (which switches it on but gives none).
//
// Payload (little-endian, version 0):
//   0  int32 version 0           4  int32 rows r of the gains
//   8  int32 points n            12 int32 offset of the frequencies (24)
//   16 int32 offset of the band records (24 + 8n)
//   20 int32 offset of the gains (24 + 56n)
//   then n float64 frequencies (Hz), n band records of 48 bytes in the
//   in-memory layout of VYX_API::BandRecord (0 float64 StartFreq, 8 float64
//   StopFreq, 16 uint8 LFPath, 20 int32 FilterBand, 24 int32 first-IF path,
//   28 int32 SecondLOSetting, 32 int32 Lo1RfOuputSelected, 36 int32
//   RFPathSelected, 40 uint8 LO1HighSide, 41 uint8 SwapIQ; padding written 0)
//   and r x n float32 levels (dBm), row by row.
// A table holding no data refuses to serialise (3004).  Writing to an
// instrument needs firmware newer than 0.6 (102 otherwise).
#include <cstdint>
#include <vector>

#include "devices/common/HardwareRecords.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "devices/orlin/calibration/TemperatureDrift.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API {

// Instantiated in RFPathGainNormCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFPathGainNormCalibConstant>;

// The set-up of the gain normalisation measurement, with its defaults: one
// row of levels per entry of Combinations, one column per band centre.
struct GainNormCalSetup {
  static constexpr int kMaxBands = 40;
  double IQBandwidth = 40e6;            // Hz
  std::int32_t CaptureLength = 100000;  // ADC samples
  std::int32_t Averages = 1;
  std::int32_t BandCount = 0;           // set at reset
  std::uint8_t InputAttenEnable = 1;
  double RFAttenSetting = 0.0;          // dB
  double IFVGASetting = 20.0;           // dB
  std::int32_t Combinations[3] = {1, 2, 3};
  double BandCenters[kMaxBands] = {};   // Hz, set at reset
};

class DEVICE_EXPORT RFPathGainNormCalibConstant : public CalibTable<DSPL::iRFPathGainNormCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 7;
  static constexpr std::int32_t kVersion = 0;
  static constexpr std::int32_t kHeaderBytes = 24;
  static constexpr std::int32_t kBandRecordBytes = 48;
  // The temperatures (degrees Celsius) outside which no correction is given.
  static constexpr double kMinTemperatureC = -100.0;
  static constexpr double kMaxTemperatureC = 200.0;

  // No data, no temperature, the default set-up without band centres.
  RFPathGainNormCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~RFPathGainNormCalibConstant() override;

  // Accepted; nothing uses the value.
  void SetAuxValue(double value) override;
  // degC: the instrument's temperature at the last successful alignment; it
  // switches the correction on.  A value that is not a number is ignored.
  void SetCurrentTemperature(double degC) override;
  // 102 on firmware 0.6 or older, 3004 without data, nothing written.
  ReturnStatus WriteToDevice() override;
  // 3004 without data (the file is not touched).
  ReturnStatus SaveToFile(const char* path) override;

  // 3004 while the table holds no data; 3308 when its arrays disagree in size.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Version 0 whose arrays lie inside the payload, then loaded; 3307
  // otherwise (the data unchanged; the stored version is taken first).
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: the board's revision class, the
  // band centres of the hardware's band table in use (its rows after the LF
  // row 0, at most 40), the correction switched off, not the legacy plan, no
  // calibration temperature.  The data, the loaded flag and the last
  // temperature given stay.
  void Reset();
  // degC: the temperature at calibration (from the reference-oscillator
  // table).  A value that is not finite is ignored.
  void SetCalibrationTemperature(double degC);
  void SetLegacyBandPlan(bool legacy) { m_legacyBandPlan = legacy; }
  // 302 for a null out.
  ReturnStatus GetCalSetup(GainNormCalSetup* out) const;
  // The factory calibration's measurement (dBm, one row per combination of
  // the set-up, one column per band centre): 302 for no rows or no columns,
  // more columns than band centres, a value that is not finite or a centre
  // outside every band of the hardware's table (nothing changed); else the
  // points are the first band centres with their band records, the table is
  // loaded; 0.
  ReturnStatus SetNormData(const DSPL::MatReal32& gains);
  // A later normalisation measurement: 302 for no rows or no columns; else
  // the correction is switched on (the measurement is not kept); 0.
  ReturnStatus SetAlignGains(const DSPL::MatReal32& gains);
  // Copies of the points (Hz) and the levels (dBm); 3004 when not loaded.
  ReturnStatus GetNormData(DSPL::VecReal64& freqs, DSPL::MatReal32& gains) const;
  // new[] copies (released by the caller) of the points and of row `row`;
  // count := their number.  302 for a null output or a negative row, 3004
  // when not loaded, 302 for a row beyond the levels.
  ReturnStatus GetCalibData(std::int32_t row, std::int32_t* count, double** freqs, float** values) const;
  // dB at freq (Hz) for an amplifier combination 0..3: the drift from the
  // calibration temperature (or the set's fallback term) to the last
  // temperature given; 0.0 for another combination, before a temperature,
  // without a hardware configuration file, with APPLYGAINALIGN 0 in it, for a
  // temperature below -100 or above 200 degrees and below the first band.
  double GetTemperatureCorrection(double freq, std::int32_t combination) const;
  // dB, the drift of the combination in band `band` of the set in use at
  // degC relative to the set's reference breakpoint (the straight line
  // through the two breakpoints around degC, extended beyond the outer ones).
  double Drift(std::int32_t band, double degC, std::int32_t combination) const;
  // The set the correction uses (by board revision and band plan).
  TemperatureDrift::Set DriftSet() const { return TemperatureDrift::SetFor(m_pcbRevAbove6, m_legacyBandPlan); }

  const std::vector<VYX_API::BandRecord>& GetNormBands() const { return m_normBands; }
  bool IsTemperatureValid() const { return m_temperatureValid; }
  bool IsLegacyBandPlan() const { return m_legacyBandPlan; }
  bool HasCalibrationTemperature() const { return m_calTemperatureValid; }
  double GetCalibrationTemperatureC() const { return m_calTemperature; }
  double GetCurrentTemperatureC() const { return m_currentTemperature; }

 private:
  DSPL::VecReal64 m_normFreqs;                 // Hz
  std::vector<VYX_API::BandRecord> m_normBands;
  DSPL::MatReal32 m_normGains;                 // combinations x points, dBm
  bool m_temperatureValid = false;
  GainNormCalSetup m_calSetup;
  double m_currentTemperature = 0.0;           // degrees Celsius
  bool m_legacyBandPlan = false;
  bool m_pcbRevAbove6 = false;
  double m_calTemperature = 0.0;               // degrees Celsius
  bool m_calTemperatureValid = false;
  // A temperature has been given through slot 12 (the correction needs one).
  bool m_temperatureGiven = false;
};

}  // namespace VYXOrlin_API
