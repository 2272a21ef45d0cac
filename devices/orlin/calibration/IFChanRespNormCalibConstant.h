#pragma once
// The IF channel-response normalisation table of the Orlin series
// (calibration block 8): two reference responses of the IF channel measured
// with the instrument's internal normalisation source, one per centre
// frequency of the measurement set-up, and that set-up.  The factory
// calibration stores both references (SetCalibData); the alignment hands them
// to the IF normalisation corrections and measures with the same set-up.
// Payload: IFChanRespPayload.h, version 1, always two rows.
//
// A parse holds every row back to front (value k and value c-1-k swapped),
// the order in which the alignment compares its measurements; serialising
// writes such a row in its stored order again, so a table read and written
// back leaves the block as it was.  A row given through SetCalibData is held
// and written as given.  Writing to an instrument needs firmware newer than
// 0.6 (102 otherwise).
#include <cstdint>
#include <vector>

#include "devices/common/iIFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "devices/orlin/calibration/IFRespPoint.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXOrlin_API {

// Instantiated in IFChanRespNormCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iIFChanRespNormCalibConstant>;

// The measurement set-up of the IF normalisation (alignment and factory
// calibration), with its defaults.
struct IFChanRespNormCalSetup {
  double IQBandwidth = 40e6;            // Hz
  std::int32_t SamplesPerSpectrum = 1121;
  std::int32_t SpectrumLength = 1121;
  std::int32_t FirstBin = 30;           // the bins kept, FirstBin to LastBin
  std::int32_t LastBin = 530;
  std::int32_t OutputPoints = 501;
  std::int32_t Averages = 20000;
  std::uint8_t InputAttenEnable = 1;
  std::uint8_t PreampEnable = 1;
  std::uint8_t MEAmpEnable = 1;
  double RFAttenSetting = 0.0;          // dB
  double IFVGASetting = 20.0;           // dB
  double NormCenterFreqs[2] = {2.16e9, 1.28e9};  // Hz, of references 0 and 1
};

class DEVICE_EXPORT IFChanRespNormCalibConstant : public CalibTable<DSPL::iIFChanRespNormCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 8;
  static constexpr std::int32_t kVersion = 1;
  static constexpr std::int32_t kRows = 2;
  static constexpr std::int32_t kDefaultCols = 501;
  // The references' centre frequencies of the default and of the alternate
  // (legacy) band plan, Hz.
  static constexpr double kNormCenterFreqs[2] = {2.16e9, 1.28e9};
  static constexpr double kAltNormCenterFreqs[2] = {1.88e9, 4.2e9};

  // Two empty references of 501 values.
  IFChanRespNormCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~IFChanRespNormCalibConstant() override;

  // Two references of cols zeroed values with zeroed records; the loaded
  // flag stays.  Any row count but two, a negative count or a shape whose
  // payload no block holds leaves the table as it is.
  void InitCalibData(std::int32_t rows, std::int32_t cols) override;
  // Stores reference row (0 or 1) with its tuning and makes the table loaded;
  // 0.  302 for another row, values of another count than the table's, or a
  // frequency or offset that is not finite.
  ReturnStatus SetCalibData(std::int32_t row, const DSPL::VecReal32& values, double centre_Hz, double start_Hz,
                            double step_Hz, double tuningOffset_Hz, bool lo1HighSide) override;
  // GetCalibDataFull with only these outputs.
  ReturnStatus GetCalibData(std::int32_t row, std::int32_t* count, double** freqs, float** values) override;
  // 102 on firmware 0.6 or older, without writing.
  ReturnStatus WriteToDevice() override;

  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // 3307, the table unchanged, for another version, a row count other than
  // two, or a header or arrays that do not fit the payload.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // Reference row: its count of values, their frequencies and the values
  // (two new[]-allocated arrays released by the caller), its record, and
  // second = 1 for every row but 0.  302 for a row outside the table or a null
  // output, 3004 while the table is not loaded.
  ReturnStatus GetCalibDataFull(std::int32_t row, std::int32_t* count, double** freqs, float** values,
                                double* centre_Hz, double* start_Hz, double* step_Hz, double* tuningOffset_Hz,
                                bool* lo1HighSide, std::int32_t* second);
  // 302 for a null out.
  ReturnStatus GetCalSetup(IFChanRespNormCalSetup* out) const;
  // The references' centre frequencies of the alternate band plan when set,
  // else the defaults.
  void SetAltFreqPlan(bool alternate);
  // The container's reset: the alternate-plan flag cleared, nothing else.
  void ClearAltFreqPlan() { m_altFreqPlan = false; }
  bool GetAltFreqPlan() const { return m_altFreqPlan; }

  std::int32_t GetCols() const { return m_response.GetCols(); }

 private:
  std::vector<IFRespPoint> m_points;  // one per row
  DSPL::MatReal32 m_response;         // rows x values, dB
  IFChanRespNormCalSetup m_calSetup;
  bool m_altFreqPlan = false;
  // The rows held back to front since a parse (written in stored order).
  std::vector<bool> m_reversedRows;
};

}  // namespace VYXOrlin_API
