/*
 * Turns blocks of real 16-bit ADC samples into a decimated complex stream centred on zero
 * frequency. SetParameters picks the decimation and one of two mixing paths, and Init must follow
 * it to build the half-band filters, mixer tables and equaliser and to set the ready flag that the
 * block methods check. Each block then goes through Stage1Quarter or Stage1General, whichever Init
 * settled on, through DecimateStages once per rail, and as joined complex samples through
 * Mix2AndEqualise; the caller joins the rails. Blocks must arrive in stream order, because the
 * quarter-rate sign phase carries over from one to the next.
 */
#include "api/consumers/IQStreamDownConverter.h"

#include <algorithm>
#include <cmath>

#include "api/consumers/HalfBandTable.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

using DSPL::TargetLib;

namespace {

// Input blocks are multiples of this, so that every power-of-two decimation up to kMaxDecimation
// divides them without a remainder.
constexpr int kBlockGranule = 8192;
constexpr int kMaxDecimation = 8192;
constexpr double kBucketAtMaxDecimation = 9765.625;
// The quarter-rate path serves IF centres this close to a quarter of the ADC rate.
constexpr double kQuarterRateWindowHz = 1000000.0;
// Residuals below this are moved 200 Hz away, so that the second mixer never
// has to remove a tiny frequency.
constexpr double kSmallResidualHz = 100.0;
constexpr double kResidualShiftHz = 200.0;
// The impulse whose response gives the equaliser taps.
constexpr int kImpulseLength = 10000;
constexpr int kImpulseIndex = 5000;
constexpr float kEqualiserTrimRatio = 0.001f;

// Samples are consumed in pairs by the first decimation by two, so an odd count is refused. A null
// pointer is accepted only with a zero count.
bool ValidCount(const std::int16_t* samples, std::int32_t count) {
  return count >= 0 && count % 2 == 0 && (count == 0 || samples != nullptr);
}

void Fail(DSPL::VecReal32& a, DSPL::VecReal32& b) {
  a.Resize(0);
  b.Resize(0);
}

// (-1)^k for k = 0 .. n - 1, kept when long enough.
void EnsureAlternating(DSPL::VecReal32& v, int n) {
  // An entry depends only on its index, so a longer table also serves shorter blocks.
  if (v.GetSize() >= n) return;
  v.Resize(n);
  for (int k = 0; k < n; ++k) v[k] = (k % 2 == 0) ? 1.0f : -1.0f;
}

}  // namespace

IQStreamDownConverter::IQStreamDownConverter() = default;

// Bad input zeroes the decimation, which makes the next Init refuse; the other settings keep their
// earlier values. Good input takes effect in the block methods only after Init.
void IQStreamDownConverter::SetParameters(double ifCenterHz, double adcRateHz, double bandwidthHz,
                                          double gainScaling, std::int32_t inputBlockSize) {
  const double adcRate = DSPL::MathUtils::Round(adcRateHz);
  if (inputBlockSize <= 0 || inputBlockSize % kBlockGranule != 0 || adcRate != kAdcRateHz) {
    m_inputBlockSize = 0;
    m_decimation = 0;
    m_outputSampleRate = 0.0;
    m_outputBlockSize = 0;
    return;
  }
  m_ifCenterFrequency = ifCenterHz;
  m_adcSampleRate = adcRate;
  m_gainScaling = gainScaling;
  m_inputBlockSize = inputBlockSize;
  m_acqBandwidth = std::clamp(bandwidthHz, m_minBandwidth, m_maxBandwidth);

  int d = kMaxDecimation;
  double bucket = kBucketAtMaxDecimation;
  // Halves the decimation until the bucket covers the bandwidth. For 10 MHz, ten halvings take
  // 8192 down to 8 and the bucket up to 10,000,000, which is no longer exceeded. The d >= 3 test
  // stops the search at 2, since the first stage always decimates by two.
  while (m_acqBandwidth > bucket && d >= 3) {
    d /= 2;
    bucket *= 2.0;
  }
  m_decimation = d;
  m_bandwidthBucket = bucket;
  m_reportedBandwidth = m_acqBandwidth;
  m_outputSampleRate = m_adcSampleRate / d;
  m_outputBlockSize = inputBlockSize / d;
  m_quarterRatePath = std::fabs(ifCenterHz - kQuarterRateHz) < kQuarterRateWindowHz;
  m_generalPath = !m_quarterRatePath;
}

