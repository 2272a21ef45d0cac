#pragma once
// The array handling the Orlin gain tables share: checking the values a
// calibration hands them, taking them into the tables' vectors, handing
// copies out (new[] arrays the caller releases) and reading the float32 and
// float64 arrays of a payload whose bounds were checked before.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/calibration/CalibConstantBase.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API::CalibArrays {

// Whether values holds count finite values (a null values never does, not
// even for a count of 0).
template <class T>
bool AllFinite(const T* values, std::int32_t count) {
  if (values == nullptr || count < 0) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Runs work, which imports into a table's vectors; false when their memory
// cannot be had (the signal-processing containers raise 11001, the standard
// ones bad_alloc), what work had changed by then left as it is.
template <class Work>
bool Imported(Work&& work) {
  try {
    work();
  } catch (const DSPL::DSPLException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// vec := the count values (converted to its element type); false, vec
// unchanged, when its memory cannot be had.
template <class Vec, class T>
bool Assign(Vec& vec, const T* values, std::int32_t count) {
  return Imported([&] {
    Vec copy(count);
    for (std::int32_t i = 0; i < count; ++i) copy[i] = values[i];
    vec = copy;
  });
}

// A new[] array (released by the caller) of the elements of vec converted to Out.
template <class Out, class Vec>
Out* NewCopy(const Vec& vec) {
  const std::int32_t n = vec.GetSize();
  Out* out = new Out[static_cast<std::size_t>(n)];
  for (std::int32_t i = 0; i < n; ++i) out[i] = static_cast<Out>(vec[i]);
  return out;
}

// *out := record; 302 for a null out.
template <class Record>
VYX_API::ReturnStatus CopyTo(const Record& record, Record* out) {
  if (out == nullptr) return VYX_API::errorParameter;
  *out = record;
  return VYX_API::noError;
}

// *level := levels[index] in single precision (dBm); 302 unless index is
// 0..count-1 and level is not null.
inline VYX_API::ReturnStatus LevelAt(const double* levels, std::int32_t count, std::int32_t index, float* level) {
  if (index < 0 || index >= count || level == nullptr) return VYX_API::errorParameter;
  *level = static_cast<float>(levels[index]);
  return VYX_API::noError;
}

// new[] copies (released by the caller) of row `row` of gains and of the
// frequencies its columns stand for; count := their number.  302 for a row
// outside the matrix or a null output, 3308 when the columns and the
// frequencies differ in number (nothing allocated).
inline VYX_API::ReturnStatus NewRowAndFreqs(const DSPL::MatReal32& gains, std::int32_t row,
                                            const DSPL::VecReal64& freqs, std::int32_t* count, float** rowGains,
                                            double** rowFreqs) {
  if (row < 0 || row >= gains.GetRows() || count == nullptr || rowGains == nullptr || rowFreqs == nullptr) {
    return VYX_API::errorParameter;
  }
  const std::int32_t m = freqs.GetSize();
  if (gains.GetCols() != m) return CalibConstantBase::kMismatchedSize;
  float* g = new float[static_cast<std::size_t>(m)];
  if (m > 0) std::memcpy(g, gains[row], sizeof(float) * static_cast<std::size_t>(m));
  *rowGains = g;
  *rowFreqs = NewCopy<double>(freqs);
  *count = m;
  return VYX_API::noError;
}

// out[0..n-1] := the n little-endian float32 (float64) values at p.
template <class T>
void ReadF32Into(const std::uint8_t* p, std::int32_t n, T* out) {
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<T>(VYX_API::PayloadBytes::GetF32(p + 4 * static_cast<std::size_t>(i)));
  }
}

template <class T>
void ReadF64Into(const std::uint8_t* p, std::int32_t n, T* out) {
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<T>(VYX_API::PayloadBytes::GetF64(p + 8 * static_cast<std::size_t>(i)));
  }
}

// vec := the n values at p (vec resized; raises what its allocation raises).
template <class Vec>
void ReadF32s(const std::uint8_t* p, std::int32_t n, Vec& vec) {
  vec.Resize(n);
  ReadF32Into(p, n, vec.GetPtr());
}

template <class Vec>
void ReadF64s(const std::uint8_t* p, std::int32_t n, Vec& vec) {
  vec.Resize(n);
  ReadF64Into(p, n, vec.GetPtr());
}

// The n values of vec at p as little-endian float32 (float64); returns the
// byte after them.
template <class T>
std::uint8_t* WriteF32s(std::uint8_t* p, const T* values, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) VYX_API::PayloadBytes::PutF32(p + 4 * i, static_cast<float>(values[i]));
  return p + 4 * static_cast<std::size_t>(n);
}

template <class T>
std::uint8_t* WriteF64s(std::uint8_t* p, const T* values, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) VYX_API::PayloadBytes::PutF64(p + 8 * i, static_cast<double>(values[i]));
  return p + 8 * static_cast<std::size_t>(n);
}

}  // namespace VYXOrlin_API::CalibArrays
