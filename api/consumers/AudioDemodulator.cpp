#include "api/consumers/AudioDemodulator.h"

#include <algorithm>
#include <cmath>

#include "api/consumers/AudioFilterTables.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

using DSPL::Cplx32;
using DSPL::TargetLib;

namespace {

// The phase difference is brought into range with the single-precision
// values of pi and 2 pi.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Whether the coarse mixer cannot meet f itself with a bounded table: its
// whole-cycle count would round to 0 (f below 56 Hz at 112 MHz, or 0).
bool BelowCoarseResolution(double ratio) { return !(DSPL::MathUtils::Round(ratio * 1000000.0) >= 1.0); }

}  // namespace

// The 250 and 75 extra history slots are for the samples a stage carries over, kept in front of a
// full new block.
AudioDemodulator::AudioDemodulator()
    : m_stage1History(kDecimatedLength + 250),
      m_stage1Output(kStage1Length),
      m_stage2History(kStage1Length + 75),
      m_stage2Output(kStage1Length),
      m_resampler(kResamplerSlots - 1) {
  m_d14 = AudioFilterTables::D14.ToVector();
  m_s1 = AudioFilterTables::S1.ToVector();
  m_s2 = AudioFilterTables::S2.ToVector();
  // Taps 1 and -1 cancel a constant level; a pole at 0.9991 puts the corner near 9 Hz at 64 kHz
  // and 46 Hz at 320 kHz.
  m_dcBlocker.SetTaps(1.0f, -1.0f, -kDcBlockerPole);
}

void AudioDemodulator::Prepare(double mixerHz, double sampleRateHz) {
  m_mixerFrequency = mixerHz;
  m_sampleRate = sampleRateHz;
  m_previousPhase = 0.0f;
  m_deemphasis.Flush();
  // 112 MHz / 14 gives 8 MHz, the rate the fine table is built for and from which Detect derives
  // the de-emphasis rate.
  m_decimatedRate = DSPL::MathUtils::Round(sampleRateHz / kDecimation);
}

void AudioDemodulator::SetMode(int mode) {
  m_decimateI.SetParams(m_d14, kDecimation, 0);
  m_decimateQ.SetParams(m_d14, kDecimation, 0);
  BuildMixers();
  bool rebuilt = false;
  // Mode 5 equals the unconfigured marker, so passing it rebuilds on every call; any other
  // repeated mode leaves filters and histories running.
  if (mode != m_configuredMode || m_configuredMode == kUnconfiguredMode) {
    using namespace AudioFilterTables;
    const AudioFilterTable* channel = &C121;
    DSPL::VecReal32 audio = A151.ToVector(kMode0AudioTaps);
    switch (mode) {
      case 1:
        channel = &C101;
        audio = A121.ToVector();
        break;
      case 2:
        channel = &C81;
        audio = A151.ToVector();
        break;
      case 3:
        channel = &C3;
        audio = A151.ToVector();
        break;
      case 4:
        audio = A121.ToVector();
        break;
      default:
        break;
    }
    m_channelFilter.SetTaps(channel->ToVector());
    m_audioFilter.SetTaps(audio);
    // Both choices end at 32 kHz: 320 kHz / 10 without stage 2, 64 kHz / 2 with it.
    m_resamplerTaps = SkipsStage2(mode) ? R10.ToVector() : R2.ToVector();
    m_resamplerStep = SkipsStage2(mode) ? 10 : 2;
    m_configuredMode = mode;
    rebuilt = true;
  }
  const int blockLength = SkipsStage2(mode) ? kStage1Length : kStage2Length;
  // The rebuilt flag matters between modes 2 and 3: their block length is equal, yet samples
  // filtered for the old mode must go.
  if (blockLength != m_blockLength || rebuilt) {
    m_resampler.Clear();
    m_stage1Output.Resize(kStage1Length);
    m_stage2Output.Resize(blockLength);
    m_channelOutput.Resize(blockLength);
    m_detectorOutput.Resize(blockLength);
    m_audioOutput.Resize(blockLength);
    m_dcOutput.Resize(blockLength);
    m_stage1Fill = 0;
    m_stage2Fill = 0;
    m_blockLength = blockLength;
  }
}

