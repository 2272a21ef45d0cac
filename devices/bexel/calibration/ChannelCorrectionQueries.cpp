// ChannelCorrection: the change tracking (what a query must recompute) and
// the queries of the interface: the filter object, corrected IQ samples,
// the Lumo power-correction trace and the equalisation table.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/ChannelCorrectionSteps.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/math/MathUtils.h"

namespace VYXBexel_API {

using channel_correction::Guarded;
using channel_correction::kHzPerMHz;
using channel_correction::SameBits;
using VYX_API::GLOGGER;

namespace {

// "Error occurred in DSPL": the answer of a query whose computation failed.
constexpr VYX_API::ReturnStatus kComputationFailed = 3008;

bool ChanCorrLogOn() { return GLOGGER().isSetCurrentLogMask(VYX_API::LOG_CHAN_CORR); }

// Decibels of an amplitude factor, used for the log texts: 10 gives 20 dB, 0.5 about -6 dB. A zero
// factor gives minus infinity.
double Db20(double factor) { return 20.0 * std::log10(factor); }

// v scaled by a single-precision factor; exactly 1 leaves it as it is.
void Scale(DSPL::VecCplx32& v, double factor) {
  // The comparison follows the narrowing, so a double that rounds to 1 in single precision also
  // skips the multiplication.
  const float f = static_cast<float>(factor);
  if (f != 1.0f) v.Mul(f);
}

}  // namespace

// ---- notices and sizes ------------------------------------------------------------------------

void ChannelCorrection::Invalidate() { m_invalidated = true; }

// Sets a flag and computes nothing. UpdateResponse heeds it just outside HDR mode with IF norm
// data present, and clears it after the next successful RF assembly.
void ChannelCorrection::InvalidateExternal() { m_ifNormChanged = true; }

void ChannelCorrection::hdrNormChanged() { m_hdrNormChanged = true; }

double ChannelCorrection::BandwidthThreshold() const {
  return m_mode == kModeLF ? kLFBandwidthThresholdHz : kRFBandwidthThresholdHz;
}

// Zero up to and including the threshold. Above it the delay is the fixed kMaxTaps, not the length
// of the designed taps, so it stays the same when sample rate or table spacing changes the tap
// count.
int ChannelCorrection::GetFilterDelay() { return m_bandwidth > BandwidthThreshold() ? kMaxTaps : 0; }

int ChannelCorrection::GetFilterLength() { return 2 * GetFilterDelay(); }

bool ChannelCorrection::BypassOptionSet() const {
  return GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_BYPASS_CHANNEL_CORR);
}

// Falls back to a flat response, 0 dB and zero phase on m_grid, when there is no HDR norm object
// or it reports no data. Callers thus get three vectors of equal size in the fallback.
void ChannelCorrection::HDRResponse(Response& out) const {
  if (m_hdrNorm != nullptr && m_hdrNorm->GetHdrNormData(out.grid, out.ampl, out.phase)) return;
  out.grid = m_grid;
  out.ampl.Resize(m_grid.GetSize());
  out.ampl.SetZero();
  out.phase.Resize(m_grid.GetSize());
  out.phase.SetZero();
}

// ---- change tracking ------------------------------------------------------------------------

