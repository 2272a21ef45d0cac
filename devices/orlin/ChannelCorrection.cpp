// ChannelCorrection: construction, the loaders, the settings of the
// interface, the change tracking and the queries.  The response procedures
// lie in ChannelCorrectionResponse.cpp, the filter design and the Lumo trace
// in ChannelCorrectionDesign.cpp.
#include "devices/orlin/ChannelCorrection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "api/consumers/ExternalCorrectionBase.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "devices/orlin/ChannelCorrectionSteps.h"
#include "devices/orlin/IFNormCorrection.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using chancorr::Guarded;
using chancorr::kHzPerMHz;
using chancorr::Log;
using chancorr::SameBits;
using chancorr::SetZeros;

namespace {

// Turns a voltage factor into decibels for the log texts of GetChannel, so 0.5 shows as about
// -6.02. No level calculation goes through it.
double Db20OfFactor(double factor) { return 20.0 * std::log10(factor); }

}  // namespace

ChannelCorrection::ChannelCorrection() = default;

ChannelCorrection::~ChannelCorrection() = default;

// ---- loaders -------------------------------------------------------------------------------

int ChannelCorrection::SetChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs,
                                          const DSPL::VecReal64& magsDb, double ifCenterFreq, double freqOffset,
                                          bool calLOHighSide) {
  // The recorded table is dropped first, even when the new one is refused further down, because
  // UpdateFilter prefers a valid playback table to the calibrated one.
  m_playbackTableValid = 0;
  m_pbLevelFactor = 1.0;
  m_pathMode = mode;
  // A new table is a new response whatever the tuning: everything is rebuilt.
  m_prevCenterFreq = -1.0;
  // The flatness state is 0 or 1, so -1 matches neither and UpdateChannelResponse sees a change on
  // its next run.
  m_prevFlatnessActive = -1;
  m_filterStale = 1;
  m_traceStale = 1;
  const int n = freqs.GetSize();
  // Two cases share this clearing. An empty frequency list removes the response on purpose and
  // returns 0, whereas a level count that differs from the frequency count is an error. Either way
  // no part of the older table stays in use.
  if (n == 0 || magsDb.GetSize() != n) {
    m_calTableValid = 0;
    m_calFreqs.Resize(0);
    m_calMagsDb.Resize(0);
    m_calFreqsRel.Resize(0);
    if (n == 0) return 0;
    Log("ERROR: ChannelCorrection::SetChannelResponse: %d frequencies but %d levels, no channel response", n,
        magsDb.GetSize());
    return VYX_API::errorParameter;
  }
  m_calFreqs = freqs;
  m_calMagsDb = magsDb;
  m_calIFCenterFreq = ifCenterFreq;
  m_calFreqOffset = freqOffset;
  m_calLOHighSide = calLOHighSide ? 1 : 0;
  m_calTableValid = 1;
  // The IF path works on frequencies relative to the IF centre: with a centre of 100, points at
  // 80, 100 and 120 become -20, 0 and 20. UpdateChannelResponse adds the tuned centre frequency
  // back when it asks the external table for values.
  if (mode == kPathIF) {
    m_calFreqsRel = chancorr::Shifted(freqs, -ifCenterFreq);
    SetZeros(m_flatnessDb, n);
  }
  SetZeros(m_extResponse.onGrid, n);
  SetZeros(m_extResponse.shifted, n);
  return 0;
}

// The flatness data is judged apart from the response, so it is taken over even if the shorter
// overload refused the response and its status is returned. Empty flatness data only clears the
// valid flag. The shorter overload on its own leaves the flatness data as it was.
int ChannelCorrection::SetChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs,
                                          const DSPL::VecReal64& magsDb, double ifCenterFreq, double freqOffset,
                                          bool calLOHighSide, const DSPL::VecReal64& flatnessFreqs,
                                          const DSPL::MatReal64& flatnessTable) {
  const int status = SetChannelResponse(mode, freqs, magsDb, ifCenterFreq, freqOffset, calLOHighSide);
  m_flatnessValid = flatnessTable.GetRows() > 0 && flatnessTable.GetCols() > 0 && flatnessFreqs.GetSize() > 0;
  if (m_flatnessValid != 0) {
    m_flatnessFreqs = flatnessFreqs;
    m_flatnessTable = flatnessTable;
  }
  return status;
}

