#pragma once
// The channel correction of one Orlin signal path: it turns the path's
// stored calibration response, the drift measured at alignment (an attached
// IFNormCorrection), the RF flatness of the band, the user's external
// corrections and the current tuning into a complex FIR equaliser plus a
// scalar level factor.  The interface library takes the equaliser as a
// ChannelCorrectionFilter (GetChannel) or lets the object correct a block
// itself (ApplyToIQ); the Lumo display takes a per-bin power correction
// (GetLumoTraceCorrection); recordings store the correction as a table
// (GetEqualizationData), from which a playback object rebuilds it
// (SetPlaybackChannelResponse).
//
// The Orlin calibration engine owns five objects (two IF paths, one per first
// IF; two LF gain settings; one for playback), loads their tables with the
// non-virtual loaders below and pushes the tuning through the interface:
// SetIFOffsetFreq, ReservedNoOp (the LO1 side), SetCenterFreq,
// SetPreampSetting (the flatness row), SetIFNormCorrection (the drift),
// SetCorrectionEnable, SetPhaseCorrectionEnable (apply the drift) and
// SetFlatnessColumns (the band's columns of the flatness table).
//
// Two path modes: 0, the IF path, whose response lies over the IF relative
// to the IF centre and is moved by the tuning's IF offset; 1, the LF path,
// whose response is a gain table over absolute baseband frequency, mirrored
// about DC with a modelled dip at 0 Hz.
//
// Setters only store.  The next GetChannel, ApplyToIQ or
// GetLumoTraceCorrection rebuilds what the changed inputs affect: the
// response (centre frequency, IF offset, LO1 side, flatness row and columns,
// external corrections, the drift and its switch), then the filter
// (response, sample rate, bandwidth) or the trace (response, trace grid,
// external gain).  A failing signal-processing step turns the request into
// 3008 and leaves the filter and trace of the last success in place; the
// inputs stay marked as changed, so the next request tries again.
//
// Level factors (linear): the IF level at the IF offset relative to the
// centre (ifLevel, IF path), the external gain, the external response at the
// centre frequency and the playback level.  Every path applies each of them
// once: GetChannel's gain equals ApplyToIQ's factor (the taps of the IF-path
// filter hold ifLevel), and the Lumo trace carries the squares of the same
// factors while the correction is on.
//
// Frequencies in Hz, levels in dB (20 log10 of a voltage ratio), phases in
// radians.  No lock: calls on one object must not overlap.
#include <cstdint>
#include <memory>

#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/DeviceExport.h"
#include "meascore/MinimumPhase.h"
#include "sigcore/dsp/FIRFilter.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/Spline.h"

namespace VYXOrlin_API {

class IFNormCorrection;

class DEVICE_EXPORT ChannelCorrection : public VYX_API::ChannelCorrectionBase {
 public:
  static constexpr std::uint8_t kPathIF = 0;
  static constexpr std::uint8_t kPathLF = 1;
  // Tap counts; the maximum is also the filter delay the object reports.
  static constexpr int kMaxTapsIF = 1001;
  static constexpr int kMinTapsIF = 101;
  static constexpr int kMaxTapsLF = 1001;
  static constexpr int kMinTapsLF = 101;
  // The filter is used only above these bandwidths.
  static constexpr double kMinBandwidthIF = 40000.0;
  static constexpr double kMinBandwidthLF = 10000.0;
  // The even log-magnitude sequence of the minimum-phase transform.
  static constexpr int kMinPhaseLength = 1024;
  static constexpr int kMinPhaseHalf = kMinPhaseLength / 2;
  // Below this centre frequency the flatness row is extrapolated towards DC
  // (and applied whether or not the flatness correction is switched on).
  static constexpr double kLowFreqLimitHz = 35.0e6;
  // IF centre of the equalisation tables that recordings store.
  static constexpr double kEqualizationIFHz = 28.0e6;
  // "Error occurred in DSPL": a request whose rebuild failed.
  static constexpr VYX_API::ReturnStatus kRebuildFailed = 3008;