int ChannelCorrection::UpdateResponse(bool& changed) {
  changed = false;
  // Kept for the log line below, because both branches overwrite m_lastCtrFreqHz before it is
  // written.
  const double previousCtrFreqHz = m_lastCtrFreqHz;
  if (m_mode == kModeLF) {
    changed = !SameBits(m_ctrFreqHz, m_lastCtrFreqHz) || m_invalidated;
    if (!changed) return 0;
    ++m_workCounts.responseAssemblies;
    // A failure returns before the key and the flag are updated, so the next query tries the
    // assembly again.
    if (const int status = BuildLFResponse(false)) return status;
    m_lastCtrFreqHz = m_ctrFreqHz;
    m_invalidated = false;
  } else {
    // A negative stored frequency means that no response has been assembled yet.
    const bool neverAssembled = m_lastCtrFreqHz < 0.0;
    const bool cfChanged = !SameBits(m_ctrFreqHz, m_lastCtrFreqHz);
    // A new centre frequency counts as a preamp change too, because the flatness is recomputed for
    // either.
    const bool preampChanged = cfChanged || m_preampSetting != m_lastPreampSetting;
    if (preampChanged) {
      if (m_flatnessCorrectionEnable == 1) {
        ++m_workCounts.flatnessUpdates;
        if (const int status = UpdateFlatness()) return status;
      } else {
        m_flatness.SetZero();
      }
    }
    const bool extChanged = cfChanged || m_invalidated;
    if (extChanged) {
      ++m_workCounts.externalResponseUpdates;
      if (const int status = UpdateExternalResponse()) return status;
    }
    // A new IF offset alone needs a new assembly but neither a flatness nor an external update,
    // which is why it is tested after those two steps.
    changed = neverAssembled || preampChanged || extChanged || !SameBits(m_ifOffsetHz, m_lastIFOffsetHz);
    if (m_hdrMode == 0 && m_ifNorm != nullptr && m_ifNorm->HasNormData()) changed = changed || m_ifNormChanged;
    if (m_hdrMode == 1 && m_hdrNorm != nullptr && m_hdrNorm->IsValid()) changed = changed || m_hdrNormChanged;
    changed = changed || m_orientation != m_lastOrientation;
    // The HDR mode chooses the response itself (and the filter's window).
    changed = changed || m_hdrMode != m_lastHdrMode;
    // A norm flag that did not count above stays set here. One raised while its norm had no data
    // takes effect once the data is there, unless another assembly clears it first.
    if (!changed) return 0;

    ++m_workCounts.responseAssemblies;
    if (m_hdrMode == 1) {
      HDRResponse(m_response);
    } else if (const int status = BuildRFResponse()) {
      return status;
    }
    // The keys are stored together and only after the assembly succeeded. After a failure they
    // still hold the old state, so the next call finds the same change and repeats the flatness
    // and external updates it needs.
    m_lastIFOffsetHz = m_ifOffsetHz;
    m_lastPreampSetting = m_preampSetting;
    m_lastOrientation = m_orientation;
    m_lastHdrMode = m_hdrMode;
    m_lastCtrFreqHz = m_ctrFreqHz;
    m_ifNormChanged = false;
    m_hdrNormChanged = false;
    m_invalidated = false;
  }
  if (ChanCorrLogOn()) {
    GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR, "CC: m_msmtParams.crCtrFreqHz()  prev: %1.2f MHz, new: %1.2f MHz  ",
                         previousCtrFreqHz / kHzPerMHz, m_ctrFreqHz / kHzPerMHz);
    GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR, "CC: Channel response was updated");
  }
  // The changed result reaches just the query that ran this update. The two flags carry it to the
  // other one: when the Lumo query consumes a frequency change, a later RefreshFilter sees changed
  // as false but still redesigns.
  m_filterNeedsDesign = true;
  m_lumoTraceNeedsUpdate = true;
  return 0;
}

// Brings m_taps and m_taps32 up to date in a fixed order: response, prepared window, design,
// single-precision copy. The design steps read m_prepared, so preparation has to come first. With
// equalisation data in use, the response is not assembled from the tables; the stored one is
// reshifted when a design is pending.
int ChannelCorrection::RefreshFilter() {
  bool changed = false;
  if (!m_useEqualizationData) {
    if (const int status = UpdateResponse(changed)) return status;
  } else if (m_filterNeedsDesign) {
    ReshiftStoredResponse();
  }
  changed = changed || m_filterNeedsDesign || !SameBits(m_sampleRate, m_lastFilterSampleRate) ||
            !SameBits(m_bandwidth, m_lastFilterBandwidth);
  if (!changed) return 0;

  ++m_workCounts.filterDesigns;
  if (m_mode == kModeLF) {
    if (const int status = PrepareLFResponse()) return status;
    if (const int status = DesignLFFilter()) return status;
  } else if (TakeKeptRFDesign()) {
    // The kept design has restored the prepared response, the taps and the IF level together, so
    // neither the prepare nor the design step runs.
    ++m_workCounts.designsReused;
  } else {
    if (const int status = PrepareRFResponse()) return status;
    if (const int status = DesignRFFilter()) return status;
    // Reached only when both steps succeeded, so a failed design never enters the kept list.
    KeepRFDesign();
  }
  m_taps32.Import(m_taps);
  // Makes the next filtering ApplyToIQ load the new taps instead of just flushing the block
  // filter.
  m_blockFilterHasTaps = false;
  m_lastFilterSampleRate = m_sampleRate;
  m_lastFilterBandwidth = m_bandwidth;
  m_filterNeedsDesign = false;
  return 0;
}

// ---- queries ------------------------------------------------------------------------------------