void ChannelCorrection::SetPlaybackChannelResponse(std::uint8_t mode, const DSPL::VecReal32& freqs,
                                                   const DSPL::VecReal32& mags, const DSPL::VecReal32& phasesDeg) {
  // A recording's table comes from a file: only the entries all three
  // columns hold are paired, and the frequencies must ascend for the
  // interpolations over them.
  const int n = std::min({freqs.GetSize(), mags.GetSize(), phasesDeg.GetSize()});
  // The order must be strict: a repeated frequency, a NaN or an infinity refuses the whole table,
  // and so does an empty one.
  bool ascending = n > 0;
  for (int i = 0; i < n && ascending; ++i) {
    ascending = std::isfinite(freqs[i]) && (i == 0 || freqs[i] > freqs[i - 1]);
  }
  // The mode and both stale flags are set before the table is judged, so a refused table also
  // changes the path and makes the filter and the trace be derived again.
  m_pathMode = mode;
  m_filterStale = 1;
  m_traceStale = 1;
  if (!ascending) {
    m_playbackTableValid = 0;
    m_pbLevelFactor = 1.0;
    Log("ERROR: ChannelCorrection::SetPlaybackChannelResponse: table of %d entries without ascending frequencies, "
        "no playback correction",
        n);
    return;
  }
  m_pbFreqs.Resize(n);
  m_pbMagsDb.Resize(n);
  m_pbPhase.Resize(n);
  // IF tables are kept relative to kEqualizationIFHz, the same offset GetEqualizationData adds on
  // output. The sign changes below also mirror that method: a magnitude of 2 dB at 90 degrees is
  // stored as -2 dB and -pi/2 radians.
  const double freqOffset = mode == kPathIF ? kEqualizationIFHz : 0.0;
  for (int i = 0; i < n; ++i) {
    m_pbFreqs[i] = static_cast<double>(freqs[i]) - freqOffset;
    m_pbMagsDb[i] = -static_cast<double>(mags[i]);
    m_pbPhase[i] = -static_cast<double>(phasesDeg[i]) * std::numbers::pi / 180.0;
  }
  if (mode == kPathIF) {
    // The level at the middle entry, index 2 of 5 or 1 of 4, moves out of the table into
    // m_pbLevelFactor, leaving the table at 0 dB there. A recorded 6 dB is stored as -6, so the
    // factor becomes about 2.
    const double mid = m_pbMagsDb[(n - 1) / 2];
    m_pbMagsDb -= mid;
    Log("CC PB IF: MagAtMidPoint = %1.2f dB", mid);
    m_pbLevelFactor = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(mid);
  } else {
    m_pbLevelFactor = 1.0;
  }
  m_playbackTableValid = 1;
  SetZeros(m_extResponse.onGrid, n);
  SetZeros(m_extResponse.shifted, n);
  // Level and gain factors set before the recording was loaded must not scale it, so both return
  // to 1. A later SetExternalGainDb puts a gain factor back in.
  m_extResponse.correctionFactorAtCF = 1.0;
  m_extGain.correctionFactor = 1.0;
}

// Nothing is rebuilt here. UpdateChannelResponse compares the columns with those of its last
// flatness build and recomputes while flatness is active.
void ChannelCorrection::SetFlatnessColumns(int first, int last) {
  m_flatnessFirstColumn = first;
  m_flatnessLastColumn = last;
}

// ---- settings -------------------------------------------------------------------------------

void ChannelCorrection::SetSampleRateAndBandwidth(double sampleRate, double bandwidth) {
  // Neither value marks anything stale. UpdateFilter compares both with those of the last design,
  // so a change here redesigns the taps without rebuilding the response.
  m_msmtParams.sampleRate = sampleRate;
  m_msmtParams.bandwidth = bandwidth;
}

void ChannelCorrection::SetIFOffsetFreq(double hz) { m_msmtParams.ifOffsetFreq = hz; }

// Despite its name this call has an effect: it stores the LO side, reduced to 0 or 1 so that the
// comparison with m_prevLOHighSide is exact. A change rebuilds the IF response.
void ChannelCorrection::ReservedNoOp(int loHighSide) { m_msmtParams.loHighSide = loHighSide != 0 ? 1 : 0; }

void ChannelCorrection::SetCenterFreq(double hz) { m_msmtParams.crCtrFreqHz = hz; }

