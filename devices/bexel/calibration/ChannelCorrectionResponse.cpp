// ChannelCorrection: the minimum phase of an amplitude response, the mode-0
// (RF) and mode-1 (LF) response assembly, the RF flatness, the external
// response and the re-shifting of stored equalisation data.
#include <algorithm>
#include <cmath>

#include "api/consumers/ExternalCorrectionBase.h"
#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/ChannelCorrectionSteps.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "meascore/MinimumPhase.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

using channel_correction::Guarded;
using channel_correction::kHzPerMHz;
using channel_correction::MiddleIndex;
using channel_correction::NearestIndex;
using channel_correction::Plus;

namespace {

// dB per neper: 20 / ln(10).
constexpr double kDbPerNeper = 8.68588963806504;

DSPL::VecReal64 MovingAverage(const DSPL::VecReal64& in, int width) {
  DSPL::VecReal64 out;
  DSPL::DSPUtils::MovingAverage(out, in, width);
  return out;
}

// Inverse of the voltage ratio, so a level of 20 dB gives a factor of 0.1 and 0 dB gives 1.
double CorrectionFactor(double db) { return 1.0 / DSPL::UnitConversion::dB2VoltageRatio(db); }

// An empty vector counts as all zero, and a NaN element does not.
bool AllZero(const DSPL::VecReal64& v) {
  for (int i = 0; i < v.GetSize(); ++i) {
    if (v[i] != 0.0) return false;
  }
  return true;
}

// The negated comparison also rejects NaN, and equal neighbours fail. Vectors of no or one element
// pass.
bool StrictlyAscending(const DSPL::VecReal64& v) {
  for (int i = 1; i < v.GetSize(); ++i) {
    if (!(v[i] > v[i - 1])) return false;
  }
  return true;
}

}  // namespace

// Resamples the dB amplitude onto a uniform grid, extends it to an even sequence for the
// transform, and brings the phase back to the caller's grid by spline. phaseOut is assigned last,
// so a step that fails leaves it as it was.
int ChannelCorrection::MinimumPhaseFromAmplitude(const DSPL::VecReal64& grid, const DSPL::VecReal64& ampl,
                                                 DSPL::VecReal64& phaseOut) {
  return Guarded([&]() -> int {
    const int n = grid.GetSize();
    // Written as a negation so that NaN end points are refused too; a zero span would give a step
    // of 0.
    if (n < 2 || !(grid[n - 1] > grid[0])) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const int points = kMinPhaseHalfSize + 1;
    const double step = (grid[n - 1] - grid[0]) / kMinPhaseHalfSize;
    DSPL::VecReal64 uniform(points);
    for (int k = 0; k < points; ++k) uniform[k] = grid[0] + k * step;
    DSPL::VecReal64 logMag;
    if (const int status = Spline(logMag, grid, ampl, uniform)) return status;
    // From dB to the natural logarithm of the magnitude: 6.02 dB becomes about 0.693, which is ln
    // 2.
    logMag /= kDbPerNeper;
    // The even sequence: the 513 values, then 511 down to 1.
    DSPL::VecCplx64 sequence(kMinPhaseFftSize);
    for (int k = 0; k < points; ++k) sequence[k] = DSPL::Cplx64{logMag[k], 0.0};
    // Index 513 takes logMag[1024 - 513] = logMag[511] and index 1023 takes logMag[1]. The end
    // points 0 and 512 therefore appear once each.
    for (int k = points; k < kMinPhaseFftSize; ++k) sequence[k] = DSPL::Cplx64{logMag[kMinPhaseFftSize - k], 0.0};
    DSPL::VecReal64 phase;
    m_minimumPhase->Apply(phase, sequence);
    // The mirrored half is dropped so that phase matches uniform, point for point, as the spline
    // needs.
    phase.Resize(points);
    DSPL::VecReal64 result;
    if (const int status = Spline(result, uniform, phase, grid)) return status;
    phaseOut = result;
    return 0;
  });
}