VYX_API::ReturnStatus ChannelCorrection::GetChannel(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>& out) {
  // In HDR mode the enable setting decides, otherwise whether a response is present. If neither
  // applies and no equalisation data is in use, the caller gets a disabled filter with zero delay
  // and unit gain.
  const bool active = m_hdrMode != 0 ? m_hdrEnable != 0 : m_hasResponse;
  if (!active && !m_useEqualizationData) {
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(false, 0, 1.0f);
    return 0;
  }
  if (RefreshFilter() != 0) return kComputationFailed;

  const double levelFactor = m_extGain.correctionFactor * m_extResponse.correctionFactorAtCF;
  float gain = static_cast<float>(levelFactor);
  const int delay = GetFilterDelay();
  const bool logOn = ChanCorrLogOn();
  if (logOn) {
    GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR,
                         "GetChannel(): Level Correction: m_extGain.correctionFactor %1.2f  "
                         "m_extResponse.correctionFactorAtCF %1.2f  cf: %1.2f MHz  ",
                         Db20(m_extGain.correctionFactor), Db20(m_extResponse.correctionFactorAtCF),
                         m_ctrFreqHz / kHzPerMHz);
  }
  const bool uncorrected = m_correctionEnable == 0 || BypassOptionSet();
  const bool filtering = m_bandwidth > BandwidthThreshold() && !uncorrected;
  if (m_mode == kModeLF) {
    // An uncorrected LF channel gets unit gain, while an uncorrected RF channel below still keeps
    // its IF level correction.
    if (uncorrected) gain = 1.0f;
  } else {
    if (logOn) {
      GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR,
                           "GetChannel(): Level Correction: add m_ifLevelCorrectionAtOffsetFreq %1.2f  cf: %1.2f MHz  ",
                           Db20(m_ifLevelCorrectionAtOffsetFreq), m_ctrFreqHz / kHzPerMHz);
    }
    // An enabled filter's taps carry the IF level; a disabled one applies it
    // through its gain.
    if (!filtering) {
      // With a level factor of 2 and an IF level of 0.5, the gain is 1.0 when corrected and 0.5
      // when uncorrected. Multiplying while filtering as well would apply the IF level twice,
      // since DesignRFFilter scales the taps' sum to it.
      gain = static_cast<float>(uncorrected ? m_ifLevelCorrectionAtOffsetFreq
                                            : static_cast<double>(gain) * m_ifLevelCorrectionAtOffsetFreq);
    }
  }
  if (filtering) {
    // The tap count is odd, so the group delay is a whole number of samples: 101 taps give 50.
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(true, (m_taps32.GetSize() - 1) / 2, gain, m_taps32);
  } else {
    // The delay is not zero when a wide channel is merely uncorrected, so switching the correction
    // off does not change the delay reported by GetFilterDelay.
    out = std::make_unique<VYX_API::ChannelCorrectionFilter>(false, delay, gain);
  }
  return 0;
}

VYX_API::ReturnStatus ChannelCorrection::ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) {
  if (!m_hasResponse && !m_useEqualizationData) {
    if (&out != &in) out = in;
    return 0;
  }
  if (RefreshFilter() != 0) return kComputationFailed;

  const int delay = GetFilterDelay();
  const bool uncorrected = m_correctionEnable == 0 || BypassOptionSet();
  const double levelFactor = m_extGain.correctionFactor * m_extResponse.correctionFactorAtCF;
  // The path without FIR filtering: the samples are copied with the delay and scaled by one
  // factor. In RF mode that factor includes the IF level, because no taps are applied that could
  // carry it.
  if (!(m_bandwidth > BandwidthThreshold()) || uncorrected) {
    double factor = uncorrected ? 1.0 : levelFactor;
    if (m_mode == kModeRF) factor *= m_ifLevelCorrectionAtOffsetFreq;
    if (&out == &in) {
      // In-place use needs a separate source, since the copy would otherwise read from the vector
      // it is writing.
      const DSPL::VecCplx32 block(in);
      DSPL::MathUtils::Copy(out, block, delay);
    } else {
      DSPL::MathUtils::Copy(out, in, delay);
    }
    Scale(out, factor);
    return 0;
  }

  const int status = Guarded([&] {
    if (!m_blockFilterHasTaps) {
      m_blockFilter->SetTaps(m_taps32);
      m_blockFilterHasTaps = true;
    } else {
      // The taps are still the current ones, so flushing replaces reloading them between blocks.
      m_blockFilter->Flush();
    }
    if (&out == &in) {
      m_blockFilter->Apply(out, false);
    } else {
      m_blockFilter->Apply(out, in, false);
    }
    return 0;
  });
  if (status != 0) return kComputationFailed;
  // The FIR group delay and the filter delay are dropped at the start and
  // the filter length in all.  A block shorter than the filter length has
  // no corrected samples.
  const int n = out.GetSize();
  // For illustration, let the delay be 1001, with 101 taps and 10000 samples both in and out. Then
  // start is 50 + 1001 = 1051 and count is min(10000 - 2002, 10000 - 1051) = 7998. Clamping start
  // to n keeps n - start from going negative on short blocks.
  const int start = std::min((m_taps32.GetSize() - 1) / 2 + delay, n);
  const int count = std::max(0, std::min(in.GetSize() - GetFilterLength(), n - start));
  if (count == 0) {
    out.Resize(0);
  } else {
    out.Truncate(start, count);
  }
  // Just the external level is applied here; in RF mode the taps already contain the IF level.
  Scale(out, levelFactor);
  return 0;
}

