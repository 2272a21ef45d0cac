// ChannelCorrection: the channel response of the path at the tuning (level
// and minimum phase on the response grid): the IF-path shift and
// normalisation with the drift, the RF flatness of the band, the external
// response, the LF-path response with its modelled dip at DC, and the
// response taken from a playback table.
#include <algorithm>
#include <cmath>

#include "api/consumers/ExternalCorrectionBase.h"
#include "devices/orlin/ChannelCorrection.h"
#include "devices/orlin/ChannelCorrectionSteps.h"
#include "devices/orlin/IFNormCorrection.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/LeastSqrFit.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using chancorr::Guarded;
using chancorr::Log;
using chancorr::Nearest;
using chancorr::SetZeros;
using chancorr::Shifted;
using chancorr::Slice;
using chancorr::StrictlyAscending;

namespace {

// dB per neper: 20 / ln(10).
constexpr double kDbPerNeperOfMinPhase = 8.68588963806504;
// The LF path's dense region around DC: +-15 kHz in 1 kHz steps, through
// the mirrored first three calibration points and a dip of 0.5 dB at 0 Hz.
constexpr double kLFDenseHalfWidthHz = 15000.0;
constexpr double kLFDenseStepHz = 1000.0;
constexpr double kLFDipAtDcDb = 0.5;
// Points that the extrapolation below 35 MHz may prepend: far more than any
// column spacing of a flatness table needs to reach the grid's low end.
constexpr int kMaxLowFreqExtension = 100000;

}  // namespace

int ChannelCorrection::FlatnessForCenter(double f, DSPL::VecReal64& out, bool& applies) {
  const bool low = kLowFreqLimitHz > f;
  const int rows = m_flatnessTable.GetRows();
  // A row outside the table (an RF path setting without a calibrated
  // combination) has no flatness.
  applies = (m_flatnessEnable != 0 || low) && m_flatnessValid != 0 && m_settingIndex >= 0 && m_settingIndex < rows;
  if (!applies) {
    SetZeros(out, m_calFreqsRel.GetSize());
    return 0;
  }
  return low ? InterpolateFlatnessLowFreq(f, out) : InterpolateFlatness(f, out);
}