void AudioDemodulator::BuildMixers() {
  m_coarseFrequency = 0.0;
  m_fineFrequency = 0.0;
  // A table of the frequency it holds already is kept (a mode change keeps
  // the channel), so only a new channel computes a million phasors.
  bool coarseBuilt = false;
  bool fineBuilt = false;
  BuildTables(coarseBuilt, fineBuilt);
  // A table left from an earlier channel would still be mixed in, so one that was not built now is
  // released.
  if (!coarseBuilt) m_coarse.Release();
  if (!fineBuilt) m_fine.Release();
}

void AudioDemodulator::BuildTables(bool& coarseBuilt, bool& fineBuilt) {
  const double fs = m_sampleRate;
  const double fd = m_decimatedRate;
  // Without a sample rate there is nothing to mix with (and no table size).
  if (!(fs > 0.0) || !(fd > 0.0)) return;
  const double f = m_mixerFrequency > 0.0 ? m_mixerFrequency : 0.0;

  MixerTable::Rational coarse = MixerTable::Approximate(f / fs, 1.0);
  // What the fine mixer has to remove: positive when the coarse frequency lies below the channel,
  // negative when above.
  double d = f - coarse.frequency * fs;
  const bool tooLow = BelowCoarseResolution(f / fs);
  // Returning here leaves fineBuilt false, so BuildMixers drops the fine table. For 28 MHz at 112
  // MHz the ratio is 1/4 and nothing remains to correct.
  if (!tooLow && coarse.length > 0.0 && std::fabs(d) < kNoFineMixerHz) {
    if (coarse.Fits()) {
      m_coarse.Build(coarse, true);
      m_coarseFrequency = coarse.frequency * fs;
      coarseBuilt = true;
    }
    return;
  }
  if (tooLow || std::fabs(d) < kSmallResidualHz) {
    // A channel at 0 Hz gets a coarse mixer near 200 Hz, and d becomes about -200.
    coarse = MixerTable::Approximate((f + kResidualShiftHz) / fs, 1.0);
    d = f - coarse.frequency * fs;
  }
  if (coarse.length > 0.0 && coarse.Fits()) {
    m_coarse.Build(coarse, true);
    m_coarseFrequency = coarse.frequency * fs;
    coarseBuilt = true;
  }
  // The magnitude picks the fine frequency relative to the decimated rate; d goes along for its
  // sign, the direction of rotation.
  const MixerTable::Rational fine = MixerTable::Approximate(std::fabs(d) / fd, d);
  if (fine.length > 0.0 && fine.Fits()) {
    m_fine.Build(fine, false);
    m_fineFrequency = fine.frequency * fd;
    fineBuilt = true;
  }
}

void AudioDemodulator::MixCoarse(const DSPL::VecReal32& in, DSPL::VecReal32& i, DSPL::VecReal32& q) {
  const int n = in.GetSize();
  i.Resize(n);
  q.Resize(n);
  if (m_coarse.IsEmpty()) {
    TargetLib::Copy_32f(in.DataPtr(), i.DataPtr(), n);
    q.SetZero();
    return;
  }
  const float* x = in.DataPtr();
  float* pi = i.DataPtr();
  float* pq = q.DataPtr();
  const float* cosine = m_coarse.Cos();
  const float* sine = m_coarse.Sin();
  m_coarse.Walk(n, [&](int table, int data, int count) {
    TargetLib::Mul_32f(x + data, cosine + table, pi + data, count);
    TargetLib::Mul_32f(x + data, sine + table, pq + data, count);
  });
}

void AudioDemodulator::Decimate(const DSPL::VecReal32& i, const DSPL::VecReal32& q, DSPL::VecReal32& di,
                                DSPL::VecReal32& dq) {
  m_decimateI.Apply(di, i);
  m_decimateQ.Apply(dq, q);
}

void AudioDemodulator::MixFine(DSPL::VecCplx32& baseband) {
  const Cplx32* phasors = m_fine.Phasors();
  Cplx32* data = baseband.DataPtr();
  m_fine.Walk(baseband.GetSize(), [&](int table, int done, int count) {
    TargetLib::Mul_32fc_I(phasors + table, data + done, count);
  });
}

int AudioDemodulator::DecimateStage(const DSPL::VecReal32& taps, int factor, const Cplx32* in, int count,
                                    DSPL::VecCplx32& history, int& fill, Cplx32* out) {
  const int length = taps.GetSize();
  Cplx32* h = history.DataPtr();
  const int room = history.GetSize() - fill;
  const int take = count < room ? count : room;
  TargetLib::Copy_32fc(in, h + fill, take);
  const int stored = fill + take;
  int produced = 0;
  int position = 0;
  // With 23 samples stored, 10 taps and factor 5, windows start at 0, 5 and 10; 8 samples remain
  // from position 15. The taps must number at least factor, or fill could turn negative.
  while (stored - position >= length) {
    TargetLib::DotProd_32f32fc(taps.DataPtr(), h + position, length, &out[produced]);
    ++produced;
    position += factor;
  }
  fill = stored - position;
  // The ranges may overlap; a forward copy is correct because the destination lies before the
  // source.
  if (fill > 0) std::copy(h + position, h + stored, h);
  return produced;
}