// Works on copies in a fixed order: IF normalisation, shift, flatness, centring, external
// response, mirroring. The three outputs are written only at the end, but the external response
// members can already have changed by then.
int ChannelCorrection::BuildRFResponse(DSPL::VecReal64& outGrid, DSPL::VecReal64& outAmpl,
                                       DSPL::VecReal64& outPhase, double ifOffset, const DSPL::VecReal64& grid,
                                       const DSPL::VecReal64& ampl, double responseOffset, bool absoluteExternal) {
  return Guarded([&]() -> int {
    const int n = grid.GetSize();
    if (n == 0 || ampl.GetSize() != n) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const int mid = MiddleIndex(n);
    const bool mirrored = m_orientation == 1;
    DSPL::VecReal64 r(grid);
    DSPL::VecReal64 o(ampl);
    DSPL::VecReal64 m(n);
    m.SetZero();

    // IF normalisation: the drift since the factory measurement, with its
    // minimum phase, and the excess phase of the channel.
    DSPL::VecReal64 t, u, v, w;
    if (m_phaseCorrectionEnable == 1 && m_ifNorm != nullptr && m_ifNorm->GetPrbsNormData(t, u, v, w)) {
      // The band includes its lower limit and excludes its upper one. Inside it the excess phase
      // comes from m_highBandPhase, or is left out if that is not present; the amplitude drift is
      // corrected in either case.
      const bool highBand = m_ctrFreqHz >= kHighBandLowHz && m_ctrFreqHz < kHighBandHighHz;
      DSPL::VecReal64 excess;
      if (!highBand) {
        if (const int status = Hermite(excess, t, MovingAverage(w, 3), grid)) return status;
        m += excess;
      } else if (m_highBandPhase.present) {
        if (const int status = Hermite(excess, m_highBandPhase.x, MovingAverage(m_highBandPhase.phase, 3), grid))
          return status;
        m += excess;
      }
      // Takes out the slow trend, so that in the high band only structure narrower than about 15
      // points is corrected.
      if (highBand) u -= MovingAverage(u, 15);
      DSPL::VecReal64 c, e;
      if (const int status = Hermite(c, t, MovingAverage(u, 3), grid)) return status;
      if (const int status = MinimumPhaseFromAmplitude(grid, c, e)) return status;
      o -= c;
      m -= e;
    }

    double shift = responseOffset + ifOffset;
    // On a mirrored axis an offset acts the other way: with a sum of 2 kHz, the table is read at
    // grid - 2 kHz instead of grid + 2 kHz.
    if (mirrored) shift = -shift;
    r += shift;

    // A spline evaluated at its own knots gives the knot values, and one
    // through zeros gives zeros: both are taken as they are.
    DSPL::VecReal64 l, h;
    if (shift == 0.0) {
      l = o;
    } else if (const int status = ShiftedTableSpline(l, grid, o, r)) {
      return status;
    }
    if (shift == 0.0 || AllZero(m)) {
      h = m;
    } else if (const int status = ShiftedTableSpline(h, grid, m, r)) {
      return status;
    }

    if (m_flatnessCorrectionEnable == 1) {
      DSPL::VecReal64 f, e;
      if (const int status = Hermite(f, grid, m_flatness, Plus(grid, ifOffset))) return status;
      // f was read in ascending order, while l is still in mirrored order. This flip is undone by
      // the one at the end, so the flatness comes out in ascending order.
      if (mirrored) DSPL::VecUtils::Flip(f);
      if (const int status = MinimumPhaseFromAmplitude(r, f, e)) return status;
      l += f;
      h += e;
    }

    // Makes the response 0 dB at its middle. This must precede the external part, whose absolute
    // level would otherwise be subtracted again.
    l -= l[mid];

    if (m_externalCorrectionEnable == 1) {
      if (absoluteExternal) {
        if (m_extResponse.onGrid.GetSize() < n) return DSPL::DSPL_ERR_INVALID_PARAMETER;
        l += m_extResponse.onGrid;
        // onGrid has its centre value removed, so that value is put back here with the gain:
        // dbAtCF = -1.5 and gainDb = 10 raise every point by 8.5 dB.
        l += m_extResponse.dbAtCF + m_extGain.gainDb;
      } else {
        DSPL::VecReal64 x;
        if (m_extResponse.onGrid.GetSize() == n && AllZero(m_extResponse.onGrid)) {
          x = m_extResponse.onGrid;  // no external response: nothing to interpolate
        } else if (const int status = Hermite(x, grid, m_extResponse.onGrid, Plus(grid, ifOffset))) {
          return status;
        }
        // Read at the offset, the external response need not be zero at the middle. What is taken
        // out of the curve goes into the correction factor instead: dbAtCF = -3 and atMiddle = 0.5
        // give the factor for -2.5 dB.
        const double atMiddle = x[mid];
        x -= atMiddle;
        l += x;
        // Set from the factor at the centre, not multiplied into the one of
        // the previous assembly: assembling twice must not apply it twice.
        m_extResponse.correctionFactorAtCF = CorrectionFactor(m_extResponse.dbAtCF + atMiddle);
        // Kept as it lies in the response, so that the filter design takes
        // out exactly what was added.
        if (mirrored) DSPL::VecUtils::Flip(x);
        m_extResponse.atOffset = x;
      }
    }

    if (mirrored) {
      // Reversing the frequency axis of a spectrum conjugates it, so the phase is reversed and
      // also changes sign.
      DSPL::VecUtils::Flip(l);
      DSPL::VecUtils::Flip(h);
      h *= -1.0;
    }

    if (&outGrid != &grid) outGrid = grid;
    outAmpl = l;
    outPhase = h;
    return 0;
  });
}