// Clears the ready flag whether or not the log mask lets the message through, so the block methods
// reject data until an Init succeeds.
void IQStreamDownConverter::Refuse(const char* reason) {
  m_ready = false;
  GlobalLogger& log = GLOGGER();
  if (log.isSetCurrentLogMask(LOG_ERROR | LOG_IQSTREAMCONSUMER)) {
    log.logMessage(LOG_ERROR | LOG_IQSTREAMCONSUMER,
                   "ERROR: IQStreamDownConverter::Init refused: %s (IF centre %.3f Hz, decimation %d, "
                   "input block %d)",
                   reason, m_ifCenterFrequency, m_decimation, m_inputBlockSize);
  }
}

bool IQStreamDownConverter::Init(double targetScale, double* scaleFactor, double* totalDelay) {
  // Cleared first and set only at the end, so a refusal halfway never leaves a half-built chain
  // marked ready.
  m_ready = false;
  if (m_decimation < 2) {
    Refuse("no valid decimation (input block size or ADC rate)");
    return false;
  }

  // Scaling: the first stage's taps carry the output scale.
  const double a = m_gainScaling / 32767.0 * 2.0;
  m_amplitudeScale = a;
  // The product of tap scale and returned scale factor is a in both cases. With a gain of 1, a is
  // about 0.000061: without a target the taps carry it and the factor is 1; with a target of 1 the
  // taps are unscaled and the factor is 0.000061.
  const double tapScale = targetScale > 0.0 ? targetScale : a;
  const double scale = targetScale > 0.0 ? a / targetScale : 1.0;

  m_firstStageDecimation = 2;
  m_remainingDecimation = m_decimation / 2;
  const HalfBandTable& first = HalfBandTable::FirstStage(m_remainingDecimation);
  const DSPL::VecReal32 firstTaps = first.EvenPhase(tapScale);
  const float firstCentre = static_cast<float>(first.GetCentre() * tapScale);
  for (HalfBandDecimator& rail : m_stage1) rail.SetTaps(firstTaps, firstCentre);
  m_firstStageDelay = first.GetDelay();
  double delay = m_firstStageDelay;

  // Counts the halvings left after the first stage: a decimation of 16 leaves 8, hence three later
  // stages.
  m_laterStageCount = 0;
  while ((1 << m_laterStageCount) < m_remainingDecimation) ++m_laterStageCount;
  for (int j = 0; j < m_laterStageCount; ++j) {
    const HalfBandTable& table = HalfBandTable::LaterStage(j, m_laterStageCount);
    const DSPL::VecReal32 taps = table.EvenPhase(1.0);
    for (auto& rail : m_later) rail[j].SetTaps(taps, static_cast<float>(table.GetCentre()));
    // Delays are summed in ADC samples. Stage j receives data already decimated by 2 << j, so one
    // sample of its delay counts as 2 for j = 0, 4 for j = 1, and so on.
    delay += static_cast<double>(table.GetDelay()) * static_cast<double>(2 << j);
  }

  if (!SetupMixers()) {
    Refuse("mixer table too long");
    return false;
  }
  if (!m_quarterRatePath && m_mix1.IsEmpty()) {
    Refuse("IF centre at or below 0 Hz outside the quarter-rate window leaves no first mixer");
    return false;
  }

  BuildEqualiser();
  if (m_eqTaps.GetSize() > 1) {
    // Long channel corrections take the overlap-save form: at decimation 2 a
    // direct 1,001-tap equaliser alone would need several cores.
    m_eqFilter.EnableFastConvolution();
    m_eqFilter.SetTaps(m_eqTaps);
    m_eqForm = EqualiserForm::Filter;
  } else if (m_eqTaps.GetSize() == 1) {
    m_eqSingleTap = m_eqTaps[0];
    m_eqForm = EqualiserForm::SingleTap;
  } else {
    m_eqForm = EqualiserForm::None;
  }
  // The equaliser runs at the output rate, so its delay is converted to ADC samples before joining
  // the sum: 5 samples at decimation 8 add 40.
  m_eqDelayAdc = m_decimation * m_eqDelay;
  m_totalDelay = delay + (m_eqEnabled.load() ? m_eqDelayAdc : 0.0);

  if (scaleFactor != nullptr) *scaleFactor = scale;
  if (totalDelay != nullptr) *totalDelay = m_totalDelay;
  // The block methods test this copy, so a later SetParameters cannot switch paths under filters
  // and mixers built for the other one.
  m_initQuarterPath = m_quarterRatePath;
  m_quarterSignPhase = 0;
  m_ready = true;
  return true;
}