void AudioDemodulator::Detect(int mode) {
  const int n = m_channelOutput.GetSize();
  if (mode == 4) {
    DSPL::MathUtils::Abs(m_detectorOutput, m_channelOutput);
    return;
  }
  DSPL::DSPUtils::Phase(m_detectorOutput, m_channelOutput);
  float* p = m_detectorOutput.DataPtr();
  // Starting from the last phase of the previous block avoids a click at each block boundary.
  float previous = m_previousPhase;
  for (int k = 0; k < n; ++k) {
    const float phase = p[k];
    float diff = phase - previous;
    // A step from 3.0 to -3.0 rad gives -6.0, which wraps to about 0.28, the short way round.
    if (diff > kPi) {
      diff -= kTwoPi;
    } else if (diff < -kPi) {
      diff += kTwoPi;
    }
    previous = phase;
    p[k] = diff;
  }
  m_previousPhase = previous;
  if (mode == 3) {
    // Mode 3 skips stage 2, so the detector runs at 8 MHz / 25 = 320 kHz.
    m_deemphasis.ComputeFilterCoefficients(kDeemphasisSeconds,
                                           static_cast<float>(m_decimatedRate / kStage1Factor));
    for (int k = 0; k < n; ++k) p[k] = m_deemphasis.Apply(p[k]);
  }
  // A 5 kHz offset at 64 kHz turns 0.49 rad per sample and comes out as about 49. AM returned
  // earlier and is not scaled.
  TargetLib::MulC_32f_I(kFmScale, p, n);
}

int AudioDemodulator::ProcessBlock(const DSPL::VecCplx32& baseband, DSPL::VecReal32& output) {
  const int mode = m_configuredMode;
  // Back to full size first, because a short block, such as the first after a rebuild, shrinks the
  // vector to n1 below.
  m_stage1Output.Resize(kStage1Length);
  const int n1 = DecimateStage(m_s1, kStage1Factor, baseband.DataPtr(), baseband.GetSize(), m_stage1History,
                               m_stage1Fill, m_stage1Output.DataPtr());
  m_stage1Output.Resize(n1);
  int n2 = n1;
  if (SkipsStage2(mode)) {
    m_stage2Output.Resize(n1);
    // Copied so that the channel filter reads the same vector in every mode.
    TargetLib::Copy_32fc(m_stage1Output.DataPtr(), m_stage2Output.DataPtr(), n1);
    m_stage2Fill = 0;
  } else {
    m_stage2Output.Resize(kStage2Length);
    n2 = DecimateStage(m_s2, kStage2Factor, m_stage1Output.DataPtr(), n1, m_stage2History, m_stage2Fill,
                       m_stage2Output.DataPtr());
    m_stage2Output.Resize(n2);
  }
  output.Resize(kOutputLength);
  int produced = 0;
  if (n2 > 0) {
    m_channelFilter.Apply(m_channelOutput, m_stage2Output, false);
    Detect(mode);
    m_audioFilter.Apply(m_audioOutput, m_detectorOutput, false);
    m_dcBlocker.Apply(m_dcOutput, m_audioOutput);
    // A block that does not fit the ring (it never happens in step) is dropped.
    m_resampler.Write(m_dcOutput.DataPtr(), n2);
    float* out = output.DataPtr();
    // Windows overlap: 21 samples are read but only the step is removed. With 19 left over and 256
    // new, step 2 yields 128 outputs and leaves 19 again.
    while (produced < kOutputLength && m_resampler.Count() >= kResamplerWindow) {
      m_resampler.Peek(m_window, kResamplerWindow);
      m_resampler.Skip(m_resamplerStep);
      TargetLib::DotProd_32f(m_resamplerTaps.DataPtr(), m_window, kResamplerWindow, &out[produced]);
      ++produced;
    }
  }
  if (produced < kOutputLength) TargetLib::Set_32f(0.0f, output.DataPtr(produced), kOutputLength - produced);
  return produced;
}

}  // namespace VYX_API
