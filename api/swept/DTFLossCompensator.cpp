/*
 * Raises the distance bins in place, block by block, using three power means of the per-metre
 * loss, so that each bin needs only a short expansion in its distance. Apply checks the lengths,
 * has Prepare size the FFT and work memory, refills the frequency tables, then transforms and
 * corrects each block. The tables hold for one call; the FFT is kept until the block length
 * changes.
 */
#include "api/swept/DTFLossCompensator.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

namespace {

bool CompensatorBlockIsPowerOfTwo(int b) { return b >= 1 && (b & (b - 1)) == 0; }

}  // namespace

const double DTFLossCompensator::kSignificanceThreshold = std::pow(10.0, kSignificanceLevelDb / 20.0);

DTFLossCompensator::DTFLossCompensator() = default;
DTFLossCompensator::~DTFLossCompensator() = default;

void DTFLossCompensator::Prepare(int blockLength) {
  if (blockLength == m_blockLength) return;
  m_fft = std::make_unique<DSPL::FFT>(DSPL::MathUtils::Log2Integer(blockLength), DSPL::FftScaleInvByN,
                                      DSPL::DSPLAlgAccurate, true);
  m_work.Resize(blockLength);
  m_spectrum.Resize(blockLength);
  m_sqrtFreq.Resize(blockLength);
  m_lossSignificant.Resize(blockLength);
  m_lossInsignificant.Resize(blockLength);
  m_blockLength = blockLength;
}

void DTFLossCompensator::Apply(DSPL::VecReal64& magnitudes, const DSPL::VecCplx64& y, double f0Hz, double dfHz,
                               double Vp, double clPer100MeterAt1GHz) {
  const int L = magnitudes.GetSize();
  const int B = std::min(L, kBlockLength);
  // A single bin is the last one, which is never raised.
  if (L < 2 || !CompensatorBlockIsPowerOfTwo(B)) return;
  Prepare(B);

  double largest = 0.0;
  for (int c = 0; c < L; ++c) largest = std::max(largest, std::fabs(magnitudes[c]));
  const double floor = largest * kFloorFactor;
  const double span = (L - 1) * dfHz;
  // Round-trip distance of one distance bin, m.
  const double rt = Vp * kLightSpeed / span;
  // From dB per 100 m to a base-10 amplitude exponent per metre (100 for the length, 20 for the
  // decibels): 20 dB gives 0.01, a factor of 10 over 100 m at 1 GHz.
  const double k = clPer100MeterAt1GHz / 2000.0;
  for (int i = 0; i < B; ++i) {
    m_sqrtFreq[i] = std::sqrt((f0Hz + i * span / (B - 1)) / 1e9);
    m_lossSignificant[i] = std::pow(10.0, k * m_sqrtFreq[i] * kSignificantExponent) - 1.0;
    m_lossInsignificant[i] = std::pow(10.0, k * m_sqrtFreq[i] * kInsignificantExponent) - 1.0;
  }
  const double dampingBase = 1.0 - kDampingNumerator / B;
  const int corrected = L - static_cast<int>(std::trunc(L * kTrailingSharePercent / 100.0)) - 1;

  for (int s = 0; s < L; s += B) {
    const int b = std::min(B, L - s);
    DSPL::TargetLib::Copy_64fc(y.GetPtr(s), m_work.GetPtr(0), b);
    // Pads a short last block to the FFT's length: 200 bins make blocks of 128 and 72, the second
    // with 56 zeros.
    DSPL::TargetLib::Zero_64fc(m_work.GetPtr(b), B - b);
    m_fft->Forward(m_work);
    DSPL::TargetLib::Mag_64fc(m_work.GetPtr(0), m_spectrum.GetPtr(0), B);

    // Round-trip distance at the block's centre.
    const double dc = (s + (b - 1) * 0.5) * rt;
    const double kdc = k * dc;
    double mu1 = 0.0, mu2 = 0.0, mu3 = 0.0;
    for (int i = 0; i < B; ++i) {
      // The loss up to the block's centre is put back first, so a distant echo is not judged
      // insignificant merely for being attenuated.
      const bool significant = m_spectrum[i] * std::pow(10.0, kdc * m_sqrtFreq[i]) > kSignificanceThreshold;
      const double u = significant ? m_lossSignificant[i] : m_lossInsignificant[i];
      mu1 += u;
      mu2 += u * u;
      mu3 += u * u * u;
    }
    // Divided by B, not by the significant count: insignificant bins add 0 and lower the means.
    mu1 /= B;
    mu2 /= B;
    mu3 /= B;

    for (int c = s; c < s + b; ++c) {
      double v = magnitudes[c];
      if (std::fabs(v) > floor && c < corrected) {
        const double t = c * rt;
        const double damping = dampingBase > 0.0 ? std::pow(dampingBase, t - 3.0) : 0.0;
        v *= 1.0 + t * mu1 + t * (t - 1.0) * mu2 / 2.0 + damping * (t - 2.0) * t * (t - 1.0) * mu3 / 6.0;
      }
      // Applies to bins that were not raised, too.
      if (kClip && std::fabs(v) >= 1.0) v = v > 0.0 ? 1.0 : -1.0;
      magnitudes[c] = v;
    }
  }
}

}  // namespace VYX_API
