#pragma once
// The channel correction of one Bexel/Cazmir signal path: it turns the
// factory calibration of the path into the complex equaliser that flattens
// the instrument's channel.  It assembles an amplitude and phase response
// over the channel from the IF (or LF) channel-response table, the IF
// normalisation measured at alignment, the RF flatness at the tuned
// frequency, the user's external corrections and the external gain; designs
// a complex FIR filter (odd tap count, centred) for the current sample rate
// and bandwidth from it; and derives the power-correction trace of the Lumo
// display.  The calibration engine owns one object per signal path (and one
// for the playback of recordings), loads the tables into it with the
// non-virtual loaders and pushes the tuning settings through the interface.
//
// Two response modes, chosen when a table is loaded:
//   0  RF path: the response lies over the IF channel relative to the
//      channel centre and carries the normalisation and flatness terms;
//   1  LF path: the response is a gain table over absolute input frequency,
//      mirrored about 0 Hz, with a modelled dip at DC.
//
// Settings arrive in any order and nothing is computed until a query
// (GetChannel, ApplyToIQ, GetLumoTraceCorrection, GetEqualizationData)
// needs it; the change tracking then recomputes only what the changed
// inputs invalidated: the response when the tuning, the preamp setting, the
// orientation, the external corrections or an attached normalisation
// changed, the filter when the response, the sample rate or the bandwidth
// changed, the Lumo trace when the response or the trace's settings changed.
//
// Every computation returns 0 or the status of its first failing step
// (interpolation, minimum phase, transform, fit); the working vectors it
// had written by then stay as they are.  A query turns a failure into 3008
// and leaves the needs flags set, so that the next query tries again.  Frequencies are hertz, amplitudes
// dB, phases radians.  Not safe for concurrent use; the interface library
// serialises configuration and acquisition preparation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Interpolation.h"

namespace DSPL {
class MinimumPhase;
class SFIRFilter;
}

namespace VYXBexel_API {

class HDRNormCorrection;
class IFNormCorrection;

class DEVICE_EXPORT ChannelCorrection : public VYX_API::ChannelCorrectionBase {
 public:
  // Response modes.
  static constexpr std::uint8_t kModeRF = 0;
  static constexpr std::uint8_t kModeLF = 1;
  // Tap counts; the maximum is also the filter delay the object reports.
  static constexpr int kMaxTaps = 1001;
  static constexpr int kMinTaps = 101;
  // Filtering only above these acquisition bandwidths.
  static constexpr double kRFBandwidthThresholdHz = 40000.0;
  static constexpr double kLFBandwidthThresholdHz = 10000.0;
  // The even log-magnitude sequence of the minimum-phase transform.
  static constexpr int kMinPhaseFftSize = 1024;
  static constexpr int kMinPhaseHalfSize = 512;
  // Centre frequencies in [low, high) take the excess phase from the
  // high-band phase table and lose the slow trend of the IF normalisation.
  static constexpr double kHighBandLowHz = 4.0005e9;
  static constexpr double kHighBandHighHz = 7.5005e9;
  // IF centre of equalisation tables (recordings, the IF-stream equaliser).
  static constexpr double kEqualizationIFCentreHz = 28000000.0;
  // Smallest frequency resolution of the LF filter design.
  static constexpr double kLFMinResolutionHz = 5000.0;
  // Step of the near-DC model of the LF response.
  static constexpr double kLFModelStepHz = 1000.0;
  // Points added on each side of the filter band in HDR mode.
  static constexpr int kHDRBandWidening = 5;
  // Knots on each side of the level points that the level's spline takes
  // in: the influence of a knot on a natural cubic spline falls by about
  // 2 - sqrt(3) per knot, so 40 knots away it lies far below double rounding.
  static constexpr int kLevelSplineMargin = 40;