// A spline with a small store of earlier results, ordered from most to least recently used. A hit
// needs all three inputs to match bit for bit, so a kept result equals what was computed for them.
int ChannelCorrection::ShiftedTableSpline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                                          const DSPL::VecReal64& xi) {
  using channel_correction::SameValues;
  for (auto kept = m_keptShifts.begin(); kept != m_keptShifts.end(); ++kept) {
    if (SameValues(kept->x, x) && SameValues(kept->y, y) && SameValues(kept->xi, xi)) {
      out = kept->out;
      // Moves the hit to the front: A B C with a hit on C becomes C A B. The result is copied
      // before this, because afterwards the iterator's position holds another entry.
      std::rotate(m_keptShifts.begin(), kept, kept + 1);
      return 0;
    }
  }
  if (const int status = Spline(out, x, y, xi)) return status;
  if (m_keptShifts.size() < kKeptShifts) m_keptShifts.emplace_back();
  // Brings the last slot to the front for overwriting. That is the new empty slot while there is
  // room, and the least recently used entry once the store is full: A B C becomes D A B.
  std::rotate(m_keptShifts.begin(), m_keptShifts.end() - 1, m_keptShifts.end());
  KeptSpline& kept = m_keptShifts.front();
  kept.x = x;
  kept.y = y;
  kept.xi = xi;
  kept.out = out;
  return 0;
}

int ChannelCorrection::BuildRFResponse() {
  return BuildRFResponse(m_response.grid, m_response.ampl, m_response.phase, m_ifOffsetHz, m_grid, m_tableAmpl,
                         m_responseOffset, false);
}