void ChannelCorrection::SetPreampSetting(int row) { m_settingIndex = row; }

void ChannelCorrection::SetIFNormCorrection(VYX_API::IFNormCorrectionBase* correction) {
  // Null or a correction of another class yields null here, which detaches the present one. Only
  // the pointer is kept, so the caller's object must outlive its use. New contents behind the same
  // pointer go unnoticed until InvalidateExternal is called.
  IFNormCorrection* const attached = dynamic_cast<IFNormCorrection*>(correction);
  if (attached != m_ifNorm) m_ifNormChanged = 1;
  m_ifNorm = attached;
}

void ChannelCorrection::SetPhaseCorrectionEnable(bool on) { m_ifNormEnable = on ? 1 : 0; }

void ChannelCorrection::SetMeasurementParams(double start, double step, int count, std::uint8_t /*flag*/,
                                             int /*preampSetting*/) {
  // The grid of the preceding call becomes the previous grid, whether or not a trace was built for
  // it. GetLumoTraceCorrection therefore also checks the length of the built trace.
  m_prevTraceStart = m_traceStart;
  m_prevTraceStep = m_traceStep;
  m_prevTraceCount = m_traceCount;
  m_traceStart = start;
  m_traceStep = step;
  m_traceCount = count;
  // The integer division picks the lower of two middle bins: start 100, step 10 and count 4 give
  // 110, count 5 gives 120. A count of 0 gives the start itself.
  m_traceCenterBinFreq = start + static_cast<double>((count - 1) / 2) * step;
}

// A null table is allowed and removes the external response; the IF path then uses zeros in its
// place.
void ChannelCorrection::SetCorrectionTable(std::shared_ptr<VYX_API::ExternalCorrectionBase> table) {
  m_extResponse.table = std::move(table);
  m_extResponseChanged = 1;
}

// Needed when the contents of the attached external table changed in place, since only this flag,
// not the pointer, is looked at. It takes effect at the next UpdateChannelResponse.
void ChannelCorrection::Invalidate() { m_extResponseChanged = 1; }

void ChannelCorrection::SetExternalGainDb(double gainDb) {
  // The trace holds the factor; GetChannel and ApplyToIQ read it per call.
  if (!SameBits(gainDb, m_extGain.gainDb)) m_traceStale = 1;
  m_extGain.gainDb = gainDb;
  // The factor undoes the gain: 20 dB of external gain gives 0.1.
  m_extGain.correctionFactor = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(gainDb);
}

// Marks the IF normalisation data as changed, not the external table, which Invalidate covers. The
// mark stays set until the next IF build and counts only while the drift is applied.
void ChannelCorrection::InvalidateExternal() { m_ifNormChanged = 1; }

// The delay follows the path and the bandwidth alone and ignores m_correctionEnable. Switching the
// correction off thus leaves the reported delay unchanged, and the unfiltered branches of
// GetChannel and ApplyToIQ use this same value. A bandwidth exactly at the threshold counts as
// narrow and gives 0.
int ChannelCorrection::GetFilterDelay() {
  if (m_pathMode == kPathLF) return m_msmtParams.bandwidth > kMinBandwidthLF ? kMaxTapsLF : 0;
  return m_msmtParams.bandwidth > kMinBandwidthIF ? kMaxTapsIF : 0;
}

// This is the number of samples a filtered block loses in ApplyToIQ.
int ChannelCorrection::GetFilterLength() { return 2 * GetFilterDelay(); }

// ---- change tracking ------------------------------------------------------------------------

bool ChannelCorrection::FilterUsed() const {
  const double threshold = m_pathMode == kPathLF ? kMinBandwidthLF : kMinBandwidthIF;
  return m_correctionEnable != 0 && m_msmtParams.bandwidth > threshold;
}

double ChannelCorrection::LevelFactor(bool filterUsed) const {
  // The IF level goes in once: through the taps when the filter is used,
  // through the factor otherwise.  The playback level belongs to every path.
  const double ifLevel = m_pathMode == kPathIF && !filterUsed ? m_ifLevelCorrectionAtOffsetFreq : 1.0;
  // With the correction off, the external gain and external level drop out, but the IF level and
  // the playback level still apply.
  if (m_correctionEnable == 0) return ifLevel * m_pbLevelFactor;
  return m_extGain.correctionFactor * m_extResponse.correctionFactorAtCF * ifLevel * m_pbLevelFactor;
}