  // An assembled (or stored) response: grid, amplitude, phase.
  struct Response {
    DSPL::VecReal64 grid;
    DSPL::VecReal64 ampl;
    DSPL::VecReal64 phase;
  };
  // The inverse response on the filter's frequency window, as negated
  // amplitude and phase and as real and imaginary parts.
  struct PreparedResponse {
    DSPL::VecReal64 freqs;
    DSPL::VecReal64 ampl;
    DSPL::VecReal64 phase;
    DSPL::VecReal64 re;
    DSPL::VecReal64 im;
  };
  // RF flatness for one preamp setting: ampl has one row per RF frequency
  // and one column per IF offset (dB).
  struct RFResponseRecord {
    DSPL::VecReal64 ifOffsets;
    DSPL::VecReal64 rfFreqs;
    DSPL::MatReal64 ampl;
  };
  // The high-band phase table; a and b are kept but not used.
  struct HighBandPhase {
    DSPL::VecReal64 x;
    DSPL::VecReal64 y;
    double a = 0.0;
    double b = 0.0;
    DSPL::VecReal64 phase;  // reference phase and trend removed
    bool present = false;
  };
  struct ExternalGain {
    double gainDb = 0.0;
    double correctionFactor = 1.0;  // 1 / voltage ratio of gainDb
  };
  struct ExternalResponse {
    double dbAtCF = 0.0;               // external response at the centre frequency
    double correctionFactorAtCF = 1.0;
    DSPL::VecReal64 onGrid;            // at grid + centre, relative to the value at the centre
    DSPL::VecReal64 atOffset;          // onGrid at the IF offset, as the last assembly added it
  };
  // The Lumo trace: start, spacing and count, and the triple before the last change.
  struct MeasurementParams {
    double start = -1.0;
    double spacing = -1.0;
    int count = -1;
    double prevStart = -1.0;
    double prevSpacing = -1.0;
    int prevCount = -1;
    double crCtrFreqHz() const { return start + static_cast<double>((count - 1) / 2) * spacing; }
  };

  // Work done by the change tracking, counted for tests and diagnostics.
  struct WorkCounts {
    int responseAssemblies = 0;  // mode-0 or mode-1 response (or the HDR data) taken anew
    int flatnessUpdates = 0;
    int externalResponseUpdates = 0;
    int filterDesigns = 0;       // prepared response and FIR design
    int lumoTraceBuilds = 0;
    int designsReused = 0;       // of the filter designs: kept ones taken again
  };

  ChannelCorrection();
  ~ChannelCorrection() override;

  // ---- queries ----------------------------------------------------------------------------
  // The correction as a table for the interface library's equaliser and
  // recordings: frequencies (Hz; plus the 28 MHz IF centre in mode 0),
  // amplitudes (dB) and phases (degrees) of the correction, with the
  // external terms absolute.  A failed computation gives the grid with zero
  // amplitudes and phases.  Returns 0.
  VYX_API::ReturnStatus GetEqualizationData(DSPL::VecReal32& freq, DSPL::VecReal32& ampl,
                                            DSPL::VecReal32& phaseDeg) override;
  // The extra samples to acquire (2 x the delay) and the trigger shift: the
  // maximum tap count when the bandwidth lies above the mode's threshold, else 0.
  int GetFilterLength() override;
  int GetFilterDelay() override;
  // The external response and the response are rebuilt at the next query.
  void Invalidate() override;
  // The IF normalisation changed: the response is rebuilt at the next query
  // when normalised IF data are attached.
  void InvalidateExternal() override;
  // The HDR normalisation changed: the response is rebuilt at the next query
  // in HDR mode when HDR data are attached.
  void hdrNormChanged();
  // out (measurement-parameter count): the Lumo power-correction trace, or
  // ones without a response, with correction disabled or under
  // OPT_BYPASS_CHANNEL_CORR.  0 or 3008.
  VYX_API::ReturnStatus GetLumoTraceCorrection(DSPL::VecReal64& out) override;
  // out: in corrected, advanced by GetFilterDelay() samples; filtered (the
  // FIR group delay removed, in.size - GetFilterLength() samples) above the
  // bandwidth threshold with correction enabled, otherwise in from index
  // GetFilterDelay() on times the level factor.  A copy of in without a
  // response.  0 or 3008.
  VYX_API::ReturnStatus ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) override;
  // out: a new ChannelCorrectionFilter (the previous object deleted):
  // enabled with the taps and the delay (ntaps - 1) / 2 when filtering,
  // otherwise disabled with the level gain only.  0 or 3008.
  VYX_API::ReturnStatus GetChannel(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>& out) override;

  // ---- change tracking -------------------------------------------------------------------
  // Rebuilds the response when an input it depends on changed (changed
  // tells); sets the needs flags then.  0 or the failing step's status.
  int UpdateResponse(bool& changed);
  // Brings the response up to date and redesigns the filter when the
  // response, the sample rate or the bandwidth changed.  0 or the failing
  // step's status.
  int RefreshFilter();