// Splits the frequency shift between a first mixer ahead of the later stages and an optional
// second one at the output rate. Returns false when a table would not fit.
bool IQStreamDownConverter::SetupMixers() {
  // These two values suffice as a key: the path follows from the IF centre, and the bucket from
  // the decimation, which the output rate reveals because only one ADC rate is accepted.
  if (m_ifCenterFrequency == m_cacheIfCenter && m_outputSampleRate == m_cacheOutputRate) return true;
  m_mix1.Release();
  m_mix2.Release();
  m_mix1Frequency = 0.0;
  m_mix2Frequency = 0.0;
  // Drops the key before building, so a failed attempt is not taken for a finished one by the next
  // call.
  m_cacheIfCenter = -1.0;
  m_cacheOutputRate = -1.0;

  // c is the rate the first mixer runs at. The quarter-rate path applies it after the first
  // decimation by two, hence half the ADC rate, and d is then only the signed offset from the
  // quarter rate.
  const double c = m_quarterRatePath ? m_adcSampleRate / 2.0 : m_adcSampleRate;
  const double d = m_quarterRatePath ? m_ifCenterFrequency - kQuarterRateHz : std::max(0.0, m_ifCenterFrequency);

  MixerTable::Rational first = MixerTable::Approximate(std::fabs(d) / c, d);
  // What the table's rational frequency leaves over, in Hz. Up to the threshold below it is
  // tolerated and ends up in m_finalOffset.
  double r = d - first.frequency * c;
  const double threshold = m_bandwidthBucket >= 10000000.0 ? 0.1 : 0.01;
  bool second = false;
  // A frequency so close to zero that its exact period would not fit a table
  // is treated like a small residual.
  if (!first.Fits() || (std::fabs(r) >= threshold && std::fabs(r) < kSmallResidualHz)) {
    // With a residual of 30 Hz, the first mixer aims 200 Hz too high; if its table meets that
    // frequency exactly, r becomes -200 and the second mixer takes it back out.
    const double shifted = d + kResidualShiftHz;
    first = MixerTable::Approximate(std::fabs(shifted) / c, shifted);
    r = d - first.frequency * c;
    second = true;
  } else if (std::fabs(r) >= threshold) {
    second = true;
  }
  if (!first.Fits()) return false;

  MixerTable::Rational mix2;
  if (second) {
    // The second mixer works on fully decimated samples, so its frequency is taken relative to the
    // output rate.
    mix2 = MixerTable::Approximate(std::fabs(r) / m_outputSampleRate, r);
    if (!mix2.Fits()) return false;
  }

  m_mix1Frequency = first.frequency * c;
  // The first mixer is read as separate Cos and Sin arrays because the rails are still apart; the
  // second is read as complex phasors on the joined block.
  if (first.length > 0.0) m_mix1.Build(first, true);
  if (second && mix2.length > 0.0) {
    m_mix2Frequency = mix2.frequency * m_outputSampleRate;
    m_mix2.Build(mix2, false);
  }
  m_finalOffset = r - m_mix2Frequency;
  m_cacheIfCenter = m_ifCenterFrequency;
  m_cacheOutputRate = m_outputSampleRate;
  return true;
}

