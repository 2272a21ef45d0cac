#pragma once
// One exact period of a mixer's phasor sequence exp(-j 2 pi g k), and the
// position of the next sample in it, for the IQ stream down-converter.
//
// The normalised frequency g is a rational approximation C / P of the wanted
// one (C whole cycles in P samples), so the table of P phasors replays
// cyclically without a phase jump and no phase error builds up over a long
// stream.  The phasors are computed in double precision and stored as float,
// either as complex values or as separate cosine and sine parts.  A table is
// replayed through Walk, which cuts a block into the pieces that do not
// cross the table's end.  One thread at a time.

#include <cstdint>

#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT MixerTable {
 public:
  // Longest table built (samples).  A frequency so close to zero that its
  // exact period would be longer is refused by the approximation (the
  // down-converter then moves it away from zero, as it does for small
  // residuals), so that no table takes gigabytes or overflows an index.
  static constexpr std::int64_t kMaxLength = std::int64_t{1} << 22;

  // A normalised frequency C / P (cycles per sample), with its sign.
  struct Rational {
    double cycles = 0.0;  // C, whole cycles in one period (0: no table)
    double length = 0.0;  // P, samples in one period
    double frequency = 0.0;  // +-C / P
    // Whether a table of this length can be built (no table counts as one).
    bool Fits() const { return length <= static_cast<double>(kMaxLength); }
  };

  // The approximation of e (cycles per sample, e >= 0) with the sign of
  // `sign`: below 1e-15 no table; else C = max(1, round(e * 1e6)) and
  // P = round(C / e).
  static Rational Approximate(double e, double sign);

  // Builds the P phasors exp(-j 2 pi g k) of r (r.Fits(), P > 0), position 0;
  // `split` stores cosine and sine parts instead of complex values.  A table
  // that holds r in that form already is kept (its position goes back to 0):
  // the same values, without computing a million phasors again.
  void Build(const Rational& r, bool split);
  // No table: length and position 0.
  void Release();

  int GetLength() const { return m_length; }
  int GetPosition() const { return m_position; }
  bool IsEmpty() const { return m_length == 0; }
  const DSPL::Cplx32* Phasors() const { return m_phasors.DataPtr(); }
  const float* Cos() const { return m_cos.DataPtr(); }
  const float* Sin() const { return m_sin.DataPtr(); }

  // Replays n samples from the position: calls piece(tableIndex, dataIndex,
  // count) for each stretch that stays inside the table, then advances the
  // position by n modulo the length.  Nothing happens on an empty table.
  template <typename Piece>
  void Walk(int n, Piece piece) {
    if (m_length == 0 || n <= 0) return;
    int done = 0;
    while (done < n) {
      const int count = n - done < m_length - m_position ? n - done : m_length - m_position;
      piece(m_position, done, count);
      done += count;
      m_position += count;
      if (m_position == m_length) m_position = 0;
    }
  }

 private:
  int m_length = 0;
  int m_position = 0;
  double m_frequency = 0.0;  // of the table built
  bool m_split = false;
  DSPL::VecCplx32 m_phasors;
  DSPL::VecReal32 m_cos;
  DSPL::VecReal32 m_sin;
};

}  // namespace VYX_API