// Interpolates the calibration matrix first along RF frequency, one IF offset at a time, then
// along IF offset onto m_grid. m_flatness is replaced only if every step succeeds.
int ChannelCorrection::UpdateFlatness() {
  return Guarded([&]() -> int {
    const RFResponseRecord& record = m_rfResponse[m_preampSetting == 1 ? 1 : 0];
    const int rows = record.rfFreqs.GetSize();
    const int cols = record.ifOffsets.GetSize();
    // The record comes from a calibration file: its matrix must cover both axes.
    if (rows == 0 || cols == 0 || record.ampl.GetRows() < rows || record.ampl.GetCols() < cols)
      return DSPL::DSPL_ERR_INVALID_PARAMETER;
    // Rounds down to a whole MHz, so 1234.7 MHz uses the flatness of 1234 MHz.
    const double f0 = std::floor(m_ctrFreqHz / kHzPerMHz) * kHzPerMHz;
    const int nearest = NearestIndex(record.rfFreqs, f0);
    // Up to seven rows around the nearest one are used, fewer at the table's ends: nearest = 1 of
    // 20 rows gives rows 0 to 4.
    const int first = std::max(0, nearest - 3);
    const int last = std::min(rows - 1, nearest + 3);
    const int used = last - first + 1;
    DSPL::VecReal64 rf(used), column(used), perOffset(cols);
    for (int i = 0; i < used; ++i) rf[i] = record.rfFreqs[first + i];
    for (int j = 0; j < cols; ++j) {
      for (int i = 0; i < used; ++i) column[i] = record.ampl[first + i][j];
      if (const int status = Hermite(perOffset[j], rf, column, f0)) return status;
    }
    DSPL::VecReal64 flat;
    if (const int status = Hermite(flat, record.ifOffsets, perOffset, m_grid)) return status;
    if (flat.GetSize() > 0) flat -= flat[MiddleIndex(flat.GetSize())];
    m_flatness = flat;
    return 0;
  });
}