  // ---- loaders of the calibration engine ---------------------------------------
  // The IF (mode 0) or LF (mode 1) channel-response table: frequencies and
  // amplitudes (dB), the table's IF centre and the offset added to the IF
  // offset when the response is shifted.  An empty table, one whose
  // frequencies and amplitudes differ in length, or an LF table of fewer
  // than 3 points leaves the object without a response (the last two
  // logged).  Mode 0 builds the grid (frequencies - centre); the flatness
  // and external-response vectors start as zeros of the grid's length.
  void SetIFChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs, const DSPL::VecReal64& ampl,
                            double ifCentre, double responseOffset);
  // RF flatness record 1 for index 1, else record 0.
  void SetRFResponseRecord(std::uint8_t index, const DSPL::VecReal64& ifOffsets, const DSPL::VecReal64& rfFreqs,
                           const DSPL::MatReal64& ampl);
  // The high-band phase table; phase less the built-in reference phase (over
  // the entries both have), trend removed after unwrapping.
  void SetHighBandPhase(const DSPL::VecReal64& x, const DSPL::VecReal64& y, double a, double b,
                        const DSPL::VecReal64& phase);
  // A stored equalisation table (from a recording): frequencies (less the
  // 28 MHz IF centre in mode 0), amplitudes and phases in degrees, kept
  // negated (phases in radians) over the entries all three have.
  void SetEqualizationData(std::uint8_t mode, const DSPL::VecReal32& freqs, const DSPL::VecReal32& ampl,
                           const DSPL::VecReal32& phaseDeg);

  // ---- settings pushed through the interface ----------------------------------------
  void SetSampleRateAndBandwidth(double sampleRate, double bandwidth) override;
  void SetIFOffsetFreq(double hz) override;
  // The orientation flag: 0 for swapped I/Q, 1 otherwise.
  void SetPathIndex(std::uint8_t index) override;
  void SetCenterFreq(double hz) override;
  // Selects the RF flatness record (0 or 1).
  void SetPreampSetting(int setting) override;
  // Anything but an IFNormCorrection of this library counts as no correction.
  void SetIFNormCorrection(VYX_API::IFNormCorrectionBase* correction) override;
  bool GetPhaseCorrectionEnable() override { return m_phaseCorrectionEnable != 0; }
  void SetPhaseCorrectionEnable(bool on) override { m_phaseCorrectionEnable = on ? 1 : 0; }
  // The last two arguments are not used.
  void SetMeasurementParams(double start, double spacing, int count, std::uint8_t flag, int preampSetting) override;
  bool GetCorrectionEnable() override { return m_correctionEnable != 0; }
  void SetCorrectionEnable(bool on) override { m_correctionEnable = on ? 1 : 0; }
  bool GetFlatnessCorrectionEnable() override { return m_flatnessCorrectionEnable != 0; }
  void SetFlatnessCorrectionEnable(bool on) override { m_flatnessCorrectionEnable = on ? 1 : 0; }
  bool GetLevelCorrectionEnable() override { return m_levelCorrectionEnable != 0; }
  void SetLevelCorrectionEnable(bool on) override { m_levelCorrectionEnable = on ? 1 : 0; }
  bool GetHDRMode() override { return m_hdrMode != 0; }
  void SetHDRMode(bool on) override { m_hdrMode = on ? 1 : 0; }
  bool GetHDREnable() override { return m_hdrEnable != 0; }
  // Also switches from equalisation data back to the tables and makes the
  // object active.
  void SetHDREnable(bool on) override;
  // Anything but an HDRNormCorrection of this library counts as no correction.
  void SetHDRNormCorrection(VYX_API::HDRNormCorrectionBase* correction) override;
  void SetCorrectionTable(std::shared_ptr<VYX_API::ExternalCorrectionBase> table) override;
  void SetExternalGainDb(double gainDb) override;
  // Kept, not used in computations.
  void SetIFFreqRange(double low, double high) override;
  void SetRFFreqRange(double low, double high) override;
  double GetIFCenterFreq() override { return m_ifCentreHz; }

  // ---- computations ---------------------------------------------------------------------
  // phaseOut (grid size): the minimum phase of the amplitude ampl (dB) on
  // grid, through a uniform grid of 513 points from grid[0] to its last
  // point taken as one half of a 1,024-point even log-magnitude sequence.
  // grid needs 2 or more ascending points.
  int MinimumPhaseFromAmplitude(const DSPL::VecReal64& grid, const DSPL::VecReal64& ampl, DSPL::VecReal64& phaseOut);
  // The mode-0 response at ifOffset from the table (grid, ampl): IF
  // normalisation (with the phase-correction flag), shift by responseOffset
  // + ifOffset, RF flatness (with the flatness flag), centring, external
  // terms (relative to the centre frequency, or absolute with the external
  // gain), orientation mirror.  The outputs may be the object's response.
  int BuildRFResponse(DSPL::VecReal64& outGrid, DSPL::VecReal64& outAmpl, DSPL::VecReal64& outPhase, double ifOffset,
                      const DSPL::VecReal64& grid, const DSPL::VecReal64& ampl, double responseOffset,
                      bool absoluteExternal);
  // Mode 0 with the object's own table into its response (relative external terms).
  int BuildRFResponse();
  // The RF flatness on the grid for the centre frequency and preamp setting.
  int UpdateFlatness();
  // The external response on the grid at the centre frequency, relative to
  // its value there, and that value's correction factor.
  int UpdateExternalResponse();
  // The mode-1 response from the LF table into out (by default the object's response); with
  // absolute, the LF level at the centre, the external response and the
  // external gain are added, otherwise the external response relative to
  // its value at the centre frequency.  Also sets the IF offset to the
  // distance of the centre frequency from its nearest grid point.
  int BuildLFResponse(bool absolute, Response& out);
  int BuildLFResponse(bool absolute) { return BuildLFResponse(absolute, m_response); }
  // The equalisation data, shifted by the IF offset, as the object's response.
  void ReshiftStoredResponse();
  // The inverse of the response on the filter's window (mode 0, mode 1).
  // Mode 1 keeps the response's knots, adds the centre frequency as a knot
  // when it is none (its value by Hermite), takes the level there out (the
  // LF level at the centre) and the straight line out of the phase.
  int PrepareRFResponse();
  int PrepareLFResponse();
  // Taps from the prepared response (mode 0 with the level scaling, mode 1
  // from its amplitude and phase interpolated by Hermite).
  int DesignRFFilter();
  int DesignLFFilter();
  // The Lumo power-correction trace over the measurement parameters.
  int BuildLumoTraceCorrection();

  // lower = (index of the first element above lo) - 1, -1 when none;
  // upper = (index of the last element below hi) + 1, -1 when none.
  static void FindBandEdges(const DSPL::VecReal64& freqs, double lo, double hi, int& lower, int& upper);
  // The filter band on a design grid for the acquisition bandwidth, clamped
  // to the grid; hdr widens it by 5 points each side, never to the end points.
  static void FilterBand(const DSPL::VecReal64& designGrid, double bandwidth, bool hdr, int& lower, int& upper);
  // Tap counts of the two designs for a prepared frequency grid.
  static int RFTapCount(double sampleRate, const DSPL::VecReal64& preparedFreqs);
  static int LFTapCount(double sampleRate, const DSPL::VecReal64& preparedFreqs);
  // out (fullGrid size): bandValues at lo .. hi, and on each side a
  // quadratic least-squares fit through the band's 10 edge points and zero at
  // the grid end (through as many as the band has; with fewer than 3, a
  // straight line from the band edge to zero at the grid end).
  int ExtendBand(DSPL::VecReal64& out, const DSPL::VecReal64& bandFreqs, const DSPL::VecReal64& bandValues,
                 const DSPL::VecReal64& fullGrid, int lo, int hi);

  // ---- state and working results -----------------------------------------------------
  std::uint8_t GetMode() const { return m_mode; }
  bool HasResponse() const { return m_hasResponse; }
  bool UsesEqualizationData() const { return m_useEqualizationData; }
  bool FilterNeedsDesign() const { return m_filterNeedsDesign; }
  bool LumoTraceNeedsUpdate() const { return m_lumoTraceNeedsUpdate; }
  double GetCenterFreq() const { return m_ctrFreqHz; }
  double GetIFOffsetFreq() const { return m_ifOffsetHz; }
  double GetSampleRate() const { return m_sampleRate; }
  double GetBandwidth() const { return m_bandwidth; }
  std::uint8_t GetOrientation() const { return m_orientation; }
  int GetPreampSetting() const { return m_preampSetting; }
  const DSPL::VecReal64& GetTableFreqs() const { return m_tableFreqs; }
  const DSPL::VecReal64& GetTableAmpl() const { return m_tableAmpl; }
  const DSPL::VecReal64& GetGrid() const { return m_grid; }
  double GetResponseOffset() const { return m_responseOffset; }
  const HighBandPhase& GetHighBandPhase() const { return m_highBandPhase; }
  const Response& GetEqualizationTable() const { return m_equalization; }
  const Response& GetResponse() const { return m_response; }
  const DSPL::VecReal64& GetFlatness() const { return m_flatness; }
  const ExternalGain& GetExternalGain() const { return m_extGain; }
  const ExternalResponse& GetExternalResponse() const { return m_extResponse; }
  const MeasurementParams& GetMeasurementParams() const { return m_msmtParams; }
  const PreparedResponse& GetPreparedResponse() const { return m_prepared; }
  const DSPL::VecCplx64& GetTaps() const { return m_taps; }
  double GetIFLevelCorrectionAtOffsetFreq() const { return m_ifLevelCorrectionAtOffsetFreq; }
  double GetLFLevelAtCF() const { return m_lfLevelAtCF; }
  const DSPL::VecReal64& LumoTraceCorrection() const { return m_lumoTrace; }
  const WorkCounts& GetWorkCounts() const { return m_workCounts; }
  // Prepared transform set-ups of the FIR design (one per tap count used).
  int GetDesignTransformCount() const { return m_ft.GetCacheEntryCount(); }

 private:
  // Status-returning forms of the two interpolators (a table without
  // points, or ordinates fewer than abscissae, is refused).
  int Spline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, const DSPL::VecReal64& xi);
  int Spline(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi);
  int Hermite(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, const DSPL::VecReal64& xi);
  int Hermite(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi);
  // taps = the centred inverse DFT of a centred spectrum (re, im; odd length).
  void TapsFromCentredSpectrum(DSPL::VecCplx64& taps, const DSPL::VecReal64& re, const DSPL::VecReal64& im);
  // Taps of ntaps points from the prepared response: interpolated on the
  // filter band of the design grid (hdrBand: widened), extended to the rest.
  // The real and imaginary parts are interpolated by Spline, or with polar
  // the amplitude and phase by Hermite.
  int DesignTaps(DSPL::VecCplx64& taps, int ntaps, bool hdrBand, bool polar);
  // The HDR normalisation data as a response; without them the grid with
  // zero amplitude and phase (no correction).
  void HDRResponse(Response& out) const;
  bool BypassOptionSet() const;
  // The mode's threshold: filtering only above it.
  double BandwidthThreshold() const;
  // The linear level of the response (less the relative external
  // response) at a and b by Spline, from the knots around the two points.
  int LevelSpline(double& atA, double& atB, double a, double b);
  // Real and imaginary parts of the prepared (negated) amplitude and phase.
  void PreparedToCartesian();
  // The kept RF design whose inputs are the present ones, taken as the
  // prepared response, taps and IF level (false when none is kept), and the
  // present design kept with its inputs.
  bool TakeKeptRFDesign();
  void KeepRFDesign();
  // Spline of the IF table shifted by the IF offset, taken from a kept one
  // when the table, its grid and the shifted grid are those of it.
  int ShiftedTableSpline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                         const DSPL::VecReal64& xi);
  // The sub-range lower .. upper of the response, negated, as the prepared response.
  void KeepNegatedRange(int lower, int upper);

  // Settings.
  double m_ctrFreqHz = 0.0;
  double m_ifOffsetHz = 1e10;  // so that the first comparison always differs
  double m_sampleRate = 0.0;
  double m_bandwidth = 0.0;
  std::uint8_t m_orientation = 1;
  int m_preampSetting = 0;
  std::uint8_t m_phaseCorrectionEnable = 0;
  std::uint8_t m_levelCorrectionEnable = 0;
  std::uint8_t m_flatnessCorrectionEnable = 0;
  std::uint8_t m_correctionEnable = 0;
  std::uint8_t m_externalCorrectionEnable = 1;  // external corrections always take part
  std::uint8_t m_hdrMode = 0;
  std::uint8_t m_hdrEnable = 0;
  std::uint8_t m_mode = kModeRF;
  double m_ifRangeLow = 0.0, m_ifRangeHigh = 0.0;
  double m_rfRangeLow = 0.0, m_rfRangeHigh = 0.0;
  ExternalGain m_extGain;
  ExternalResponse m_extResponse;
  MeasurementParams m_msmtParams;
  IFNormCorrection* m_ifNorm = nullptr;    // not owned
  HDRNormCorrection* m_hdrNorm = nullptr;  // not owned
  std::shared_ptr<VYX_API::ExternalCorrectionBase> m_externalCorrection;

  // Activity and change tracking.
  bool m_hasResponse = false;
  bool m_useEqualizationData = false;
  bool m_filterNeedsDesign = true;
  bool m_lumoTraceNeedsUpdate = true;
  bool m_invalidated = false;
  bool m_ifNormChanged = false;
  bool m_hdrNormChanged = false;
  double m_lastIFOffsetHz = -1.0;
  int m_lastPreampSetting = -1;
  double m_lastFilterSampleRate = -1.0;
  double m_lastFilterBandwidth = -1.0;
  double m_lastCtrFreqHz = -1.0;  // negative: never assembled
  int m_lastOrientation = -1;
  int m_lastHdrMode = -1;
  double m_lumoKeyCtrFreqHz = -1.0;
  int m_lumoKeyPreampSetting = -1;
  WorkCounts m_workCounts;

  // Calibration data.
  DSPL::VecReal64 m_tableFreqs;
  DSPL::VecReal64 m_tableAmpl;
  double m_ifCentreHz = 0.0;
  double m_responseOffset = 0.0;
  DSPL::VecReal64 m_grid;
  RFResponseRecord m_rfResponse[2];
  HighBandPhase m_highBandPhase;
  Response m_equalization;  // negated amplitude and phase

  // Working results.
  Response m_response;
  DSPL::VecReal64 m_flatness;
  PreparedResponse m_prepared;
  DSPL::VecCplx64 m_taps;
  DSPL::VecCplx32 m_taps32;  // the taps as handed out and applied
  double m_ifLevelCorrectionAtOffsetFreq = 1.0;
  DSPL::VecReal64 m_lumoTrace;
  double m_lfLevelAtCF = 0.0;

  // Results kept with their inputs, most recent first.  The RF design
  // (PrepareRFResponse and DesignRFFilter) depends on the response, the
  // external response at the offset and the settings below alone; a re-tune
  // back to a tuning designed before (a hop between a few bands, the steps of
  // a repeated sweep) finds them again and takes the kept design.  The spline
  // of the IF table shifted by the IF offset, which a re-tune alone leaves as
  // it was, is kept the same way.  Inputs compare bit for bit, so a kept
  // result is the one the computation would give again.
  struct KeptRFDesign {
    Response response;
    DSPL::VecReal64 externalAtOffset;
    double ifOffsetHz = 0.0;
    double sampleRate = 0.0;
    double bandwidth = 0.0;
    std::uint8_t hdrMode = 0;
    std::uint8_t externalCorrectionEnable = 0;
    PreparedResponse prepared;
    DSPL::VecCplx64 taps;
    double ifLevelCorrectionAtOffsetFreq = 1.0;
  };
  struct KeptSpline {
    DSPL::VecReal64 x;
    DSPL::VecReal64 y;
    DSPL::VecReal64 xi;
    DSPL::VecReal64 out;
  };
  static constexpr std::size_t kKeptDesigns = 4;
  static constexpr std::size_t kKeptShifts = 2;  // the amplitude and the phase
  std::vector<KeptRFDesign> m_keptDesigns;
  std::vector<KeptSpline> m_keptShifts;

  // Auxiliary objects.
  std::unique_ptr<DSPL::Interpolation> m_spline;
  std::unique_ptr<DSPL::Interpolation> m_hermite;
  // ApplyToIQ's FIR: each block is filtered afresh (zero history, the start-up
  // transient included) by overlap-save fast convolution; it takes the taps
  // again only after a new design.
  std::unique_ptr<DSPL::SFIRFilter> m_blockFilter;
  bool m_blockFilterHasTaps = false;
  DSPL::FT m_ft;
  std::unique_ptr<DSPL::MinimumPhase> m_minimumPhase;
};

}  // namespace VYXBexel_API