// Brings the response up to date with the settings and reports through changed whether it was
// rebuilt. The setters mostly just store values; the comparison with the m_prev members happens
// here. Those members are updated only after a successful build, so a failed one is tried again on
// the next call. The value of changed means nothing when the status is not 0.
int ChannelCorrection::UpdateChannelResponse(bool& changed) {
  changed = false;
  const double cf = m_msmtParams.crCtrFreqHz;
  const double previousCf = m_prevCenterFreq;
  if (m_pathMode == kPathLF) {
    // The LF response is rebuilt only for a new centre frequency or a changed external table. The
    // comparison is exact, and the -1 left by SetChannelResponse forces the first build.
    if (SameBits(cf, m_prevCenterFreq) && m_extResponseChanged == 0) return 0;
    if (const int status = BuildLFChannelResponse(false, m_respFreqs, m_respMagsDb, m_respPhase)) return status;
    ++m_workCounts.responseBuilds;
    Log("CC: m_msmtParams.crCtrFreqHz()  prev: %1.2f MHz, new: %1.2f MHz  ", previousCf / kHzPerMHz, cf / kHzPerMHz);
    m_prevCenterFreq = cf;
    m_extResponseChanged = 0;
  } else {
    const bool first = m_prevCenterFreq < 0.0;
    const bool cfChanged = !SameBits(cf, m_prevCenterFreq);
    const bool low = kLowFreqLimitHz > cf;
    // Below kLowFreqLimitHz flatness is active even when it is switched off; exactly at the limit
    // the switch decides again.
    const int active = m_flatnessEnable != 0 || low ? 1 : 0;
    const bool activeChanged = active != m_prevFlatnessActive;

    // Flatness: recomputed when its inputs changed while a rule applies;
    // zeros otherwise (a change only when a rule applied at the last build).
    bool flatnessChanged = false;
    if (active != 0) {
      const bool inputsChanged = cfChanged || activeChanged || m_settingIndex != m_prevSettingIndex ||
                                 m_flatnessFirstColumn != m_prevFlatnessFirstColumn ||
                                 m_flatnessLastColumn != m_prevFlatnessLastColumn;
      if (inputsChanged) {
        DSPL::VecReal64 flatness;
        bool applies = false;
        if (const int status = FlatnessForCenter(cf, flatness, applies)) return status;
        m_flatnessDb = flatness;
        ++m_workCounts.flatnessBuilds;
        flatnessChanged = true;
      }
    } else {
      SetZeros(m_flatnessDb, m_calFreqsRel.GetSize());
      flatnessChanged = activeChanged;
    }

    // External response on the grid at the centre frequency.
    bool externalChanged = false;
    if (cfChanged || m_extResponseChanged != 0) {
      const int status = Guarded([&]() -> int {
        const int n = m_calFreqsRel.GetSize();
        DSPL::VecReal64 ext;
        SetZeros(ext, n);
        if (m_extResponse.table && n > 0) {
          if (const int s = m_extResponse.table->GetCorrection(ext, chancorr::Shifted(m_calFreqsRel, cf))) return s;
          if (ext.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
        }
        // The correction is the negated response, with its value at the middle point split off as
        // a level. Table values of 1, 2 and 3 dB become -1, -2, -3; the middle -2 is taken out,
        // leaving 1, 0, -1 and a factor of about 1.26. An empty grid gives a level of 0 and a
        // factor of 1.
        ext *= -1.0;
        const double atCF = n > 0 ? ext[n / 2] : 0.0;
        ext -= atCF;
        // The members are written only after the table has delivered a full set of values, so a
        // failure above leaves the earlier external response whole.
        m_extResponse.onGrid = ext;
        m_extResponse.levelAtCF = atCF;
        m_extResponse.correctionFactorAtCF = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(atCF);
        return 0;
      });
      if (status != 0) return status;
      ++m_workCounts.externalBuilds;
      externalChanged = true;
    }

    // The drift counts when it is added: a new one, or one switched on or off.
    const int driftApplied = m_ifNorm != nullptr && m_ifNorm->HasDelta() && m_ifNormEnable != 0 ? 1 : 0;
    // Switching the drift off counts as a change too, because the last response still contains it.
    // New drift data is ignored while the drift is not applied.
    const bool driftChanged = driftApplied != m_prevIFNormApplied || (driftApplied != 0 && m_ifNormChanged != 0);
    changed = first || flatnessChanged || externalChanged || m_msmtParams.loHighSide != m_prevLOHighSide ||
              !SameBits(m_msmtParams.ifOffsetFreq, m_prevIFOffsetFreq) || driftChanged;
    // Leaving here cannot lose a new centre frequency: it sets externalChanged above and so
    // reaches the build.
    if (!changed) return 0;

    const DSPL::VecReal64 flatness(m_flatnessDb);
    if (const int status = BuildIFChannelResponse(flatness)) return status;
    ++m_workCounts.responseBuilds;
    m_prevLOHighSide = m_msmtParams.loHighSide;
    m_prevIFOffsetFreq = m_msmtParams.ifOffsetFreq;
    Log("CC: m_msmtParams.crCtrFreqHz()  prev: %1.2f MHz, new: %1.2f MHz  ", previousCf / kHzPerMHz, cf / kHzPerMHz);
    m_prevCenterFreq = cf;
    m_prevFlatnessActive = active;
    // These three describe the last flatness that was really computed, so they stay as they are
    // while flatness is inactive. When it becomes active again, activeChanged forces the
    // computation whatever they hold.
    if (active != 0) {
      m_prevSettingIndex = m_settingIndex;
      m_prevFlatnessFirstColumn = m_flatnessFirstColumn;
      m_prevFlatnessLastColumn = m_flatnessLastColumn;
    }
    m_prevIFNormApplied = driftApplied;
    m_ifNormChanged = 0;
    m_extResponseChanged = 0;
  }
  changed = true;
  // The filter and the trace are refreshed by different methods, and whichever runs first uses up
  // the change. Separate flags let the other one still learn of it.
  m_filterStale = 1;
  m_traceStale = 1;
  Log("CC: Channel response was updated");
  return 0;
}

// Makes the taps match the current response, sample rate and bandwidth. A playback table bypasses
// UpdateChannelResponse and is adjusted only when stale. The complex response must be prepared
// before the design that follows it.
int ChannelCorrection::UpdateFilter() {
  bool changed = false;
  if (m_playbackTableValid == 0) {
    if (const int status = UpdateChannelResponse(changed)) return status;
  } else if (m_filterStale != 0) {
    Log("PB CC: Going to AdjustChannelResponse()");
    AdjustChannelResponse();
  }
  if (!changed && m_filterStale == 0 && SameBits(m_msmtParams.sampleRate, m_prevSampleRate) &&
      SameBits(m_msmtParams.bandwidth, m_prevBandwidth)) {
    return 0;
  }
  if (m_pathMode == kPathLF) {
    if (const int status = PrepareComplexResponseLF()) return status;
    if (const int status = DesignFilterLF()) return status;
  } else {
    if (const int status = PrepareComplexResponseIF()) return status;
    if (const int status = DesignFilterIF()) return status;
  }
  // GetChannel and ApplyToIQ work with this single-precision copy, so it has to follow each new
  // design.
  m_taps32.Import(m_taps);
  ++m_workCounts.filterDesigns;
  m_prevSampleRate = m_msmtParams.sampleRate;
  m_prevBandwidth = m_msmtParams.bandwidth;
  // Cleared last: if preparation or design fails after a response rebuild, the flag is still set
  // and the next call designs again, although changed is then false.
  m_filterStale = 0;
  return 0;
}

// ---- queries ----------------------------------------------------------------------------------

VYX_API::ReturnStatus ChannelCorrection::GetChannel(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>& out) {
  // Without a table the caller gets a unit filter: no delay and a gain of exactly 1, whatever
  // external gain is set.
  if (!HasTable()) {
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(false, 0, 1.0f);
    return 0;
  }
  // Every internal status becomes the one code kRebuildFailed, and out keeps what it held.
  if (UpdateFilter() != 0) return kRebuildFailed;
  const bool used = FilterUsed();
  const float gain = static_cast<float>(LevelFactor(used));
  Log("GetChannel(): Level Correction: m_extGain.correctionFactor %1.2f  m_extResponse.correctionFactorAtCF %1.2f  "
      "cf: %1.2f MHz  ",
      Db20OfFactor(m_extGain.correctionFactor), Db20OfFactor(m_extResponse.correctionFactorAtCF),
      m_msmtParams.crCtrFreqHz / kHzPerMHz);
  if (m_pathMode == kPathIF) {
    Log("GetChannel(): Level Correction: add m_ifLevelCorrectionAtOffsetFreq %1.2f  cf: %1.2f MHz  ",
        Db20OfFactor(m_ifLevelCorrectionAtOffsetFreq), m_msmtParams.crCtrFreqHz / kHzPerMHz);
  }
  if (used) {
    // The delay handed over is the group delay of the taps, for example 50 for 101 of them.
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(true, (m_taps32.GetSize() - 1) / 2, gain, m_taps32);
  } else {
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(false, GetFilterDelay(), gain);
  }
  return 0;
}

VYX_API::ReturnStatus ChannelCorrection::ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) {
  if (!HasTable()) {
    // Assigning is skipped when both names refer to one vector, which already holds the result.
    if (&out != &in) out = in;
    return 0;
  }
  if (UpdateFilter() != 0) return kRebuildFailed;
  const bool used = FilterUsed();
  const float factor = static_cast<float>(LevelFactor(used));
  const int delay = GetFilterDelay();
  if (!used) {
    // In-place calls are allowed, so the input is copied first; otherwise the output would be
    // written over samples still to be read.
    if (&out == &in) {
      const DSPL::VecCplx32 block(in);
      DSPL::MathUtils::Copy(out, block, delay);
    } else {
      DSPL::MathUtils::Copy(out, in, delay);
    }
  } else {
    // The size is taken before the filter runs, because out may be the same vector as in and
    // changes with the result.
    const int inSize = in.GetSize();
    const int status = Guarded([&] {
      m_fir.Apply(out, m_taps32, in, false);
      return 0;
    });
    if (status != 0) return kRebuildFailed;
    // The FIR group delay and the filter delay are dropped at the start,
    // the filter length in all; a block shorter than that keeps nothing.
    const int n = out.GetSize();
    const int start = std::min(delay + (m_taps32.GetSize() - 1) / 2, n);
    // With a delay of 50, 101 taps and 1000 input samples, start is 100 and up to 900 samples
    // remain. An input of 80 samples gives a negative difference, which is raised to 0.
    const int count = std::max(0, std::min(inSize - GetFilterLength(), n - start));
    if (count == 0) {
      out.Resize(0);
    } else {
      out.Truncate(start, count);
    }
  }
  if (factor != 1.0f) out.Mul(factor);
  return 0;
}