VYX_API::ReturnStatus ChannelCorrection::GetLumoTraceCorrection(DSPL::VecReal64& out) {
  if (m_hasResponse || m_useEqualizationData) {
    bool changed = false;
    if (m_useEqualizationData) {
      // The stored response is reshifted only while a trace update is pending; UpdateResponse is
      // not called in this case.
      if (m_lumoTraceNeedsUpdate) ReshiftStoredResponse();
    } else if (UpdateResponse(changed) != 0) {
      return kComputationFailed;
    }
    MeasurementParams& p = m_msmtParams;
    // Besides the response, the trace depends on the measurement's start, spacing and count. The
    // pending flag also covers a response change that a filter query has already consumed.
    changed = changed || m_lumoTraceNeedsUpdate || !SameBits(p.start, p.prevStart) ||
              !SameBits(p.spacing, p.prevSpacing) || p.count != p.prevCount ||
              !SameBits(m_lastCtrFreqHz, m_lumoKeyCtrFreqHz) || m_lastPreampSetting != m_lumoKeyPreampSetting;
    if (changed) {
      ++m_workCounts.lumoTraceBuilds;
      if (BuildLumoTraceCorrection() != 0) return kComputationFailed;
      if (ChanCorrLogOn()) GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR, "CC: LUMO Trace correction updated");
      // Stored after a successful build, so a failed one is repeated by the next query.
      p.prevStart = p.start;
      p.prevSpacing = p.spacing;
      p.prevCount = p.count;
      m_lumoKeyCtrFreqHz = m_lastCtrFreqHz;
      m_lumoKeyPreampSetting = m_lastPreampSetting;
      m_lumoTraceNeedsUpdate = false;
    }
    // The trace is refreshed even while correction is off, so switching it on needs no rebuild if
    // nothing else changed.
    if (m_correctionEnable == 1 && !BypassOptionSet()) {
      out = m_lumoTrace;
      return 0;
    }
  }
  // Without an active correction each point gets the neutral power ratio 1. A negative count is
  // treated as zero and gives an empty trace.
  const int count = std::max(m_msmtParams.count, 0);
  out.Resize(count);
  if (count > 0) out.Set(1.0, count);
  return 0;
}

VYX_API::ReturnStatus ChannelCorrection::GetEqualizationData(DSPL::VecReal32& freq, DSPL::VecReal32& ampl,
                                                             DSPL::VecReal32& phaseDeg) {
  // Computed beside the object's response, which stays the one the filter
  // and the Lumo trace were derived from.
  Response table;
  int status = 0;
  double freqOffset = 0.0;
  if (m_mode == kModeLF) {
    status = BuildLFResponse(true, table);
    // A failed LF build keeps the frequencies of the current response, and the block below fills
    // in zeros. The caller sees a flat table and status 0, not an error.
    if (status != 0) table.grid = m_response.grid;
  } else {
    // The RF and HDR grids are relative to the IF centre, so the offset turns them into IF
    // frequencies; LF frequencies are passed on unshifted.
    freqOffset = kEqualizationIFCentreHz;
    if (m_hdrMode == 1) {
      HDRResponse(table);
    } else {
      if (m_flatnessCorrectionEnable == 1) status = UpdateFlatness();
      // The absolute external terms are those of the present centre
      // frequency, also when no other query has run since it changed.
      if (status == 0 && (!SameBits(m_ctrFreqHz, m_lastCtrFreqHz) || m_invalidated)) {
        // Neither m_lastCtrFreqHz nor m_invalidated is updated here, so the next UpdateResponse
        // still detects the change and assembles the object's own response.
        status = UpdateExternalResponse();
      }
      if (status == 0) {
        status = BuildRFResponse(table.grid, table.ampl, table.phase, 0.0, m_grid, m_tableAmpl, m_responseOffset,
                                 true);
      }
      if (status != 0) table.grid = m_grid;
    }
  }
  const int n = table.grid.GetSize();
  // Vectors of unequal length are treated like a failure, which keeps the loop below within
  // bounds.
  if (status != 0 || table.ampl.GetSize() != n || table.phase.GetSize() != n) {
    table.ampl.Resize(n);
    table.ampl.SetZero();
    table.phase.Resize(n);
    table.phase.SetZero();
  }
  freq.Resize(n);
  ampl.Resize(n);
  phaseDeg.Resize(n);
  for (int i = 0; i < n; ++i) {
    freq[i] = static_cast<float>(table.grid[i] + freqOffset);
    // The signs are inverted because the table holds the correction, not the response: +2 dB
    // becomes -2 dB, and a phase of pi/2 becomes -90 degrees.
    ampl[i] = static_cast<float>(-table.ampl[i]);
    phaseDeg[i] = static_cast<float>(-table.phase[i] * 180.0 / std::numbers::pi);
  }
  return 0;
}

}  // namespace VYXBexel_API