bool IQStreamDownConverter::Stage1Quarter(const std::int16_t* samples, std::int32_t count, DSPL::VecReal32& iOut,
                                          DSPL::VecReal32& qOut) {
  if (!m_ready || !m_initQuarterPath || !ValidCount(samples, count)) {
    Fail(iOut, qOut);
    return false;
  }
  const int m = count / 2;
  DSPL::VecReal32& u = m_mixed[0];
  DSPL::VecReal32& v = m_oddPhase;
  u.Resize(m);
  v.Resize(m);
  qOut.Resize(m);
  if (m > 0) {
    // The even and odd samples, as the real and imaginary parts of pairs.
    TargetLib::CplxToReal_16sc32f(reinterpret_cast<const DSPL::Cplx16*>(samples), u.DataPtr(), v.DataPtr(), m);
    // Mixing by exp(-j pi n / 2): the even samples are real with signs
    // (-1)^i, the odd ones imaginary with signs (-1)^(i+1), i counted along
    // the stream.
    EnsureAlternating(m_alternating, m + 2);
    // The table needs m + 2 entries, as a start phase of 1 plus the offset of 1 for the odd
    // samples reaches index m + 1. At phase 0, samples x0 to x3 become x0 and -x2 in u, -x1 and x3
    // in v.
    const float* signs = m_alternating.DataPtr(m_quarterSignPhase);
    TargetLib::Mul_32f_I(signs, u.DataPtr(), m);
    TargetLib::Mul_32f_I(signs + 1, v.DataPtr(), m);
    // An odd number of pairs flips the starting sign: after 6 samples the next one is n = 6, where
    // the mixing factor is -1.
    m_quarterSignPhase = (m_quarterSignPhase + m) % 2;
  }
  m_stage1[0].FilterEven(u, iOut);
  m_stage1[1].DelayOdd(v.DataPtr(), m, qOut.DataPtr());
  if (m_mix1.IsEmpty() || m == 0) return true;

  // The residual offset at the half rate: (I + jQ) * (cos + j sin), in one
  // pass over both rails.
  m_mix1.Walk(m, [&](int t, int at, int n) {
    TargetLib::MulSplit_32fc_I(m_mix1.Cos() + t, m_mix1.Sin() + t, iOut.DataPtr(at), qOut.DataPtr(at), n);
  });
  return true;
}

// Handles other IF centres by mixing at the full ADC rate before any filtering, which costs two
// full-length rails. Refuses to run if Init chose the quarter-rate path.
bool IQStreamDownConverter::Stage1General(const std::int16_t* samples, std::int32_t count, DSPL::VecReal32& iOut,
                                          DSPL::VecReal32& qOut) {
  if (!m_ready || m_initQuarterPath || m_mix1.IsEmpty() || !ValidCount(samples, count)) {
    Fail(iOut, qOut);
    return false;
  }
  DSPL::VecReal32& mixI = m_mixed[0];
  DSPL::VecReal32& mixQ = m_mixed[1];
  mixI.Resize(count);
  mixQ.Resize(count);
  if (count > 0) {
    TargetLib::Convert_16s32f(samples, mixI.DataPtr(), count);
    // The input is real, so both rails start from the same values and the integer conversion is
    // done once.
    TargetLib::Copy_32f(mixI.DataPtr(), mixQ.DataPtr(), count);
  }
  m_mix1.Walk(count, [&](int t, int at, int n) {
    TargetLib::Mul_32f_I(m_mix1.Cos() + t, mixI.DataPtr(at), n);
    TargetLib::Mul_32f_I(m_mix1.Sin() + t, mixQ.DataPtr(at), n);
  });
  m_stage1[0].Apply(mixI.DataPtr(), count, iOut);
  m_stage1[1].Apply(mixQ.DataPtr(), count, qOut);
  return true;
}

// Runs one rail through the remaining decimations by two. Filters and scratch buffers are held per
// rail, so a call for one leaves the other's alone. The length must be a multiple of 2 to the
// number of stages, such as 8 for three stages, so that each halving comes out even.
bool IQStreamDownConverter::DecimateStages(int rail, const DSPL::VecReal32& in, DSPL::VecReal32& out) {
  const int n = in.GetSize();
  if (!m_ready || rail < 0 || rail > 1 || n % (1 << m_laterStageCount) != 0) {
    out.Resize(0);
    return false;
  }
  if (m_laterStageCount == 0) {
    if (&out != &in) out = in;
    return true;
  }
  const DSPL::VecReal32* src = &in;
  for (int j = 0; j < m_laterStageCount; ++j) {
    // Intermediate results alternate between two buffers, so no stage after the first overwrites
    // the data it is reading; the last one writes straight to the output.
    DSPL::VecReal32& dst = (j == m_laterStageCount - 1) ? out : m_laterWork[rail][j % 2];
    m_later[rail][j].Apply(src->DataPtr(), src->GetSize(), dst);
    src = &dst;
  }
  return true;
}

