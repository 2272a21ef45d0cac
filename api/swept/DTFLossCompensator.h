#pragma once
// Cable-loss compensation of a distance-to-fault response.  A reflection
// far along a lossy cable comes back attenuated twice over its distance, by
// a loss that grows with the square root of frequency; the compensator
// raises each distance bin by the mean, over the swept band, of the loss it
// went through.  The distance bins are taken in blocks of at most 128; each
// block's spectrum (one forward FFT) tells which frequencies carry signal
// above -50 dB, only those count as lossy, and the mean of (1 + u)^t over
// them (u the per-metre loss of a frequency, t the round-trip distance of
// the bin) is taken as the first three terms of its binomial expansion, the
// third damped by (1 - 10/B)^(t - 3) for a block of B bins.  Blocks shorter
// than 10 bins (2, 4 or 8: the damping base would be negative, and a power
// of it not a number) keep the first two terms only.  A magnitude that
// reaches 1 is clipped to 1 with its sign.
//
// Only lists whose block length (the list length, at most 128) is a power of
// two are compensated: fewer than 128 points are left alone unless they
// number 2, 4, ..., 64.  The last bin is never raised.
//
// Owned by the distance-to-fault processor and used from its thread; the
// work memory is kept between calls.
#include <cstdint>
#include <memory>

#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {

class DEVICE_EXPORT DTFLossCompensator {
 public:
  // The speed of light in a vacuum, m/s.
  static constexpr double kLightSpeed = 299792458.0;

  // The settings, as every transform uses them.
  static constexpr std::int32_t kBlockLength = 128;
  // Percent of the bins at the end of the list left as they are (besides
  // the last one).
  static constexpr std::int32_t kTrailingSharePercent = 0;
  static constexpr double kFloorLevelDb = -1000.0;
  static constexpr double kSignificanceLevelDb = -50.0;
  // Bins at or below floor factor x the largest magnitude are left alone.
  static constexpr double kFloorFactor = 1e-50;
  // 10^(-50/20): a spectral bin above it (after its loss) is lossy.
  static const double kSignificanceThreshold;
  static constexpr double kDampingNumerator = 10.0;
  // The loss exponent of a significant and of an insignificant spectral bin.
  static constexpr double kSignificantExponent = 1.0;
  static constexpr double kInsignificantExponent = 0.0;
  static constexpr bool kClip = true;

  DTFLossCompensator();
  ~DTFLossCompensator();
  DTFLossCompensator(const DTFLossCompensator&) = delete;
  DTFLossCompensator& operator=(const DTFLossCompensator&) = delete;

  // magnitudes: the L distance bins to compensate in place; y: the complex
  // response they are the magnitudes of (at least L values); f0Hz: the first
  // swept frequency; dfHz: the frequency step; Vp: the velocity factor;
  // clPer100MeterAt1GHz: the cable loss in dB per 100 m at 1 GHz.
  void Apply(DSPL::VecReal64& magnitudes, const DSPL::VecCplx64& y, double f0Hz, double dfHz, double Vp,
             double clPer100MeterAt1GHz);

 private:
  // The FFT and the per-frequency tables for a block length.
  void Prepare(int blockLength);

  int m_blockLength = 0;
  std::unique_ptr<DSPL::FFT> m_fft;
  DSPL::VecCplx64 m_work;      // one block and then its spectrum
  DSPL::VecReal64 m_spectrum;  // the spectrum's magnitudes
  DSPL::VecReal64 m_sqrtFreq;  // sqrt(f / 1 GHz) of each spectral bin
  DSPL::VecReal64 m_lossSignificant;    // 10^(k sqrt(f/1 GHz) x exponent) - 1
  DSPL::VecReal64 m_lossInsignificant;
};

}  // namespace VYX_API
