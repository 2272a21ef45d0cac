/*
 * Holds the channel responses as one matrix, row after row, beside a vector of tuning records with
 * the same row index. A calibration run calls InitCalibData for the shape, then SetCalibData for
 * each row, which tunes the hardware and records the tuning it got; Serialize then packs both
 * parts through IFChanRespPayload. Deserialize fills the same two members from stored bytes, and
 * it is the step here that sets the loaded flag. Matrix and records have separate lifetimes, so a
 * row is checked against both before it is used.
 */
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"

#include <cmath>
#include <cstring>

#include "devices/common/HardwareRecords.h"
#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/IFChanRespPayload.h"

namespace VYXOrlin_API {

// The single instantiation that the header's extern template declaration refers to; without it,
// other sources using this base would not link.
template class CalibTable<DSPL::iIFChanRespCalibConstant>;

namespace {

// Zero is accepted, while NaN and the infinities fail isfinite and a negative value fails the
// comparison.
bool IsFrequencyArgument(double hz) { return std::isfinite(hz) && hz >= 0.0; }

}  // namespace

IFChanRespCalibConstant::IFChanRespCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb), m_response(1, 1) {
  m_formatVersion = kVersion;
  m_name = "IF channel response calibration constants";
  m_blockId = kBlock;
  m_response.SetZero();
}

IFChanRespCalibConstant::~IFChanRespCalibConstant() = default;

// The new records and matrix are built in locals first, so running out of memory while building
// them leaves the old table in place. The loaded flag is cleared because the rows hold only zeros
// until SetCalibData fills them.
ReturnStatus IFChanRespCalibConstant::InitCalibData(std::int32_t rows, std::int32_t cols) {
  if (!IFChanRespPayload::Fits(rows, cols, m_maxPayloadBytes)) return VYX_API::errorParameter;
  std::vector<IFRespPoint> points(static_cast<std::size_t>(rows), IFRespPoint{});
  DSPL::MatReal32 response(rows, cols);
  response.SetZero();
  m_response = response;
  m_points = std::move(points);
  m_loaded = false;
  return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::SetCalibData(std::int32_t row, double centre_Hz, double start_Hz,
                                                   double step_Hz, std::int32_t count, const float* values) {
  // Requiring count to equal the column count keeps the copy below inside its own row. A table of
  // no columns takes no data, as count must also be positive.
  if (row < 0 || row >= m_response.GetRows() || !IsFrequencyArgument(centre_Hz) || !IsFrequencyArgument(start_Hz) ||
      !IsFrequencyArgument(step_Hz) || count <= 0 || count != m_response.GetCols() || values == nullptr) {
    return VYX_API::errorParameter;
  }
  // The row check above looks at the matrix only, which has a row even when no records exist, as
  // after construction (1 x 1) or Reset.
  if (!HasPointFor(row) || m_hw == nullptr) return VYX_API::errorFailed;
  // Tuning comes before any store, so a failed tune leaves the row's record and values as they
  // were. The offset and LO1 side are read afterwards because they belong to the tuning just made.
  const ReturnStatus tuned = m_hw->SetCenterFreq(centre_Hz, false, -1.0);
  if (tuned != VYX_API::noError) return tuned;
  const VYX_API::FreqSettings* tuning = m_hw->GetHWSettings();
  IFRespPoint& point = (*m_points)[static_cast<std::size_t>(row)];
  point.CenterFreq = centre_Hz;
  point.StartFreq = start_Hz;
  point.FreqStep = step_Hz;
  point.TuningOffset = tuning->TuningOffset;
  point.LO1HighSide = tuning->LO1HighSide ? 1 : 0;
  // Rows lie end to end: with 501 values per row, row 1 starts at element 501.
  std::memcpy(m_response.GetPtr(row * count), values, sizeof(float) * static_cast<std::size_t>(count));
  return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::GetCalibData(std::int32_t row, double* centre_Hz, double* start_Hz,
                                                   double* step_Hz, std::int32_t* count, float** values,
                                                   double* tuningOffset_Hz, bool* lo1HighSide) {
  if (row < 0 || row >= m_response.GetRows() || centre_Hz == nullptr || start_Hz == nullptr || step_Hz == nullptr ||
      count == nullptr || values == nullptr || tuningOffset_Hz == nullptr || lo1HighSide == nullptr) {
    return VYX_API::errorParameter;
  }
  // Asks for the records and not for the loaded flag, so rows stored during a calibration can be
  // read back before the table counts as loaded.
  if (!HasPointFor(row)) return VYX_API::errorFailed;
  const IFRespPoint& point = (*m_points)[static_cast<std::size_t>(row)];
  const std::int32_t cols = m_response.GetCols();
  // Allocated even for zero columns, so the caller gets an array to release with delete[] after
  // every success. The outputs are written only after this, and a refused call leaves them
  // untouched.
  float* copy = new float[static_cast<std::size_t>(cols)];
  if (cols > 0) std::memcpy(copy, m_response.GetPtr(row * cols), sizeof(float) * static_cast<std::size_t>(cols));
  *centre_Hz = point.CenterFreq;
  *start_Hz = point.StartFreq;
  *step_Hz = point.FreqStep;
  *tuningOffset_Hz = point.TuningOffset;
  *lo1HighSide = point.LO1HighSide != 0;
  *count = cols;
  *values = copy;
  return VYX_API::noError;
}

ReturnStatus IFChanRespCalibConstant::GetCalibDataForPath(bool second, double* centre_Hz, double* start_Hz,
                                                          double* step_Hz, std::int32_t* count, float** values,
                                                          double* tuningOffset_Hz, bool* lo1HighSide) {
  return GetCalibData(second ? 1 : 0, centre_Hz, start_Hz, step_Hz, count, values, tuningOffset_Hz, lo1HighSide);
}

bool IFChanRespCalibConstant::GetEnable() { return IsLoaded(); }

// Guards each access to the optional records; the test of m_points must come first, since size()
// may not be asked of an empty optional.
bool IFChanRespCalibConstant::HasPointFor(std::int32_t row) const {
  return m_points && row >= 0 && static_cast<std::size_t>(row) < m_points->size();
}

void IFChanRespCalibConstant::Reset() { m_points.reset(); }

// The empty argument is where the normalisation table passes its row-order flags; rows of this
// table are held and written in one order.
ReturnStatus IFChanRespCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (!m_points) return VYX_API::errorFailed;
  return IFChanRespPayload::Write(m_formatVersion, *m_points, m_response, {}, bytes, length);
}

ReturnStatus IFChanRespCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  // Cleared before any check, so every early return leaves the table unloaded, even if an earlier
  // parse had succeeded.
  m_loaded = false;
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  // Kept before it is compared, so the version found can still be reported for a refused payload.
  // The length test above covers the four bytes read here.
  m_storedVersion = VYX_API::PayloadBytes::GetI32(bytes);
  IFChanRespPayload::Header header{};
  if (m_storedVersion != m_formatVersion || !IFChanRespPayload::ReadHeader(bytes, length, header)) {
    return kInvalidFormat;
  }
  // emplace starts an empty record vector, which also brings the records back after Reset has
  // freed them.
  if (!IFChanRespPayload::ReadArrays(bytes, header, m_points.emplace(), m_response)) return kInvalidFormat;
  m_loaded = true;
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