// Returns one factor per trace point. The trace is rebuilt only when the response, the grid or the
// flatness row behind it changed, and it is kept current even while the correction is off.
VYX_API::ReturnStatus ChannelCorrection::GetLumoTraceCorrection(DSPL::VecReal64& out) {
  if (HasTable()) {
    bool changed = false;
    if (m_playbackTableValid != 0) {
      if (m_traceStale != 0) {
        Log("PB CC: GetTraceCorrection: Going to AdjustChannelResponse()");
        AdjustChannelResponse();
      }
    } else if (UpdateChannelResponse(changed) != 0) {
      return kRebuildFailed;
    }
    // The built trace's length follows the grid even where the remembered
    // grid says nothing changed (two grid settings without a trace between).
    const bool gridChanged = !SameBits(m_traceStart, m_prevTraceStart) || !SameBits(m_traceStep, m_prevTraceStep) ||
                             m_traceCount != m_prevTraceCount ||
                             m_traceCorrection.GetSize() != std::max(m_traceCount, 0);
    if (changed || m_traceStale != 0 || gridChanged || !SameBits(m_prevCenterFreq, m_traceCenterFreq) ||
        m_prevSettingIndex != m_traceSettingIndex) {
      if (ComputeTraceCorrection() != 0) return kRebuildFailed;
      ++m_workCounts.traceBuilds;
      Log("CC: Lumo Trace correction updated");
      m_prevTraceStart = m_traceStart;
      m_prevTraceStep = m_traceStep;
      m_prevTraceCount = m_traceCount;
      // The trace records the centre frequency and row the response was built with, not the latest
      // settings, since those are what its values derive from.
      m_traceCenterFreq = m_prevCenterFreq;
      m_traceSettingIndex = m_prevSettingIndex;
      m_traceStale = 0;
    }
    if (m_correctionEnable != 0) {
      out = m_traceCorrection;
      return 0;
    }
  }
  // Reached without a table or with the correction off: each point gets the neutral factor 1. A
  // negative count is treated as 0 and gives an empty vector.
  const int count = std::max(m_traceCount, 0);
  out.Resize(count);
  if (count > 0) out.Set(1.0, count);
  return 0;
}

