#pragma once
// The LF path gain table of the Orlin series (calibration block 2): the
// direct LF path below the crossover frequency, whose only adjustable
// element is the LF VGA (a chip with a low and a high gain range).  It holds
// the measured gain of each LF VGA setting at one frequency, kept relative to
// the 0 dB setting, and the frequency response of the path for each of the
// chip's two gain ranges; the total path gain on the LF path is the sum of
// the two.  Without data it answers the chip's realised gain and the level
// constants' LF path gain.  It also keeps the measurement set-up of its own
// calibration.
//
// The LF path calibration starts it (InitCalibData), stores the VGA gains
// (SetVGACalibData) and each range's response (SetPathCalibData) and writes
// it to the instrument, which loads it; the total path gain, the gain plan
// and the calibration self test read it.
//
// VGA setting index i (0..45) stands for the setting i - 11 dB (-11 to +34
// dB); index 11 is the 0 dB setting, the reference of the relative gains, so
// a table holds at least 12 settings.
//
// Payload (little-endian, version 0):
//   0  int32 version (0)          4  int32 VGA settings n
//   8  int32 response rows (2)    12 int32 frequencies m
//   16 int32 offset of the nominal VGA gains (36)
//   20 int32 offset of the measured VGA gains (36 + 4n)
//   24 int32 offset of the range identifiers (36 + 8n)
//   28 int32 offset of the frequencies (36 + 8n + 4 rows)
//   32 int32 offset of the response (36 + 8n + 4 rows + 8m)
//   then n float32 nominal and n float32 measured VGA gains (dB), one int32
//   identifier per row, m float64 frequencies (Hz) and rows x m float32
//   gains (dB), row by row.
#include <cstdint>

#include "devices/common/iLFPathGainCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "devices/orlin/calibration/HermiteWindow.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {
class iGain;
}  // namespace VYX_API

namespace VYXOrlin_API {

// Instantiated in LFPathGainCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iLFPathGainCalibConstant>;

// The measurement set-up of the LF path calibration.
struct LFPathGainCalSetup {
  double IQBandwidth = 40e6;           // Hz
  std::int32_t CaptureLength = 32768;  // ADC samples
  double CalLevel[46] = {};            // dBm, the input level applied per VGA setting index
};

class DEVICE_EXPORT LFPathGainCalibConstant : public CalibTable<DSPL::iLFPathGainCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 2;
  static constexpr std::int32_t kVersion = 0;
  static constexpr std::int32_t kHeaderBytes = 36;
  static constexpr std::int32_t kVGASettings = 46;
  static constexpr std::int32_t kZeroDbIndex = 11;
  // A table holds at least the settings up to the 0 dB one.
  static constexpr std::int32_t kMinVGASettings = kZeroDbIndex + 1;
  static constexpr std::int32_t kRows = 2;
  // A VGA gain matches a nominal entry within this much (dB).
  static constexpr float kNominalMatchDb = 0.001f;

  // Empty vectors and a 0 x 0 response.
  LFPathGainCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~LFPathGainCalibConstant() override;

  // setting: dB.  The measured gain relative to the 0 dB setting of the
  // entry whose nominal gain is the chip's realised gain for setting; the
  // realised gain itself while the table is not loaded or no entry matches.
  double GetVGAGain_dB(double setting) override;
  // dB: the response of the gain range the chip uses for setting (dB) at
  // frequency (Hz), by cubic Hermite interpolation over up to four
  // calibration points around it; below the first point the range's first
  // value.  The level constants' LF path gain while the table is not loaded.
  double InterpolateGain(double setting, double frequency) override;
  // values: count measured VGA gains (dB), by setting index.  302 unless count
  // is that of the table's settings and at least 12 and the values are there
  // and finite; then the nominal gains are the chip's for each setting and
  // the relative gains are rebuilt.
  VYX_API::ReturnStatus SetVGACalibData(std::int32_t count, const float* values) override;
  // values: the first count gains (dB) of the row whose identifier is
  // rangeId.  302 for a negative identifier or count, a count beyond the
  // frequencies, null or non-finite values, or an identifier no row has.
  VYX_API::ReturnStatus SetPathCalibData(std::int32_t rangeId, std::int32_t count, const float* values) override;
  // A new[] array (released by the caller) of the row identifiers; rows :=
  // their number.  302 for null outputs.
  VYX_API::ReturnStatus GetRangeIds(std::int32_t* rows, std::int32_t** ids) override;
  // The row of identifier rangeId: count := the number of frequencies, new[]
  // arrays of the row's gains and of the frequencies (released by the
  // caller).  302 for an identifier no row has or null outputs; 3308 while
  // the frequencies and the rows differ in length.
  VYX_API::ReturnStatus GetPathCalibData(std::int32_t rangeId, std::int32_t* count, float** gains,
                                         double** freqs) override;
  // The same for row 0 (first) or row 1.
  VYX_API::ReturnStatus GetPathCalibDataForRange(bool first, std::int32_t* count, float** gains,
                                                 double** freqs) override;
  // The table's loaded flag.
  bool GetEnable() override { return IsLoaded(); }