  ChannelCorrection();
  ~ChannelCorrection() override;

  // ---- slots of the interface -------------------------------------------------------------
  // The correction as the table recordings store: frequencies (IF path:
  // relative to the IF centre plus 28 MHz), correction levels (dB, the
  // response negated, external terms absolute) and phases (degrees).  An
  // internal failure gives the grid with zero levels and phases.  Returns 0.
  VYX_API::ReturnStatus GetEqualizationData(DSPL::VecReal32& freqs, DSPL::VecReal32& mags,
                                            DSPL::VecReal32& phasesDeg) override;
  void SetSampleRateAndBandwidth(double sampleRate, double bandwidth) override;
  // 2 x GetFilterDelay (the extra samples the interface library acquires).
  int GetFilterLength() override;
  // The path's maximum tap count above its bandwidth threshold, else 0.
  int GetFilterDelay() override;
  void SetIFOffsetFreq(double hz) override;
  // The LO1 side of the tuning (non-zero: LO1 above the signal).
  void ReservedNoOp(int loHighSide) override;
  void SetCenterFreq(double hz) override;
  // The row of the flatness table for the current RF path setting.
  void SetPreampSetting(int row) override;
  // The drift correction; anything but this library's IFNormCorrection
  // (or null) detaches it.  Another one counts as a changed drift.
  void SetIFNormCorrection(VYX_API::IFNormCorrectionBase* correction) override;
  bool GetPhaseCorrectionEnable() override { return true; }
  // Add the attached drift to the IF response.
  void SetPhaseCorrectionEnable(bool on) override;
  // The Lumo trace grid: first bin, bin spacing, bin count.  The last two
  // arguments are not used.
  void SetMeasurementParams(double start, double step, int count, std::uint8_t flag, int preampSetting) override;
  bool GetCorrectionEnable() override { return m_correctionEnable != 0; }
  void SetCorrectionEnable(bool on) override { m_correctionEnable = on ? 1 : 0; }
  // Use the flatness table above 35 MHz (GetFlatnessCorrectionEnable stays false).
  void SetFlatnessCorrectionEnable(bool on) override { m_flatnessEnable = on ? 1 : 0; }
  // The interface library's external corrections, shared with it.
  void SetCorrectionTable(std::shared_ptr<VYX_API::ExternalCorrectionBase> table) override;
  // The external corrections changed.
  void Invalidate() override;
  // The external gain (dB).
  void SetExternalGainDb(double gainDb) override;
  // out: the Lumo power correction per trace bin (linear) while the
  // correction is on and a table is present, else count ones.  0 or 3008.
  VYX_API::ReturnStatus GetLumoTraceCorrection(DSPL::VecReal64& out) override;
  // out: in corrected and advanced by GetFilterDelay samples; filtered (the
  // FIR group delay dropped, in.size - GetFilterLength samples) when the
  // filter is used, else in from GetFilterDelay on times the level factor.
  // A copy of in without a table.  0 or 3008.
  VYX_API::ReturnStatus ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) override;
  // out: a new ChannelCorrectionFilter (the one it held is deleted): enabled
  // with the taps, delay (taps - 1) / 2 and the level factor when the filter
  // is used; otherwise disabled with GetFilterDelay and the level factor;
  // without a table disabled with delay 0 and gain 1.  0 or 3008 (out
  // untouched).
  VYX_API::ReturnStatus GetChannel(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>& out) override;
  // The attached drift changed (after an alignment).
  void InvalidateExternal() override;