VYX_API::ReturnStatus ChannelCorrection::GetEqualizationData(DSPL::VecReal32& freqs, DSPL::VecReal32& mags,
                                                             DSPL::VecReal32& phasesDeg) {
  // Built beside the object's response, which stays the one the filter and
  // the trace were derived from.
  DSPL::VecReal64 grid, levels, phase;
  // A failure here does not reach the caller: the method returns 0 in every case and delivers a
  // flat response, zeros on the best grid at hand.
  int status = 0;
  double freqOffset = 0.0;
  if (m_pathMode == kPathLF) {
    status = m_calTableValid != 0 ? BuildLFChannelResponse(true, grid, levels, phase) : DSPL::DSPL_ERR_INVALID_PARAMETER;
    if (status != 0) grid = m_respFreqs;
  } else {
    freqOffset = kEqualizationIFHz;
    DSPL::VecReal64 flatness;
    bool applies = false;
    // A failed flatness lookup is handled like a frequency without a rule: the flatness becomes
    // zeros and the estimate goes on.
    if (FlatnessForCenter(m_msmtParams.crCtrFreqHz, flatness, applies) != 0 || !applies) {
      SetZeros(flatness, m_calFreqsRel.GetSize());
    }
    status = m_calTableValid != 0 ? IF_EstimateChRespNoLoOffsetCorrection(flatness, grid, levels, phase)
                                  : DSPL::DSPL_ERR_INVALID_PARAMETER;
    if (status != 0) grid = m_calFreqsRel;
  }
  const int n = grid.GetSize();
  // Columns of the wrong length are replaced as well, since the loop below reads all three by the
  // same index.
  if (status != 0 || levels.GetSize() != n || phase.GetSize() != n) {
    SetZeros(levels, n);
    SetZeros(phase, n);
  }
  freqs.Resize(n);
  mags.Resize(n);
  phasesDeg.Resize(n);
  for (int i = 0; i < n; ++i) {
    // The stored correction is turned back into a response: a level of -1.5 dB is reported as 1.5,
    // and a phase of -pi/2 as 90 degrees. IF frequencies get their offset back, so
    // SetPlaybackChannelResponse can take the columns as they are.
    freqs[i] = static_cast<float>(grid[i] + freqOffset);
    mags[i] = static_cast<float>(-levels[i]);
    phasesDeg[i] = static_cast<float>(-phase[i] * 180.0 / std::numbers::pi);
  }
  return 0;
}

