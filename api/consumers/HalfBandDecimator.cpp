/*
 * Halves the rate of a real sample stream by splitting each block into its even and odd positions.
 * The even half goes through an FIR, the odd half through a plain delay and one gain, and Apply
 * adds the two. SetTaps has to run first because it sizes the history that DelayOdd shifts
 * through. The FIR state and that history carry the stream from one call to the next.
 */
#include "api/consumers/HalfBandDecimator.h"

#include <cassert>
#include <cstring>

#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

using DSPL::TargetLib;

void HalfBandDecimator::SetTaps(const DSPL::VecReal32& evenTaps, float centre) {
  assert(evenTaps.GetSize() >= 2 && evenTaps.GetSize() % 2 == 0);
  m_evenTaps = evenTaps;
  m_evenCount = evenTaps.GetSize();
  m_centre = centre;
  m_filter.SetTaps(evenTaps);
  m_history.Resize(m_evenCount / 2);
  m_history.SetZero();
}

void HalfBandDecimator::Reset() {
  m_filter.Flush();
  m_history.SetZero();
}

void HalfBandDecimator::FilterEven(const DSPL::VecReal32& even, DSPL::VecReal32& out) {
  m_filter.Apply(out, even, false);
}

void HalfBandDecimator::DelayOdd(const float* odd, int m, float* out) {
  const int k = m_history.GetSize();
  float* hist = m_history.DataPtr();
  if (m <= 0) return;
  // With k = 4 and m = 6, the four stored samples and odd[0..1] go out, and odd[2..5] become the
  // new history.
  if (m >= k) {
    // out = history, then the first m - K samples; the last K stay behind.
    std::memcpy(out, hist, static_cast<std::size_t>(k) * sizeof(float));
    std::memcpy(out + k, odd, static_cast<std::size_t>(m - k) * sizeof(float));
    std::memcpy(hist, odd + (m - k), static_cast<std::size_t>(k) * sizeof(float));
  } else {
    // A block shorter than the delay: the oldest m history samples leave.
    std::memcpy(out, hist, static_cast<std::size_t>(m) * sizeof(float));
    // The ranges overlap when m is below k / 2, which memcpy does not allow.
    std::memmove(hist, hist + m, static_cast<std::size_t>(k - m) * sizeof(float));
    std::memcpy(hist + (k - m), odd, static_cast<std::size_t>(m) * sizeof(float));
  }
  TargetLib::MulC_32f_I(m_centre, out, m);
}

void HalfBandDecimator::Apply(const float* in, int n, DSPL::VecReal32& out) {
  assert(n % 2 == 0);
  const int m = n / 2;
  m_even.Resize(m);
  m_odd.Resize(m);
  m_delayed.Resize(m);
  if (m > 0) {
    int len = 0;
    int phase = 0;
    TargetLib::SampleDown_32f(in, 2 * m, m_even.DataPtr(), &len, 2, &phase);
    phase = 1;
    TargetLib::SampleDown_32f(in, 2 * m, m_odd.DataPtr(), &len, 2, &phase);
  }
  // This comes before the final addition, which works in place on the filtered samples in out.
  FilterEven(m_even, out);
  DelayOdd(m_odd.DataPtr(), m, m_delayed.DataPtr());
  TargetLib::Add_32f_I(m_delayed.DataPtr(), out.DataPtr(), m);
}

}  // namespace VYX_API
