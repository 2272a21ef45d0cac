/*
 * Keeps two reference responses in one matrix, a tuning record for each, and a flag per row
 * telling whether that row is held back to front. SetCalibData stores a row as given and clears
 * its flag; Deserialize turns both rows round and sets both flags. Serialize passes the flags on
 * so that each row goes out in stored order. Any code that replaces or reorders a row must
 * therefore update its flag in the same step. The measurement set-up is separate: it is not part
 * of the payload, and only its centre frequencies change, with the band plan.
 */
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/calibration/IFChanRespPayload.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXOrlin_API {

// The one instantiation behind the header's extern template declaration, needed by every source
// that links against this base.
template class CalibTable<DSPL::iIFChanRespNormCalibConstant>;

IFChanRespNormCalibConstant::IFChanRespNormCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "IF channel response normalization calibration constants";
  m_blockId = kBlock;
  // Gives matrix, records and flags their two rows at once, so later code can index them without
  // asking whether they exist.
  InitCalibData(kRows, kDefaultCols);
}

IFChanRespNormCalibConstant::~IFChanRespNormCalibConstant() = default;

// There is no status to return, so a refused shape is silently ignored; a caller can check
// GetCols. The order flags go back to false because the new rows have not come from a parse.
void IFChanRespNormCalibConstant::InitCalibData(std::int32_t rows, std::int32_t cols) {
  if (rows != kRows || !IFChanRespPayload::Fits(rows, cols, m_maxPayloadBytes)) return;
  DSPL::MatReal32 response(rows, cols);
  response.SetZero();
  m_response = response;
  m_points.assign(static_cast<std::size_t>(rows), IFRespPoint{});
  m_reversedRows.assign(static_cast<std::size_t>(rows), false);
}

ReturnStatus IFChanRespNormCalibConstant::SetCalibData(std::int32_t row, const DSPL::VecReal32& values,
                                                       double centre_Hz, double start_Hz, double step_Hz,
                                                       double tuningOffset_Hz, bool lo1HighSide) {
  const std::int32_t cols = m_response.GetCols();
  // The size test makes the copy below fill exactly one row. Unlike the response table's setter,
  // this one tunes nothing and takes the offset and LO1 side from the caller; negative frequencies
  // pass, as only finiteness is tested.
  if (row < 0 || row >= m_response.GetRows() || values.GetSize() != cols || !std::isfinite(centre_Hz) ||
      !std::isfinite(start_Hz) || !std::isfinite(step_Hz) || !std::isfinite(tuningOffset_Hz)) {
    return VYX_API::errorParameter;
  }
  IFRespPoint& point = m_points[static_cast<std::size_t>(row)];
  // Starts from an empty record, so nothing of the row's earlier one survives in a field not set
  // below.
  point = IFRespPoint{};
  point.CenterFreq = centre_Hz;
  point.StartFreq = start_Hz;
  point.FreqStep = step_Hz;
  point.TuningOffset = tuningOffset_Hz;
  point.LO1HighSide = lo1HighSide ? 1 : 0;
  if (cols > 0) std::memcpy(m_response.GetPtr(row * cols), values.GetPtr(), sizeof(float) * static_cast<std::size_t>(cols));
  // The new values are in given order. After a parse the flags are {true, true}; storing row 0
  // makes them {false, true}, and Serialize then turns only row 1. A flag left true would write
  // the new row back to front.
  m_reversedRows[static_cast<std::size_t>(row)] = false;
  m_loaded = true;
  return VYX_API::noError;
}

// The locals take the outputs this caller does not want, since GetCalibDataFull refuses null
// pointers.
ReturnStatus IFChanRespNormCalibConstant::GetCalibData(std::int32_t row, std::int32_t* count, double** freqs,
                                                       float** values) {
  double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
  bool highSide = false;
  std::int32_t second = 0;
  return GetCalibDataFull(row, count, freqs, values, &centre, &start, &step, &offset, &highSide, &second);
}

