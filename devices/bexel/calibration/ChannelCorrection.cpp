// ChannelCorrection: construction, the loaders of the calibration engine,
// the settings of the interface and the status forms of the interpolators.
// The response assembly lies in ChannelCorrectionResponse.cpp, the filter
// design and the Lumo trace in ChannelCorrectionDesign.cpp.
#include "devices/bexel/calibration/ChannelCorrection.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "api/consumers/ExternalCorrectionBase.h"
#include "devices/bexel/calibration/ChannelCorrectionSteps.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/bexel/calibration/ReferenceTables.h"
#include "devices/bexel/calibration/RemovePhaseTrend.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "meascore/MinimumPhase.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/math/InterpolationFactory.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

using channel_correction::Guarded;
using channel_correction::Plus;
using VYX_API::GLOGGER;

namespace {

void LogError(const char* format, int value) {
  // The mask is tested first, so nothing reaches logMessage while error logging is off. The format
  // must hold exactly one %d, since a single int is passed on.
  if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR)) GLOGGER().logMessage(VYX_API::LOG_ERROR, format, value);
}

// The caller takes ownership of the returned object; the constructor puts it straight into a
// unique_ptr.
DSPL::Interpolation* MakeInterpolator(DSPL::InterpolationType type) {
  DSPL::InterpolationFactory factory;
  return factory.MakeInterpolation(type);
}

// The interpolator's status; a table without points, or with fewer
// ordinates than abscissae, is refused before it is read.
template <class Out, class Query>
int Interpolate(DSPL::Interpolation& interpolator, Out& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                const Query& xi) {
  // Surplus ordinates pass and missing ones do not: 5 abscissae with 6 ordinates go through, with
  // 4 they are refused. On refusal out keeps its old contents, so callers must test the status
  // before they use it.
  if (x.GetSize() == 0 || y.GetSize() < x.GetSize()) return DSPL::DSPL_ERR_INVALID_PARAMETER;
  return Guarded([&] { return interpolator.Interpolate(out, x, y, xi); });
}

void Zeros(DSPL::VecReal64& v, int n) {
  v.Resize(n);
  v.SetZero();
}

}  // namespace

// The header only forward-declares SFIRFilter and MinimumPhase, so the constructor and destructor
// have to be defined here, where the unique_ptr members see complete types.
ChannelCorrection::ChannelCorrection()
    : m_spline(MakeInterpolator(DSPL::InterpSpline)),
      m_hermite(MakeInterpolator(DSPL::InterpCubicHermite)),
      m_blockFilter(std::make_unique<DSPL::SFIRFilter>()),
      m_minimumPhase(std::make_unique<DSPL::MinimumPhase>()) {
  m_blockFilter->EnableFastConvolution();
}

ChannelCorrection::~ChannelCorrection() = default;

// ---- loaders -------------------------------------------------------------------------------

void ChannelCorrection::SetIFChannelResponse(std::uint8_t mode, const DSPL::VecReal64& freqs,
                                             const DSPL::VecReal64& ampl, double ifCentre, double responseOffset) {
  // These flags and the mode change before the table is checked, so even a refused table ends the
  // use of equalisation data and switches the mode.
  m_useEqualizationData = false;
  m_mode = mode;
  m_hasResponse = true;
  const int n = freqs.GetSize();
  // An empty table is dropped without a log entry, unlike the two refusals below.
  if (n == 0 || ampl.GetSize() == 0) {
    m_hasResponse = false;
    return;
  }
  if (ampl.GetSize() != n) {
    // Every step pairs the table's frequencies with its amplitudes.
    m_hasResponse = false;
    LogError("ERROR: ChannelCorrection::SetIFChannelResponse: %d frequencies but a different number of amplitudes, "
             "no channel response",
             n);
    return;
  }
  // Two points are enough to pass in mode 0 but not in mode 1.
  if (mode == kModeLF && n < 3) {
    // The near-DC model of the LF response is built from the first three points.
    m_hasResponse = false;
    LogError("ERROR: ChannelCorrection::SetIFChannelResponse: LF table of %d points (3 needed), no channel response",
             n);
    return;
  }
  // From here on both columns have n entries. A refused table never gets this far, so the earlier
  // table, centre and grid stay stored and only m_hasResponse tells that they are not to be used.
  m_tableFreqs = freqs;
  m_tableAmpl = ampl;
  m_ifCentreHz = ifCentre;
  m_responseOffset = responseOffset;
  // With a centre of 70 MHz, a table entry at 69 MHz lands at -1 MHz. Mode 1 works over absolute
  // input frequency and leaves the grid as it was.
  if (mode == kModeRF) m_grid = Plus(freqs, -ifCentre);
  // The zeros replace values computed for an earlier table, whose length may differ from the new
  // one.
  Zeros(m_flatness, m_grid.GetSize());
  Zeros(m_extResponse.onGrid, n);
  Zeros(m_extResponse.atOffset, n);
}