// ---- interpolation with status ---------------------------------------------------------------

namespace {

// The interpolator's status; a table without points, or whose ordinates
// differ in number from its abscissae, is refused before it is read.
template <class Out, class Query>
int StatusOfInterpolation(DSPL::Interpolation& interpolator, Out& out, const DSPL::VecReal64& x,
                          const DSPL::VecReal64& y, const Query& xi) {
  if (x.GetSize() == 0 || y.GetSize() != x.GetSize()) return DSPL::DSPL_ERR_INVALID_PARAMETER;
  return Guarded([&] { return interpolator.Interpolate(out, x, y, xi); });
}

}  // namespace

// An empty or uneven table comes back as an error status instead of reaching the interpolator, so
// callers must check the result before using out. The overload below does the same for a single
// point.
int ChannelCorrection::Spline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                              const DSPL::VecReal64& xi) {
  return StatusOfInterpolation(m_spline, out, x, y, xi);
}

int ChannelCorrection::Spline(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi) {
  return StatusOfInterpolation(m_spline, out, x, y, xi);
}

// Follows the same rules as Spline and differs only in the interpolator used.
int ChannelCorrection::Hermite(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                               const DSPL::VecReal64& xi) {
  return StatusOfInterpolation(m_hermite, out, x, y, xi);
}

int ChannelCorrection::Hermite(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi) {
  return StatusOfInterpolation(m_hermite, out, x, y, xi);
}

}  // namespace VYXOrlin_API