int ChannelCorrection::ShiftAndNormalizeResponse(const DSPL::VecReal64& g, const DSPL::VecReal64& L, double x,
                                                 const DSPL::VecReal64& E, DSPL::VecReal64& outGrid,
                                                 DSPL::VecReal64& outLevels) {
  return Guarded([&]() -> int {
    const int n = g.GetSize();
    if (n == 0 || L.GetSize() != n || E.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    DSPL::VecReal64 a(L);
    if (m_ifNorm != nullptr &&
        m_ifNorm->GetNormalization(m_ifNormFreqs, m_ifNormDelta, m_ifNormCenterFreq, m_ifNormCenterFreqOffset,
                                   m_msmtParams.loHighSide != 0) &&
        m_ifNormEnable != 0) {
      if (m_ifNormDelta.GetSize() == n) {
        a += m_ifNormDelta;
      } else {
        // A drift measured on another grid cannot be added point by point.
        Log("ERROR: ChannelCorrection: IF normalization drift of %d points on a response of %d points, not applied",
            m_ifNormDelta.GetSize(), n);
      }
    }
    a += E;
    DSPL::VecReal64 r;
    if (const int status = Spline(r, g, a, Shifted(g, m_calFreqOffset + x))) return status;
    r -= r[n / 2];
    if (&outGrid != &g) outGrid = g;
    outLevels = r;
    return 0;
  });
}

int ChannelCorrection::EstimateMinimumPhase(const DSPL::VecReal64& F, const DSPL::VecReal64& M,
                                            DSPL::VecReal64& phase) {
  return Guarded([&]() -> int {
    const int n = F.GetSize();
    if (n < 2 || !(F[n - 1] > F[0])) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const int points = kMinPhaseHalf + 1;
    const double step = (F[n - 1] - F[0]) / kMinPhaseHalf;
    m_minPhaseGrid.Resize(points);
    for (int k = 0; k < points; ++k) m_minPhaseGrid[k] = F[0] + k * step;
    if (const int status = Spline(m_minPhaseLogMag, F, M, m_minPhaseGrid)) return status;
    m_minPhaseLogMag /= kDbPerNeperOfMinPhase;
    // u[0] stands for 0 Hz and u[512] for half the transform rate; the
    // upper half mirrors 511 .. 1.
    m_minPhaseSpectrum.Resize(kMinPhaseLength);
    for (int k = 0; k < points; ++k) m_minPhaseSpectrum[k] = DSPL::Cplx64{m_minPhaseLogMag[k], 0.0};
    for (int k = points; k < kMinPhaseLength; ++k) {
      m_minPhaseSpectrum[k] = DSPL::Cplx64{m_minPhaseLogMag[kMinPhaseLength - k], 0.0};
    }
    m_minPhase.Apply(m_minPhaseOut, m_minPhaseSpectrum);
    m_minPhaseOut.Resize(points);
    DSPL::VecReal64 result;
    if (const int status = Spline(result, m_minPhaseGrid, m_minPhaseOut, F)) return status;
    phase = result;
    return 0;
  });
}

int ChannelCorrection::BuildIFChannelResponse(const DSPL::VecReal64& E) {
  return Guarded([&]() -> int {
    const int n = m_calFreqsRel.GetSize();
    if (n == 0 || m_extResponse.onGrid.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    const double x = m_msmtParams.ifOffsetFreq;
    // The other LO1 side mirrors the IF.
    DSPL::VecReal64 L(m_calMagsDb);
    if (m_msmtParams.loHighSide != m_calLOHighSide) DSPL::VecUtils::Flip(L);
    DSPL::VecReal64 grid, R, phase;
    if (const int status = ShiftAndNormalizeResponse(m_calFreqsRel, L, x, E, grid, R)) return status;
    if (const int status = EstimateMinimumPhase(grid, R, phase)) return status;

    DSPL::VecReal64 shifted;
    if (const int status = Hermite(shifted, m_calFreqsRel, m_extResponse.onGrid, Shifted(m_calFreqsRel, x)))
      return status;
    const double e0 = shifted[n / 2];
    shifted -= e0;
    R += shifted;
    // From the level at the centre frequency each time: a response rebuilt
    // for another IF offset alone must not multiply the offset's term in
    // again.
    m_extResponse.correctionFactorAtCF = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(m_extResponse.levelAtCF + e0);
    m_extResponse.shifted = shifted;
    m_respFreqs = grid;
    m_respMagsDb = R;
    m_respPhase = phase;
    return 0;
  });
}

int ChannelCorrection::IF_EstimateChRespNoLoOffsetCorrection(const DSPL::VecReal64& E, DSPL::VecReal64& grid,
                                                             DSPL::VecReal64& levels, DSPL::VecReal64& phase) {
  Log("CC PB: IF_EstimateChRespNoLoOffsetCorrection()");
  return Guarded([&]() -> int {
    const int n = m_calFreqsRel.GetSize();
    if (n == 0 || m_extResponse.onGrid.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    DSPL::VecReal64 L(m_calMagsDb);
    if (m_msmtParams.loHighSide != m_calLOHighSide) DSPL::VecUtils::Flip(L);
    DSPL::VecReal64 g, R, P;
    if (const int status = ShiftAndNormalizeResponse(m_calFreqsRel, L, 0.0, E, g, R)) return status;
    if (const int status = EstimateMinimumPhase(g, R, P)) return status;
    R += m_extResponse.onGrid;
    R += m_extResponse.levelAtCF + m_extGain.gainDb;
    grid = g;
    levels = R;
    phase = P;
    return 0;
  });
}

int ChannelCorrection::InterpolateFlatness(double f, DSPL::VecReal64& out) {
  return Guarded([&]() -> int {
    const DSPL::VecReal64& g = m_calFreqsRel;
    const DSPL::VecReal64& c = m_flatnessFreqs;
    const int n = g.GetSize();
    if (n < 2) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const double* row = m_flatnessTable[m_settingIndex];
    // The band's columns, kept inside the table.
    const int columns = std::min(c.GetSize(), m_flatnessTable.GetCols());
    const int a = std::max(m_flatnessFirstColumn, 0);
    const int b = std::min(m_flatnessLastColumn, columns - 1);
    DSPL::VecReal64 result;
    if (a > b) {
      SetZeros(out, n);  // no column of the band: no flatness
      return 0;
    }
    const double span = g[n - 1] - g[0];
    const double lo = f - span / 2.0;
    const double hi = f + span / 2.0;
    const double step = g[1] - g[0];
    DSPL::VecReal64 q(n);
    for (int i = 0; i < n; ++i) q[i] = lo + i * step;

    if (c[a] <= lo && c[b] >= hi) {
      DSPL::VecReal64 x = Slice(c, a, b - a + 1);
      DSPL::VecReal64 y(b - a + 1);
      for (int j = a; j <= b; ++j) y[j - a] = row[j];
      if (const int status = Hermite(result, x, y, q)) return status;
    } else {
      // A straight line through the five columns around f, the window held
      // inside [a, b] (fewer columns where the band has fewer).
      int first = a, last = b;
      const auto nearer = [&](int candidate, int j) { return std::fabs(c[candidate] - f) < std::fabs(c[j] - f); };
      if (c[a] > lo) {
        int k = b;
        for (int j = a; j <= b; ++j) {
          if (c[j] >= f) {
            k = j > a && nearer(j - 1, j) ? j - 1 : j;
            break;
          }
        }
        first = std::max(k - 2, a);
        last = std::min(first + 4, b);
      }
      if (c[b] < hi) {
        int k = a;
        for (int j = b; j >= a; --j) {
          if (c[j] <= f) {
            k = j < b && nearer(j + 1, j) ? j + 1 : j;
            break;
          }
        }
        last = std::min(k + 2, b);
        first = std::max(last - 4, a);
      }
      const int count = last - first + 1;
      if (count == 1) {
        SetZeros(result, n);
        result += row[first];
      } else {
        // Fitted over the distance from f: the same line as over the column
        // frequencies, without their large common part in the sums.
        DSPL::VecReal64 x = Shifted(Slice(c, first, count), -f);
        DSPL::VecReal64 y(count);
        for (int j = 0; j < count; ++j) y[j] = row[first + j];
        DSPL::VecReal64 p;
        DSPL::LeastSqrFit::Polyfit(p, x, y, 1);
        DSPL::LeastSqrFit::Polyval(result, Shifted(q, -f), p);
      }
    }
    result -= result[n / 2];
    out = result;
    return 0;
  });
}

int ChannelCorrection::InterpolateFlatnessLowFreq(double f, DSPL::VecReal64& out) {
  return Guarded([&]() -> int {
    const DSPL::VecReal64& g = m_calFreqsRel;
    const int n = g.GetSize();
    const int columns = std::min(m_flatnessFreqs.GetSize(), m_flatnessTable.GetCols());
    if (n == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const double* row = m_flatnessTable[m_settingIndex];
    if (columns < 2) {
      // One column is a constant flatness, which the middle takes out.
      SetZeros(out, n);
      return 0;
    }
    DSPL::VecReal64 d = Shifted(Slice(m_flatnessFreqs, 0, columns), -f);
    DSPL::VecReal64 v(columns);
    for (int j = 0; j < columns; ++j) v[j] = row[j];
    if (g[0] < d[0]) {
      // Towards DC along the straight line through the first two columns,
      // one step beyond the grid's low end.
      const double step = d[1] - d[0];
      if (!(step > 0.0)) return DSPL::DSPL_ERR_INVALID_PARAMETER;
      int extra = 0;
      for (double at = d[0]; at > g[0]; at -= step) {
        if (++extra > kMaxLowFreqExtension) return DSPL::DSPL_ERR_INVALID_PARAMETER;
      }
      ++extra;
      const double slope = (v[1] - v[0]) / step;
      DSPL::VecReal64 dx(extra + columns), vx(extra + columns);
      for (int i = 0; i < extra; ++i) {
        const double at = d[0] - (extra - i) * step;
        dx[i] = at;
        vx[i] = v[0] + (at - d[0]) * slope;
      }
      for (int j = 0; j < columns; ++j) {
        dx[extra + j] = d[j];
        vx[extra + j] = v[j];
      }
      d = dx;
      v = vx;
    }
    DSPL::VecReal64 result;
    if (const int status = Spline(result, d, v, g)) return status;
    result -= result[n / 2];
    out = result;
    return 0;
  });
}

int ChannelCorrection::BuildLFChannelResponse(bool absoluteLevels, DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                                              DSPL::VecReal64& phase) {
  return Guarded([&]() -> int {
    const DSPL::VecReal64& f = m_calFreqs;
    const DSPL::VecReal64& L = m_calMagsDb;
    const int n = f.GetSize();
    // The dense region mirrors the first three points about DC.
    if (n < 3 || L.GetSize() != n || !(f[0] > 0.0)) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const double mx[7] = {-f[2], -f[1], -f[0], 0.0, f[0], f[1], f[2]};
    const double my[7] = {L[2], L[1], L[0], L[0] - kLFDipAtDcDb, L[0], L[1], L[2]};
    DSPL::VecReal64 modelX, modelY;
    modelX.Import(mx, 7);
    modelY.Import(my, 7);
    const int dense = static_cast<int>(std::floor(2.0 * kLFDenseHalfWidthHz / kLFDenseStepHz)) + 1;
    DSPL::VecReal64 denseX(dense), denseY;
    for (int k = 0; k < dense; ++k) denseX[k] = -kLFDenseHalfWidthHz + k * kLFDenseStepHz;
    if (const int status = Spline(denseY, modelX, modelY, denseX)) return status;

    // The calibration points from the fourth on, mirrored about DC, around
    // the dense region.
    const int outer = n - 3;
    const int total = 2 * outer + dense;
    DSPL::VecReal64 grid(total), mags(total);
    for (int i = 0; i < outer; ++i) {
      grid[i] = -f[n - 1 - i];
      mags[i] = L[n - 1 - i];
      grid[outer + dense + i] = f[3 + i];
      mags[outer + dense + i] = L[3 + i];
    }
    for (int k = 0; k < dense; ++k) {
      grid[outer + k] = denseX[k];
      mags[outer + k] = denseY[k];
    }
    // A table whose fourth point lies inside the dense region gives no grid
    // to interpolate over.
    if (!StrictlyAscending(grid)) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    DSPL::VecReal64 P;
    if (const int status = EstimateMinimumPhase(grid, mags, P)) return status;

    DSPL::VecReal64 ext;
    SetZeros(ext, total);
    if (m_extResponse.table) {
      if (const int status = m_extResponse.table->GetCorrection(ext, grid)) return status;
      if (ext.GetSize() != total) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    }
    ext *= -1.0;
    const double cf = m_msmtParams.crCtrFreqHz;
    if (absoluteLevels) {
      mags += ext;
      mags += m_lfLevelAtCF + m_extGain.gainDb;
    } else {
      double e = 0.0;
      if (const int status = Hermite(e, grid, ext, cf)) return status;
      // The centre frequency's distance from its nearest grid point.
      m_msmtParams.ifOffsetFreq = cf - grid[Nearest(grid, cf)];
      ext -= e;
      mags += ext;
      m_extResponse.levelAtCF = e;
      m_extResponse.onGrid = ext;
      m_extResponse.correctionFactorAtCF = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(e);
    }
    freqs = grid;
    levels = mags;
    phase = P;
    return 0;
  });
}

void ChannelCorrection::AdjustChannelResponse() {
  ++m_workCounts.responseBuilds;
  m_respFreqs = m_pbFreqs;
  const double x = m_msmtParams.ifOffsetFreq;
  if (x == 0.0) {
    m_respMagsDb = m_pbMagsDb;
    m_respPhase = m_pbPhase;
    return;
  }
  const DSPL::VecReal64 t = Shifted(m_pbFreqs, x);
  DSPL::VecReal64 levels, phase;
  if (Spline(levels, m_pbFreqs, m_pbMagsDb, t) != 0) levels = m_pbMagsDb;
  if (Spline(phase, m_pbFreqs, m_pbPhase, t) != 0) phase = m_pbPhase;
  if (levels.GetSize() > 0) levels -= levels[levels.GetSize() / 2];
  m_respMagsDb = levels;
  m_respPhase = phase;
  SetZeros(m_extResponse.shifted, m_pbFreqs.GetSize());
  SetZeros(m_extResponse.onGrid, m_pbFreqs.GetSize());
  m_extResponse.correctionFactorAtCF = 1.0;
  m_extGain.correctionFactor = 1.0;
}

}  // namespace VYXOrlin_API
