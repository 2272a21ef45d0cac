/*
 * Converts the IF channel-response tables between their point vector and response matrix and the
 * stored payload. Loading takes two calls in a fixed order: ReadHeader checks that both arrays lie
 * inside the payload, and ReadArrays then copies them on the strength of that header, with no
 * bounds check of its own. Write goes the other way and places the records and the response back
 * to back behind the header. No state is kept between calls.
 */
#include "devices/orlin/calibration/IFChanRespPayload.h"

#include <cstring>
#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/calibration/CalibConstantBase.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API::IFChanRespPayload {

namespace {

using namespace VYX_API::PayloadBytes;

constexpr std::int32_t kIFRespFlagOffset = 32;
constexpr std::int32_t kIFRespPaddingOffset = 33;

void ReadIFRespPoint(const std::uint8_t* p, IFRespPoint& point) {
  point.CenterFreq = GetF64(p);
  point.StartFreq = GetF64(p + 8);
  point.FreqStep = GetF64(p + 16);
  point.TuningOffset = GetF64(p + 24);
  point.LO1HighSide = p[kIFRespFlagOffset];
  std::memcpy(point.Padding, p + kIFRespPaddingOffset, sizeof point.Padding);
}

void WriteIFRespPoint(std::uint8_t* p, const IFRespPoint& point) {
  PutF64(p, point.CenterFreq);
  PutF64(p + 8, point.StartFreq);
  PutF64(p + 16, point.FreqStep);
  PutF64(p + 24, point.TuningOffset);
  p[kIFRespFlagOffset] = point.LO1HighSide;
  std::memcpy(p + kIFRespPaddingOffset, point.Padding, sizeof point.Padding);
}

}  // namespace

bool Fits(std::int32_t rows, std::int32_t cols, std::int32_t maxBytes) {
  if (rows < 0 || cols < 0 || maxBytes < kHeaderBytes) return false;
  // Dividing first bounds rows before kPointBytes * rows is formed below, so that product cannot
  // overflow. With maxBytes 1000, (1000 - 20) / 40 lets at most 24 rows through.
  if (rows > (maxBytes - kHeaderBytes) / kPointBytes) return false;
  return BlockInside(kHeaderBytes + kPointBytes * rows, rows, cols, sizeof(float), maxBytes);
}

bool ReadHeader(const std::uint8_t* bytes, std::int32_t length, Header& header) {
  if (bytes == nullptr || length < kHeaderBytes) return false;
  header.version = GetI32(bytes);
  header.rows = GetI32(bytes + 4);
  header.cols = GetI32(bytes + 8);
  header.pointsOffset = GetI32(bytes + 12);
  header.responseOffset = GetI32(bytes + 16);
  // The two blocks are checked independently at their stated offsets, so a gap between them or
  // another order is accepted.
  return BlockInside(header.pointsOffset, header.rows, 1, kPointBytes, length) &&
         BlockInside(header.responseOffset, header.rows, header.cols, sizeof(float), length);
}

bool ReadArrays(const std::uint8_t* bytes, const Header& header, std::vector<IFRespPoint>& points,
                DSPL::MatReal32& response) {
  const std::size_t rows = static_cast<std::size_t>(header.rows);
  const std::size_t cols = static_cast<std::size_t>(header.cols);
  // Both arrays get their size before a byte is copied, so a huge but consistent header ends in
  // false here and not in an exception for the caller.
  try {
    points.assign(rows, IFRespPoint{});
    response.Resize(header.rows, header.cols);
  } catch (const DSPL::DSPLException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::uint8_t* p = bytes + header.pointsOffset;
  for (std::size_t i = 0; i < rows; ++i) ReadIFRespPoint(p + i * kPointBytes, points[i]);
  const std::uint8_t* v = bytes + header.responseOffset;
  // GetPtr takes a running index over the whole matrix, which follows the payload's row-by-row
  // order.
  for (std::size_t k = 0; k < rows * cols; ++k) *response.GetPtr(static_cast<int>(k)) = GetF32(v + 4 * k);
  return true;
}

ReturnStatus Write(std::int32_t version, const std::vector<IFRespPoint>& points, const DSPL::MatReal32& response,
                   const std::vector<bool>& reversedRows, std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  const std::int32_t rows = response.GetRows();
  const std::int32_t cols = response.GetCols();
  if (points.size() != static_cast<std::size_t>(rows)) return CalibConstantBase::kMismatchedSize;
  // The sum is formed in 64 bits and compared with INT32_MAX before the 32-bit offsets are
  // computed from the same terms. For 2 rows of 3 values it is 20 + 80 + 24 = 124 bytes, with the
  // response at 100.
  const std::int64_t size = kHeaderBytes + std::int64_t{kPointBytes} * rows + std::int64_t{4} * rows * cols;
  if (size > INT32_MAX) return CalibConstantBase::kMismatchedSize;
  const std::int32_t pointsOffset = kHeaderBytes;
  const std::int32_t responseOffset = kHeaderBytes + kPointBytes * rows;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)];
  PutI32(out, version);
  PutI32(out + 4, rows);
  PutI32(out + 8, cols);
  PutI32(out + 12, pointsOffset);
  PutI32(out + 16, responseOffset);
  for (std::int32_t i = 0; i < rows; ++i) WriteIFRespPoint(out + pointsOffset + kPointBytes * i, points[i]);
  std::uint8_t* v = out + responseOffset;
  for (std::int32_t i = 0; i < rows; ++i) {
    // A reversedRows shorter than the table leaves the remaining rows in their stored order.
    const bool reversed = static_cast<std::size_t>(i) < reversedRows.size() && reversedRows[i];
    const float* row = response.GetPtr(i * cols);
    // In a reversed row of 4 values, k = 0 takes row[3] and k = 3 takes row[0].
    for (std::int32_t k = 0; k < cols; ++k) PutF32(v + 4 * (i * cols + k), row[reversed ? cols - 1 - k : k]);
  }
  *bytes = out;
  *length = static_cast<std::int32_t>(size);
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API::IFChanRespPayload