ReturnStatus IFChanRespNormCalibConstant::GetCalibDataFull(std::int32_t row, std::int32_t* count, double** freqs,
                                                           float** values, double* centre_Hz, double* start_Hz,
                                                           double* step_Hz, double* tuningOffset_Hz,
                                                           bool* lo1HighSide, std::int32_t* second) {
  if (row < 0 || row >= m_response.GetRows() || count == nullptr || freqs == nullptr || values == nullptr ||
      centre_Hz == nullptr || start_Hz == nullptr || step_Hz == nullptr || tuningOffset_Hz == nullptr ||
      lo1HighSide == nullptr || second == nullptr) {
    return VYX_API::errorParameter;
  }
  // Refuses the zeros the constructor puts in, which would otherwise look like a measured
  // response.
  if (!IsLoaded()) return VYX_API::errorFailed;
  const IFRespPoint& point = m_points[static_cast<std::size_t>(row)];
  const std::int32_t cols = m_response.GetCols();
  double* axis = new double[static_cast<std::size_t>(cols)];
  float* copy = new float[static_cast<std::size_t>(cols)];
  // Each frequency is computed from k and not by repeated adding, so rounding errors do not build
  // up along the row. With a start of 1 MHz and a step of 80 kHz, value 500 lies at 41 MHz.
  for (std::int32_t k = 0; k < cols; ++k) axis[k] = point.StartFreq + k * point.FreqStep;
  if (cols > 0) std::memcpy(copy, m_response.GetPtr(row * cols), sizeof(float) * static_cast<std::size_t>(cols));
  *count = cols;
  *centre_Hz = point.CenterFreq;
  *start_Hz = point.StartFreq;
  *step_Hz = point.FreqStep;
  *tuningOffset_Hz = point.TuningOffset;
  *lo1HighSide = point.LO1HighSide != 0;
  *second = row != 0 ? 1 : 0;
  *freqs = axis;
  *values = copy;
  return VYX_API::noError;
}

ReturnStatus IFChanRespNormCalibConstant::GetCalSetup(IFChanRespNormCalSetup* out) const {
  if (out == nullptr) return VYX_API::errorParameter;
  *out = m_calSetup;
  return VYX_API::noError;
}

// Flag and centres change together here, and passing false writes the default centres back. The
// rest of the set-up is the same for both plans.
void IFChanRespNormCalibConstant::SetAltFreqPlan(bool alternate) {
  m_altFreqPlan = alternate;
  const double* centres = alternate ? kAltNormCenterFreqs : kNormCenterFreqs;
  m_calSetup.NormCenterFreqs[0] = centres[0];
  m_calSetup.NormCenterFreqs[1] = centres[1];
}

ReturnStatus IFChanRespNormCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  return IFChanRespPayload::Write(m_formatVersion, m_points, m_response, m_reversedRows, bytes, length);
}

// Tests version, header and row count before touching the held data; the stored version is updated
// even when the payload is then refused.
ReturnStatus IFChanRespNormCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  m_storedVersion = VYX_API::PayloadBytes::GetI32(bytes);
  IFChanRespPayload::Header header{};
  if (m_storedVersion != m_formatVersion || !IFChanRespPayload::ReadHeader(bytes, length, header) ||
      header.rows != kRows) {
    return kInvalidFormat;
  }
  // Cleared only once the header is accepted, so a payload refused above leaves an earlier table
  // loaded. From here on the data are being replaced, and the flag returns only after both rows
  // are complete.
  m_loaded = false;
  if (!IFChanRespPayload::ReadArrays(bytes, header, m_points, m_response)) return kInvalidFormat;
  for (std::int32_t i = 0; i < header.rows; ++i) {
    float* row = m_response.GetPtr(i * header.cols);
    // Swaps the row in place about its middle: of 501 values, 0 and 500 change places and 250
    // stays. The flags set below record this; without them Serialize would write the rows
    // reversed.
    std::reverse(row, row + header.cols);
  }
  m_reversedRows.assign(static_cast<std::size_t>(header.rows), true);
  m_loaded = true;
  return VYX_API::noError;
}

// The firmware test comes first so that nothing is sent to an instrument that is too old. Naming
// the base class in the call avoids virtual dispatch back into this override.
ReturnStatus IFChanRespNormCalibConstant::WriteToDevice() {
  if (FirmwareTooOldForNormalisation()) return kIncompatibleFirmware;
  return CalibConstantBase::WriteToDevice();
}

}  // namespace VYXOrlin_API
