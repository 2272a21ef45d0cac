#pragma once
// The IF channel-response table of the Orlin series (calibration block 6):
// the factory-measured magnitude response of the IF channel for each IF path
// (row 0 the first, row 1 the second), with the tuning each row was measured
// in.  The factory calibration starts it (InitCalibData), stores each row
// (SetCalibData, which tunes the instrument to the row's centre) and writes
// it to the instrument; the alignment reads it to set up the channel
// corrections.  Payload: IFChanRespPayload.h, version 1.
//
// The point records exist once InitCalibData or a parse has made them; the
// container's reset frees them, and until new ones exist SetCalibData,
// GetCalibData, WriteToDevice and SaveToFile answer 3004.
#include <cstdint>
#include <optional>
#include <vector>

#include "devices/common/iIFChanRespCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "devices/orlin/calibration/IFRespPoint.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXOrlin_API {

// Instantiated in IFChanRespCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iIFChanRespCalibConstant>;

class DEVICE_EXPORT IFChanRespCalibConstant : public CalibTable<DSPL::iIFChanRespCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 6;
  static constexpr std::int32_t kVersion = 1;

  // No point records and a 1 x 1 response.
  IFChanRespCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~IFChanRespCalibConstant() override;

  // A new calibration of rows responses of cols values: not loaded, rows
  // zeroed point records, the response rows x cols of zeros; 0.  302 for a
  // negative count or a shape whose payload no block holds (nothing changed).
  ReturnStatus InitCalibData(std::int32_t rows, std::int32_t cols) override;
  // Tunes the instrument to centre_Hz and stores the row with that tuning's
  // offset and LO1 side; the loaded flag is not changed.  302 for a row
  // outside the table, a frequency that is negative or not finite, a count
  // other than the table's values per row, or null values; 3004 without point
  // records; the tune's status when it fails (nothing stored).
  ReturnStatus SetCalibData(std::int32_t row, double centre_Hz, double start_Hz, double step_Hz, std::int32_t count,
                            const float* values) override;
  // The row's record, its count of values and a new[]-allocated copy of them
  // (released by the caller).  302 for a row outside the table or a null
  // output, 3004 without point records.
  ReturnStatus GetCalibData(std::int32_t row, double* centre_Hz, double* start_Hz, double* step_Hz,
                            std::int32_t* count, float** values, double* tuningOffset_Hz, bool* lo1HighSide) override;
  // GetCalibData of row 1 when second, else of row 0.
  ReturnStatus GetCalibDataForPath(bool second, double* centre_Hz, double* start_Hz, double* step_Hz,
                                   std::int32_t* count, float** values, double* tuningOffset_Hz,
                                   bool* lo1HighSide) override;
  // The table's loaded flag.
  bool GetEnable() override;

  // 3004 without point records.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Clears the loaded flag first; 3307 for another version or a payload whose
  // header or arrays do not fit it (the data kept, not loaded).
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset: the point records freed, nothing else.
  void Reset();

  std::int32_t GetRows() const { return m_response.GetRows(); }
  std::int32_t GetCols() const { return m_response.GetCols(); }
  bool HasPoints() const { return m_points.has_value(); }

 private:
  bool HasPointFor(std::int32_t row) const;

  std::optional<std::vector<IFRespPoint>> m_points;
  DSPL::MatReal32 m_response;  // rows x values, dB
};

}  // namespace VYXOrlin_API