void ChannelCorrection::SetRFResponseRecord(std::uint8_t index, const DSPL::VecReal64& ifOffsets,
                                            const DSPL::VecReal64& rfFreqs, const DSPL::MatReal64& ampl) {
  // An index other than 1 falls back to record 0, which keeps the access inside the two-element
  // array.
  RFResponseRecord& record = m_rfResponse[index == 1 ? 1 : 0];
  record.ifOffsets = ifOffsets;
  record.rfFreqs = rfFreqs;
  record.ampl = ampl;
}

void ChannelCorrection::SetHighBandPhase(const DSPL::VecReal64& x, const DSPL::VecReal64& y, double a, double b,
                                         const DSPL::VecReal64& phase) {
  m_highBandPhase.x = x;
  m_highBandPhase.y = y;
  m_highBandPhase.a = a;
  m_highBandPhase.b = b;
  DSPL::VecCplx64 reference;
  // The reference is complex, but only its imaginary parts are used below, as the phase to
  // subtract.
  LoadChannelReference(reference);
  // The table comes from the instrument's flash: its length is not taken on trust.
  const int n = std::min(phase.GetSize(), reference.GetSize());
  DSPL::VecReal64& out = m_highBandPhase.phase;
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = phase[i] - reference[i].im;
  // The reference has to come off first, so that the trend is taken from the remaining difference
  // and not from the raw table.
  RemovePhaseTrend(out, true);
  // Empty data (a table that is not valid) leave the correction without
  // high-band phase, not with an empty one to interpolate from.
  m_highBandPhase.present = out.GetSize() > 0;
}

void ChannelCorrection::SetEqualizationData(std::uint8_t mode, const DSPL::VecReal32& freqs,
                                            const DSPL::VecReal32& ampl, const DSPL::VecReal32& phaseDeg) {
  m_mode = mode;
  // A recording's table: the three columns are used pairwise, so only the
  // entries all three hold are kept.
  const int n = std::min({freqs.GetSize(), ampl.GetSize(), phaseDeg.GetSize()});
  // Mode 1 tables already hold absolute input frequencies, so nothing is subtracted from them.
  const double freqOffset = mode == kModeRF ? kEqualizationIFCentreHz : 0.0;
  m_equalization.grid.Resize(n);
  m_equalization.ampl.Resize(n);
  m_equalization.phase.Resize(n);
  for (int i = 0; i < n; ++i) {
    // Widening to double before subtracting adds no further rounding; a float near 28 MHz already
    // resolves only 2 Hz. In mode 0 an entry at 28.5 MHz becomes 0.5 MHz.
    m_equalization.grid[i] = static_cast<double>(freqs[i]) - freqOffset;
    m_equalization.ampl[i] = -static_cast<double>(ampl[i]);
    // A stored phase of 90 degrees becomes -pi/2, just as an amplitude of 2 dB becomes -2 dB.
    m_equalization.phase[i] = -static_cast<double>(phaseDeg[i]) * std::numbers::pi / 180.0;
  }
  // The flag stays set until SetIFChannelResponse or SetHDREnable clears it.
  m_useEqualizationData = true;
  // Nothing is computed here; the two flags leave the filter and the trace to the next query that
  // needs them.
  m_filterNeedsDesign = true;
  m_lumoTraceNeedsUpdate = true;
}