  // ---- loaders of the calibration engine ------------------------------------------------
  // The path's calibration response: mode (kPathIF, kPathLF), frequencies
  // (IF path: absolute IF frequencies, a uniform grid; LF path: ascending
  // baseband frequencies from DC up) and levels (dB), the table's IF centre,
  // the offset recorded with it and the LO1 side it was measured at.  Drops
  // a playback table.  An empty freqs leaves the object without a table (0);
  // levels of another length too, logged (302).  Otherwise 0.
  int SetChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs, const DSPL::VecReal64& magsDb,
                         double ifCenterFreq, double freqOffset, bool calLOHighSide);
  // The same with the RF flatness table: one row per RF path setting, one
  // column per flatnessFreqs entry (dB).
  int SetChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs, const DSPL::VecReal64& magsDb,
                         double ifCenterFreq, double freqOffset, bool calLOHighSide,
                         const DSPL::VecReal64& flatnessFreqs, const DSPL::MatReal64& flatnessTable);
  // A recording's table in the form GetEqualizationData writes; the response
  // is then rebuilt from it instead of the calibration.  The entries all
  // three inputs hold are used; an empty table, or frequencies that do not
  // strictly ascend, leave the object without a playback table (logged).
  void SetPlaybackChannelResponse(std::uint8_t mode, const DSPL::VecReal32& freqs, const DSPL::VecReal32& mags,
                                  const DSPL::VecReal32& phasesDeg);
  // The columns first .. last of the flatness table that belong to the
  // current band (indices into the flatness frequencies).
  void SetFlatnessColumns(int first, int last);

 protected:
  // The tuning of the current measurement.
  struct MeasurementParams {
    double crCtrFreqHz = 0.0;
    double ifOffsetFreq = 1.0e10;  // far off, so that the first build always sees a change
    std::uint8_t loHighSide = 0;
    double sampleRate = 0.0;
    double bandwidth = 0.0;
  };
  struct ExternalResponse {
    std::shared_ptr<VYX_API::ExternalCorrectionBase> table;
    DSPL::VecReal64 onGrid;   // sign reversed, relative to its value at the grid centre
    DSPL::VecReal64 shifted;  // onGrid moved by the IF offset, as the response holds it
    double levelAtCF = 0.0;   // dB, sign reversed
    double correctionFactorAtCF = 1.0;
  };
  struct ExternalGain {
    double gainDb = 0.0;
    double correctionFactor = 1.0;  // 1 / V(gainDb)
  };
  // Work done by the change tracking (successful rebuilds).
  struct WorkCounts {
    int flatnessBuilds = 0;
    int externalBuilds = 0;
    int responseBuilds = 0;
    int filterDesigns = 0;
    int traceBuilds = 0;
  };

  // ---- change tracking ------------------------------------------------------------------
  bool HasTable() const { return m_calTableValid != 0 || m_playbackTableValid != 0; }
  bool FilterUsed() const;
  // The linear factor of GetChannel's gain and ApplyToIQ.
  double LevelFactor(bool filterUsed) const;
  // Rebuilds the response when an input it depends on changed (changed tells).
  int UpdateChannelResponse(bool& changed);
  // The response, then the filter when the response, the sample rate or the
  // bandwidth changed.
  int UpdateFilter();

  // ---- response (ChannelCorrectionResponse.cpp) -----------------------------------------
  // out on the IF grid: the flatness for centre frequency f by the rule of
  // the tuning (below 35 MHz extrapolated towards DC, else from the band
  // columns when the flatness correction is on); zeros when no rule applies.
  int FlatnessForCenter(double f, DSPL::VecReal64& out, bool& applies);
  // Shift and normalise: levels L on grid g, plus the drift (when attached,
  // known and switched on) and E, moved by the table's offset and x, less
  // the middle entry.
  int ShiftAndNormalizeResponse(const DSPL::VecReal64& g, const DSPL::VecReal64& L, double x,
                                const DSPL::VecReal64& E, DSPL::VecReal64& outGrid, DSPL::VecReal64& outLevels);
  // The minimum phase (radians) on the ascending grid F of the levels M (dB):
  // through a uniform grid of 513 points from F[0] to F[last], taken as half
  // of a 1,024-point even log-magnitude sequence.
  int EstimateMinimumPhase(const DSPL::VecReal64& F, const DSPL::VecReal64& M, DSPL::VecReal64& phase);
  // The IF-path response at the tuning with the flatness E on the grid.
  int BuildIFChannelResponse(const DSPL::VecReal64& E);
  // The IF-path response without the IF offset, the external terms absolute.
  int IF_EstimateChRespNoLoOffsetCorrection(const DSPL::VecReal64& E, DSPL::VecReal64& grid,
                                            DSPL::VecReal64& levels, DSPL::VecReal64& phase);
  // The flatness from the band columns around f (Hermite when they cover the
  // span, else a straight line through five columns), zero at the middle.
  int InterpolateFlatness(double f, DSPL::VecReal64& out);
  // The flatness of the whole row below 35 MHz, extrapolated towards DC.
  int InterpolateFlatnessLowFreq(double f, DSPL::VecReal64& out);
  // The LF-path response: relative to the centre frequency into the
  // object's response (absoluteLevels false), or with the absolute terms
  // into the outputs only (true: the object is left as it is).
  int BuildLFChannelResponse(bool absoluteLevels, DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                             DSPL::VecReal64& phase);
  // The response from the playback table, moved by the IF offset.
  void AdjustChannelResponse();

  // ---- correction filter and trace (ChannelCorrectionDesign.cpp) ----------------------
  int PrepareComplexResponseIF();
  int PrepareComplexResponseLF();
  int DesignFilterIF();
  int DesignFilterLF();
  // taps (N, odd): the correction sampled on the N-point design grid inside
  // the bandwidth, extended beyond it, transformed back with time 0 at the
  // middle.
  int DesignTaps(int N, DSPL::VecCplx64& taps);
  // Z (G's size): Y on G[i0 .. i1] and, on each side, a quadratic least-
  // squares fit through the band's ten edge points (as many as it has) and
  // zero at the grid's end; with fewer than three, the straight line from the
  // band edge to zero there.
  int ExtendOutsideBand(const DSPL::VecReal64& B, const DSPL::VecReal64& Y, const DSPL::VecReal64& G, int i0,
                        int i1, DSPL::VecReal64& Z);
  // The Lumo power correction over the trace grid.
  int ComputeTraceCorrection();
  // The IF response's level (external part excluded) at the tuned centre
  // (-IF offset) over its level at 0 Hz.
  int IFLevelAtOffset(double& ratio);
  // Tap counts of the two designs for a correction grid.
  static int TapCountIF(double sampleRate, const DSPL::VecReal64& corrFreqs);
  static int TapCountLF(double sampleRate, const DSPL::VecReal64& corrFreqs);
  // lower = (first index with freqs > lo) - 1, upper = (last index with
  // freqs < hi) + 1, both kept inside the vector.
  static void BandEdges(const DSPL::VecReal64& freqs, double lo, double hi, int& lower, int& upper);

  // Interpolation with a status: 0 or the library's error code.
  int Spline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, const DSPL::VecReal64& xi);
  int Spline(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi);
  int Hermite(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, const DSPL::VecReal64& xi);
  int Hermite(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi);

  // ---- remembered inputs of the last rebuilds ----------------------------------------
  double m_prevIFOffsetFreq = -1.0;
  int m_prevLOHighSide = -1;
  int m_prevSettingIndex = -1;
  double m_prevSampleRate = -1.0;
  double m_prevBandwidth = -1.0;
  double m_prevCenterFreq = -1.0;
  int m_prevFlatnessActive = -1;
  int m_prevFlatnessFirstColumn = -1;
  int m_prevFlatnessLastColumn = -1;
  int m_prevIFNormApplied = -1;  // a drift was added at the last build

  // ---- switches and change flags -------------------------------------------------------
  std::uint8_t m_correctionEnable = 0;
  std::uint8_t m_ifNormEnable = 0;
  std::uint8_t m_filterStale = 1;
  std::uint8_t m_traceStale = 1;
  std::uint8_t m_flatnessEnable = 0;
  std::uint8_t m_extResponseChanged = 0;
  std::uint8_t m_ifNormChanged = 0;
  std::uint8_t m_calTableValid = 0;
  std::uint8_t m_playbackTableValid = 0;

  // ---- inputs ----------------------------------------------------------------------------
  ExternalResponse m_extResponse;
  ExternalGain m_extGain;
  std::uint8_t m_pathMode = kPathIF;
  MeasurementParams m_msmtParams;
  DSPL::VecReal64 m_calFreqs;
  DSPL::VecReal64 m_calMagsDb;
  double m_calIFCenterFreq = 0.0;
  double m_calFreqOffset = 0.0;
  std::uint8_t m_calLOHighSide = 0;
  int m_flatnessFirstColumn = 0;
  int m_flatnessLastColumn = -1;  // none until the band is given
  DSPL::VecReal64 m_calFreqsRel;  // IF path: m_calFreqs - m_calIFCenterFreq (the response grid)
  DSPL::VecReal64 m_pbFreqs;
  DSPL::VecReal64 m_pbMagsDb;
  DSPL::VecReal64 m_pbPhase;
  DSPL::VecReal64 m_ifNormDelta;
  DSPL::VecReal64 m_ifNormFreqs;
  double m_ifNormCenterFreq = 0.0;
  double m_ifNormCenterFreqOffset = 0.0;
  IFNormCorrection* m_ifNorm = nullptr;  // not owned
  DSPL::MatReal64 m_flatnessTable;
  DSPL::VecReal64 m_flatnessFreqs;
  std::uint8_t m_flatnessValid = 0;
  int m_settingIndex = 0;

  // ---- Lumo trace grid -------------------------------------------------------------------
  double m_traceCenterBinFreq = 0.0;
  double m_prevTraceStart = -1.0;
  double m_prevTraceStep = -1.0;
  int m_prevTraceCount = -1;
  double m_traceStart = -1.0;
  double m_traceStep = -1.0;
  int m_traceCount = -1;
  double m_traceCenterFreq = -1.0;
  int m_traceSettingIndex = -1;

  // ---- results ---------------------------------------------------------------------------
  DSPL::VecReal64 m_respFreqs;
  DSPL::VecReal64 m_respMagsDb;
  DSPL::VecReal64 m_respPhase;
  DSPL::VecReal64 m_corrMagsDb;
  DSPL::VecReal64 m_corrPhase;
  DSPL::VecReal64 m_flatnessDb;
  DSPL::VecReal64 m_traceCorrection;
  DSPL::VecReal64 m_corrFreqs;
  DSPL::VecReal64 m_corrI;
  DSPL::VecReal64 m_corrQ;
  DSPL::VecCplx64 m_taps;
  DSPL::VecCplx32 m_taps32;  // the taps as handed out and applied
  double m_ifLevelCorrectionAtOffsetFreq = 1.0;
  double m_pbLevelFactor = 1.0;
  double m_lfLevelAtCF = 0.0;
  WorkCounts m_workCounts;

  // ---- signal-processing objects and their work vectors ----------------------------------
  DSPL::CubicHermiteInterpolation m_hermite;
  DSPL::Spline m_spline;
  DSPL::FIRFilter m_fir;
  DSPL::FT m_ft;
  DSPL::MinimumPhase m_minPhase;
  DSPL::VecReal64 m_minPhaseGrid;      // 513 uniform points
  DSPL::VecReal64 m_minPhaseLogMag;    // nepers on that grid
  DSPL::VecCplx64 m_minPhaseSpectrum;  // the 1,024-point even sequence
  DSPL::VecReal64 m_minPhaseOut;       // 1,024 phases
  DSPL::VecReal64 m_designGrid;        // the N-point design grid
  DSPL::VecCplx64 m_designSpectrum;    // the N-point spectrum in transform order
  DSPL::VecCplx64 m_designImpulse;
};

}  // namespace VYXOrlin_API
