#pragma once
// One rail of a streaming half-band decimation by 2 in polyphase form, as
// the IQ stream down-converter runs it for each stage and rail.
//
// With a half-band filter of N taps (N = 4k + 3) the kept output m is
//   out[m] = sum_i e[i] * x[2(m - i)] + c * x[2(m - K) + 1],  K = (N + 1) / 4,
// where e = h[0], h[2], ..., h[N-1] is the even phase and c the centre tap:
// the even samples run through a streaming FIR with the even phase (the
// shared FIR kernel of SFIRFilter), the odd samples only through the centre
// tap, delayed by K samples through a history carried between calls.  So
// the odd phase costs one multiply-add per output and the filter runs at the
// lower rate.  Consecutive calls form one continuous stream, whatever the
// block sizes (even counts).  The work vectors keep their buffers, so blocks
// of one size allocate nothing after the first.  One thread at a time.

#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT HalfBandDecimator {
 public:
  // evenTaps: the even phase ((N + 1) / 2 values, an even count of at least
  // 2); centre: the centre tap.  Starts a fresh stream.
  void SetTaps(const DSPL::VecReal32& evenTaps, float centre);
  // Zeroes the FIR delay line and the odd-phase history.
  void Reset();

  // Decimates n input samples in[0..n-1] (n even) to n / 2 samples in out.
  void Apply(const float* in, int n, DSPL::VecReal32& out);

  // The two phases on their own (the quarter-rate first stage feeds them
  // separately): the even phase filtered into out (as long as even) ...
  void FilterEven(const DSPL::VecReal32& even, DSPL::VecReal32& out);
  // ... and the centre tap times the odd samples odd[0..m-1] delayed by K,
  // into out[0..m-1] (out is not odd).
  void DelayOdd(const float* odd, int m, float* out);

  // N, the length of the full half-band filter (0 before SetTaps).
  int GetTapCount() const { return m_evenCount > 0 ? 2 * m_evenCount - 1 : 0; }
  // The even phase and centre tap in use.
  const DSPL::VecReal32& GetEvenTaps() const { return m_evenTaps; }
  float GetCentre() const { return m_centre; }
  // K, the odd-phase delay in output samples.
  int GetOddDelay() const { return m_history.GetSize(); }

 private:
  DSPL::SFIRFilter m_filter;
  DSPL::VecReal32 m_evenTaps;
  int m_evenCount = 0;
  float m_centre = 0.0f;
  DSPL::VecReal32 m_history;  // the last K odd samples, oldest first
  DSPL::VecReal32 m_even;     // even samples of the block
  DSPL::VecReal32 m_odd;      // odd samples of the block
  DSPL::VecReal32 m_delayed;  // centre x delayed odd samples
};

}  // namespace VYX_API