  // 3308 when the nominal and measured VGA gains, the frequencies and the
  // response's columns, or the identifiers and the response's rows differ in
  // number.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Version 0 with two rows and at least 12 VGA settings; 3307 otherwise and
  // for a header or arrays that do not fit the payload, the table unchanged.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: the set-up record (the calibration
  // levels by decade of settings from the ADC's full scale and the level
  // constants' LF path gain) and a 1 x 1 response.  The vectors, the
  // identifiers and the loaded flag stay.
  void Reset();
  // A new calibration of n VGA settings and rows (2) responses over m
  // frequencies (Hz): not loaded, n zeroed settings, the rows x m response
  // zeroed, the identifiers.  302 for n or m below 1, another row count,
  // null arguments, non-finite frequencies or a shape whose payload no block
  // holds (nothing changed).
  ReturnStatus InitCalibData(std::int32_t n, std::int32_t rows, const std::int32_t* rangeIds, std::int32_t m,
                             const double* freqs);
  // A new[] array (released by the caller) of the nominal VGA gains; count :=
  // their number.  302 for null outputs.
  ReturnStatus GetVGANominal(std::int32_t* count, float** values) const;
  // The same for the measured VGA gains.
  ReturnStatus GetVGAGains(std::int32_t* count, float** values) const;
  // 302 for a null out.
  ReturnStatus GetCalSetup(LFPathGainCalSetup* out) const;
  // dBm.  302 unless index is 0..45 and level is not null.
  ReturnStatus GetCalLevel(std::int32_t index, float* level) const;
  // The LF VGA setting (dB) of setting index i.
  static double SettingForIndex(std::int32_t i) { return i - static_cast<double>(kZeroDbIndex); }
  // VGAGainRel := each measured VGA gain less that of the 0 dB setting (no
  // relative gains while there are fewer than 12 settings).
  void RebuildRelative();

 private:
  // The LF gain chip of the hardware (null: an ideal one, which realises
  // every request and never uses its high-gain range).
  VYX_API::iGain* LFGainChip() const;
  // The index of the row of rangeId, -1 when none has it.
  std::int32_t RowOfRange(std::int32_t rangeId) const;
  // Step 5: the row's gains and the frequencies.
  ReturnStatus ReadRow(std::int32_t row, std::int32_t* count, float** gains, double** freqs) const;
  // Whether the response matches the frequencies and the rows.
  bool HasResponse() const;
  // The payload size of the shape; -1 when no block holds it.
  std::int64_t PayloadSize(std::int64_t n, std::int64_t rows, std::int64_t m) const;

  DSPL::VecReal32 m_vgaNominal;  // dB, by setting index
  DSPL::VecReal32 m_vgaGain;     // dB, measured
  DSPL::VecReal64 m_freqs;       // Hz, ascending
  DSPL::MatReal32 m_pathGain;    // rows x frequencies, dB
  DSPL::VecReal32 m_vgaGainRel;  // dB, relative to the 0 dB setting
  DSPL::VecInt32 m_rangeIds;     // one per row
  LFPathGainCalSetup m_calSetup;
  HermiteWindow m_window;
};

}  // namespace VYXOrlin_API