// ---- settings -------------------------------------------------------------------------------

void ChannelCorrection::SetSampleRateAndBandwidth(double sampleRate, double bandwidth) {
  m_sampleRate = sampleRate;
  m_bandwidth = bandwidth;
}

void ChannelCorrection::SetIFOffsetFreq(double hz) { m_ifOffsetHz = hz; }

// The index is kept as the orientation flag, which decides whether the response is mirrored.
void ChannelCorrection::SetPathIndex(std::uint8_t index) { m_orientation = index; }

void ChannelCorrection::SetCenterFreq(double hz) { m_ctrFreqHz = hz; }

void ChannelCorrection::SetPreampSetting(int setting) { m_preampSetting = setting; }

void ChannelCorrection::SetIFNormCorrection(VYX_API::IFNormCorrectionBase* correction) {
  // A null pointer or another type gives null here. The object is not owned, so the caller must
  // keep it alive while it is attached.
  m_ifNorm = dynamic_cast<IFNormCorrection*>(correction);
}

void ChannelCorrection::SetMeasurementParams(double start, double spacing, int count, std::uint8_t /*flag*/,
                                             int /*preampSetting*/) {
  // The old triple must be saved before it is overwritten. The first call moves the initial -1
  // values into it, and a repeated call with equal arguments makes both triples equal.
  m_msmtParams.prevStart = m_msmtParams.start;
  m_msmtParams.prevSpacing = m_msmtParams.spacing;
  m_msmtParams.prevCount = m_msmtParams.count;
  m_msmtParams.start = start;
  m_msmtParams.spacing = spacing;
  m_msmtParams.count = count;
}

void ChannelCorrection::SetHDREnable(bool on) {
  m_hdrEnable = on ? 1 : 0;
  // This happens whether HDR is switched on or off.
  m_useEqualizationData = false;
  m_hasResponse = true;
}

void ChannelCorrection::SetHDRNormCorrection(VYX_API::HDRNormCorrectionBase* correction) {
  m_hdrNorm = dynamic_cast<HDRNormCorrection*>(correction);
}

void ChannelCorrection::SetCorrectionTable(std::shared_ptr<VYX_API::ExternalCorrectionBase> table) {
  // Unlike the two normalisation pointers, the table is held with shared ownership; a null pointer
  // detaches it.
  m_externalCorrection = std::move(table);
}

void ChannelCorrection::SetExternalGainDb(double gainDb) {
  m_extGain.gainDb = gainDb;
  // A gain of 20 dB is a voltage ratio of 10 and gives a factor of 0.1; 0 dB gives 1, the initial
  // value.
  m_extGain.correctionFactor = 1.0 / DSPL::UnitConversion::dB2VoltageRatio(gainDb);
}

void ChannelCorrection::SetIFFreqRange(double low, double high) {
  m_ifRangeLow = low;
  m_ifRangeHigh = high;
}

void ChannelCorrection::SetRFFreqRange(double low, double high) {
  m_rfRangeLow = low;
  m_rfRangeHigh = high;
}

// ---- interpolation with status ---------------------------------------------------------------

int ChannelCorrection::Spline(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                              const DSPL::VecReal64& xi) {
  // The template deduces the output and query types, so the vector and scalar forms share one
  // check and one status rule.
  return Interpolate(*m_spline, out, x, y, xi);
}

int ChannelCorrection::Spline(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi) {
  return Interpolate(*m_spline, out, x, y, xi);
}

int ChannelCorrection::Hermite(DSPL::VecReal64& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y,
                               const DSPL::VecReal64& xi) {
  return Interpolate(*m_hermite, out, x, y, xi);
}

int ChannelCorrection::Hermite(double& out, const DSPL::VecReal64& x, const DSPL::VecReal64& y, double xi) {
  return Interpolate(*m_hermite, out, x, y, xi);
}

}  // namespace VYXBexel_API