// Splits the negated external correction into a curve that is zero at the middle of m_grid and the
// level there. Without a correction object the curve is zero and the factor is 1.
int ChannelCorrection::UpdateExternalResponse() {
  return Guarded([&]() -> int {
    const int n = m_grid.GetSize();
    DSPL::VecReal64 ext(n);
    ext.SetZero();
    if (m_externalCorrection && n > 0) {
      // The correction is asked for at absolute frequencies, whereas m_grid is relative to the
      // centre.
      if (const int status = m_externalCorrection->GetCorrection(ext, Plus(m_grid, m_ctrFreqHz))) return status;
      if (ext.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    }
    ext *= -1.0;
    const double atCF = n > 0 ? ext[MiddleIndex(n)] : 0.0;
    ext -= atCF;
    m_extResponse.onGrid = ext;
    m_extResponse.dbAtCF = atCF;
    m_extResponse.correctionFactorAtCF = CorrectionFactor(atCF);
    return 0;
  });
}

// Builds a response over negative and positive frequencies from a table that holds positive ones
// only, with a fine model between -f[2] and f[2].
int ChannelCorrection::BuildLFResponse(bool absolute, Response& out) {
  return Guarded([&]() -> int {
    const DSPL::VecReal64& f = m_tableFreqs;
    const DSPL::VecReal64& g = m_tableAmpl;
    const int n = f.GetSize();
    // The near-DC model mirrors the first three points about 0 Hz: they must
    // lie above it, and the table must ascend for the grid to ascend.
    if (n < 3 || g.GetSize() < n || !(f[0] > 0.0) || !StrictlyAscending(f)) return DSPL::DSPL_ERR_INVALID_PARAMETER;

    const double b = f[2];
    DSPL::VecReal64 d(7), e(7);
    const double dx[7] = {-f[2], -f[1], -f[0], 0.0, f[0], f[1], f[2]};
    const double ey[7] = {g[2], g[1], g[0], g[0] - 0.5, g[0], g[1], g[2]};
    d.Import(dx, 7);
    e.Import(ey, 7);
    // The floor keeps the last point at or below b, and so below f[3]. With b = 1 MHz and a step
    // of 3 kHz, say, there are 667 points and the last lies at 998 kHz.
    const int fine = static_cast<int>(std::floor(2.0 * b / kLFModelStepHz)) + 1;
    DSPL::VecReal64 h(fine);
    for (int k = 0; k < fine; ++k) h[k] = -b + k * kLFModelStepHz;
    // The shape-preserving interpolant: the model's knots lie f[0] apart
    // beside f[1] - f[0] and f[2] - f[1], often ten times more each (9 kHz,
    // 100 kHz, 1 MHz), and a natural spline through the 0.5 dB dip between
    // them swings by several dB up to f[2].  This one keeps the dip within
    // +-f[0] and the model between the table's values beyond it.
    DSPL::VecReal64 model;
    if (const int status = Hermite(model, d, e, h)) return status;

    // The first three table points are covered by the model, so n = 10 leaves 7 on each side. With
    // n = 3 the grid is the model alone.
    const int outer = n - 3;
    const int total = 2 * outer + fine;
    DSPL::VecReal64 grid(total), ampl(total);
    for (int i = 0; i < outer; ++i) {
      grid[i] = -f[n - 1 - i];
      ampl[i] = g[n - 1 - i];
      grid[outer + fine + i] = f[3 + i];
      ampl[outer + fine + i] = g[3 + i];
    }
    for (int k = 0; k < fine; ++k) {
      grid[outer + k] = h[k];
      ampl[outer + k] = model[k];
    }

    DSPL::VecReal64 phase;
    // Taken before the external correction is added, which therefore changes the amplitude but not
    // the phase.
    if (const int status = MinimumPhaseFromAmplitude(grid, ampl, phase)) return status;

    if (m_externalCorrectionEnable == 1) {
      DSPL::VecReal64 ext(total);
      ext.SetZero();
      if (m_externalCorrection) {
        if (const int status = m_externalCorrection->GetCorrection(ext, grid)) return status;
        if (ext.GetSize() != total) return DSPL::DSPL_ERR_SIZE_MISMATCH;
      }
      ext *= -1.0;
      // The distance from the nearest grid point to the centre frequency: a centre of 50 kHz with
      // the nearest point at 49 kHz gives 1000 Hz. It is set only when the external correction is
      // enabled.
      m_ifOffsetHz = m_ctrFreqHz - grid[NearestIndex(grid, m_ctrFreqHz)];
      double atCF = 0.0;
      if (const int status = Hermite(atCF, grid, ext, m_ctrFreqHz)) return status;
      if (absolute) {
        ampl += ext;
        ampl += m_lfLevelAtCF + m_extGain.gainDb;
      } else {
        m_extResponse.dbAtCF = atCF;
        ampl += ext;
        // Only the shape stays in the response; the level at the centre frequency is carried by
        // the correction factor.
        ampl -= atCF;
        m_extResponse.correctionFactorAtCF = CorrectionFactor(atCF);
      }
    }

    out.grid = grid;
    out.ampl = ampl;
    out.phase = phase;
    return 0;
  });
}

// Reads the stored equalisation at points moved by the IF offset while the grid itself stays. If a
// spline fails, that curve is used unshifted.
void ChannelCorrection::ReshiftStoredResponse() {
  const Response& stored = m_equalization;
  m_response.grid = stored.grid;
  if (m_ifOffsetHz == 0.0) {
    m_response.ampl = stored.ampl;
    m_response.phase = stored.phase;
    return;
  }
  const DSPL::VecReal64 shifted = Plus(stored.grid, m_ifOffsetHz);
  DSPL::VecReal64 ampl, phase;
  if (Spline(ampl, stored.grid, stored.ampl, shifted) != 0) ampl = stored.ampl;
  if (Spline(phase, stored.grid, stored.phase, shifted) != 0) phase = stored.phase;
  // The shift moves another value to the middle, so the amplitude is brought back to 0 dB there.
  // The branch without an offset copies the stored amplitude unchanged.
  if (ampl.GetSize() > 0) ampl -= ampl[ampl.GetSize() / 2];
  m_response.ampl = ampl;
  m_response.phase = phase;
}

}  // namespace VYXBexel_API
