#pragma once
// The payload of the two IF channel-response tables (calibration blocks 6 and
// 8), read and written by both (little-endian, version 1):
//
//   0        int32  version
//   4        int32  rows r
//   8        int32  values per row c
//   12       int32  offset of the point records (20 as written)
//   16       int32  offset of the response (20 + 40r as written)
//   20       r x 40 bytes      IFRespPoint records, one per row:
//                              0 CenterFreq, 8 StartFreq, 16 FreqStep,
//                              24 TuningOffset (float64), 32 LO1HighSide (uint8),
//                              33 seven bytes of padding
//   20 + 40r r x c x float32   the response, row by row
//
// The reader takes each array at the offset its header states, after checking
// that the header and both arrays lie inside the payload.
#include <cstdint>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/orlin/calibration/IFRespPoint.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXOrlin_API::IFChanRespPayload {

using VYX_API::ReturnStatus;

inline constexpr std::int32_t kHeaderBytes = 20;
inline constexpr std::int32_t kPointBytes = 40;

struct Header {
  std::int32_t version;
  std::int32_t rows;
  std::int32_t cols;
  std::int32_t pointsOffset;
  std::int32_t responseOffset;
};

// Whether a table of rows x cols serialises to at most maxBytes (negative
// counts never do).
bool Fits(std::int32_t rows, std::int32_t cols, std::int32_t maxBytes);

// The header of a payload of length bytes: false when the payload is shorter
// than the header, a count is negative, or an array it names does not lie
// inside the payload.
bool ReadHeader(const std::uint8_t* bytes, std::int32_t length, Header& header);

// The arrays a checked header names, into a table's own points (one record
// per row) and response.  False when the memory for them cannot be had: the
// two are then left in no defined shape (the caller's table is not loaded).
bool ReadArrays(const std::uint8_t* bytes, const Header& header, std::vector<IFRespPoint>& points,
                DSPL::MatReal32& response);

// A new[]-allocated payload of the version, one point record per row of the
// response (points must hold that many: 3308 otherwise) and the response's
// rows, row i written back to front where reversedRows[i] is set (an empty
// reversedRows: none).  302 for null outputs.
ReturnStatus Write(std::int32_t version, const std::vector<IFRespPoint>& points, const DSPL::MatReal32& response,
                   const std::vector<bool>& reversedRows, std::uint8_t** bytes, std::int32_t* length);

}  // namespace VYXOrlin_API::IFChanRespPayload