bool IQStreamDownConverter::Mix2AndEqualise(DSPL::VecCplx32& block) {
  if (!m_ready) return false;
  DSPL::Cplx32* data = block.DataPtr();
  m_mix2.Walk(block.GetSize(),
              [&](int t, int at, int n) { TargetLib::Mul_32fc_I(m_mix2.Phasors() + t, data + at, n); });
  // The switch is read once per block, so a change takes effect at a block boundary.
  if (m_eqEnabled.load()) Equalise(block);
  return true;
}

void IQStreamDownConverter::Equalise(DSPL::VecCplx32& block) {
  switch (m_eqForm) {
    case EqualiserForm::Filter:
      m_eqFilter.Apply(block, false);
      break;
    case EqualiserForm::SingleTap:
      TargetLib::MulC_32fc_I(m_eqSingleTap, block.DataPtr(), block.GetSize());
      break;
    case EqualiserForm::None:
      break;
  }
}

void IQStreamDownConverter::FlushEqualiser() {
  // Only the filter form holds samples back between blocks; a single tap is a plain
  // multiplication.
  if (m_eqForm == EqualiserForm::Filter) m_eqFilter.Flush();
}

// Keeps the bare pointer, which BuildEqualiser calls through during Init. The object must
// therefore outlive later Init calls, and a new correction has no effect on the taps until then.
void IQStreamDownConverter::SetChannelCorrection(ChannelCorrectionBase* correction) {
  m_channelCorrection = correction;
  m_correctionPresent = correction != nullptr;
}

// Measures the correction by sending a unit impulse through it and keeps the significant part of
// the response as equaliser taps.
void IQStreamDownConverter::BuildEqualiser() {
  if (!m_correctionPresent || m_channelCorrection == nullptr) return;
  DSPL::VecCplx32 impulse(kImpulseLength);
  // The impulse sits mid-block so that response both before and after it is captured.
  impulse[kImpulseIndex] = DSPL::Cplx32{1.0f, 0.0f};
  DSPL::VecCplx32 response;
  // A correction that fails gives no response and so no taps.
  if (m_channelCorrection->ApplyToIQ(response, impulse) != 0) response.Resize(0);

  const int n = response.GetSize();
  DSPL::VecReal32 magnitude;
  DSPL::MathUtils::Abs(magnitude, response);
  float peak = 0.0f;
  if (n > 0) TargetLib::Max_32f(magnitude.DataPtr(), n, &peak);
  const float threshold = kEqualiserTrimRatio * peak;
  int first = 0;
  while (first < n && !(magnitude[first] > threshold)) ++first;
  // If nothing exceeds the threshold, as with an all-zero response, the whole range is kept. With
  // an empty response last stays at -1, the count is 0 and the taps are cleared.
  if (first == n) first = 0;
  int last = n - 1;
  while (last >= first && !(magnitude[last] > threshold)) --last;
  if (last < first) last = n - 1;

  const int count = last - first + 1;
  if (count > 0) {
    m_eqTaps.Import(response.DataPtr(first), count);
  } else {
    m_eqTaps.Resize(0);
  }
  m_eqTrim[0] = n;
  m_eqTrim[1] = first;
  m_eqTrim[2] = last;
  m_eqDelay = 0.0;
  if (count > 1) {
    float largest = 0.0f;
    int index = 0;
    TargetLib::MaxIndx_32f(magnitude.DataPtr(first), count, &largest, &index);
    // The delay is the position of the strongest tap within the trimmed range: a peak at 5000 with
    // the first kept sample at 4990 gives 10.
    m_eqDelay = index;
  }
}

int IQStreamDownConverter::GetLaterStageTapCount(int stage) const {
  if (stage < 0 || stage >= m_laterStageCount) return 0;
  // Rail 0 answers for both, since Init gives the two rails the same taps.
  return m_later[0][stage].GetTapCount();
}

const HalfBandDecimator& IQStreamDownConverter::GetLaterStage(int rail, int stage) const {
  // Out-of-range arguments are forced into the array. The clamp uses its capacity, not the number
  // of stages in use, so the result may be a stage that the current decimation does not run.
  return m_later[rail & 1][std::clamp(stage, 0, kMaxLaterStages - 1)];
}

}  // namespace VYX_API
