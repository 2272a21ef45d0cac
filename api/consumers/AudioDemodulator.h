#pragma once
// The demodulation chain of the audio feature, owned by AudioProcessing:
// mixes the wanted channel of the real 112 MHz IF to zero frequency with two
// table-driven mixers (a coarse one on the real samples, a fine one after
// the first decimation), decimates it by 14 (D14 on I and Q apart), by 25
// (S1) and, except in modes 2 and 3, by 5 (S2), filters the channel,
// detects it (FM, FM with 75 us de-emphasis, or AM), filters and DC-blocks
// the audio and resamples it to 32,000 per second: each block of 448,000 IF
// samples gives 128 audio samples.
//
// Modes (any value outside 0 to 4 takes mode 0's filters):
//   mode  after stage 1   channel  detector        audio        final
//   0     S2 to 64 kHz    C121     FM              A151[0..120] R2, by 2
//   1     S2              C101     FM              A121         R2
//   2     none (320 kHz)  C81      FM              A151         R10, by 10
//   3     none            C3       FM, de-emphasis A151         R10
//   4     S2              C121     AM              A121         R2
//
// The mixers are tables holding whole cycles (MixerTable), so that mixing
// costs two multiplications a sample and the phase runs on across blocks.
// A coarse frequency within 0.25 Hz of the channel needs no fine mixer; a
// residual below 100 Hz, a channel at 0 Hz and a channel below 56 Hz (whose
// exact table would have round(112e6 / f) entries, without bound as f falls)
// move the coarse mixer 200 Hz up and let the fine mixer take it back, so no
// table exceeds about 2,000,000 entries.
//
// Threads: every step runs on the processing thread of AudioProcessing,
// which reconfigures only while that thread is stopped.
#include <cstdint>

#include "api/consumers/CircularBuffer.h"
#include "api/consumers/MixerTable.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/FirstOrderIIRFilter.h"
#include "sigcore/dsp/FirstOrderRCLowPass.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/dsp/SFIRFilterDec.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT AudioDemodulator {
 public:
  static constexpr int kDecimation = 14;
  static constexpr int kBlockLength = 448000;     // IF samples per block (4 ms)
  static constexpr int kDecimatedLength = 32000;  // after D14
  static constexpr int kStage1Factor = 25;
  static constexpr int kStage1Length = 1280;      // after S1, per block in steady state
  static constexpr int kStage2Factor = 5;
  static constexpr int kStage2Length = 256;
  static constexpr int kOutputLength = 128;       // audio samples per block
  static constexpr int kUnconfiguredMode = 5;
  static constexpr int kResamplerSlots = 3841;
  static constexpr int kResamplerWindow = 21;
  static constexpr float kDcBlockerPole = 0.9991f;
  static constexpr float kDeemphasisSeconds = 75e-6f;
  static constexpr float kFmScale = 100.0f;
  // Mixer rules (Hz).
  static constexpr double kNoFineMixerHz = 0.25;
  static constexpr double kSmallResidualHz = 100.0;
  static constexpr double kResidualShiftHz = 200.0;

  AudioDemodulator();
  AudioDemodulator(const AudioDemodulator&) = delete;
  AudioDemodulator& operator=(const AudioDemodulator&) = delete;

  // A new channel: mixer frequency (Hz, negative taken as 0), IF sample rate
  // (Hz); clears the previous phase and the de-emphasis state.  SetMode then
  // builds the mixers.
  void Prepare(double mixerHz, double sampleRateHz);
  // Loads D14 into both decimators (clearing them), builds the mixers and,
  // for a mode other than the last one (or while that is still 5), rebuilds
  // the channel and audio filters and empties the histories and the
  // resampler ring.
  void SetMode(int mode);
  // The coarse and fine tables of the mixer frequency (both positions 0).
  void BuildMixers();

  // The coarse mixer over one block: i = in * cos, q = in * -sin from the
  // coarse position, which moves on by the block's length.  i and q are
  // sized to in.  No table (a sample rate that is not positive): i = in, q = 0.
  void MixCoarse(const DSPL::VecReal32& in, DSPL::VecReal32& i, DSPL::VecReal32& q);
  // D14 on I and Q: 1 / 14 of their length each.
  void Decimate(const DSPL::VecReal32& i, const DSPL::VecReal32& q, DSPL::VecReal32& di, DSPL::VecReal32& dq);
  // The fine mixer over the baseband block, in place.
  void MixFine(DSPL::VecCplx32& baseband);
  // The rest of the chain over one baseband block: output (kOutputLength
  // samples) receives the block's audio; answers how many samples are new.
  // After a rebuild the histories and the ring start empty and the first
  // block gives fewer (126 in modes 2 and 3, else 110); the samples it
  // did not produce are silence.
  int ProcessBlock(const DSPL::VecCplx32& baseband, DSPL::VecReal32& output);

  double GetMixerFrequency() const { return m_mixerFrequency; }
  double GetDecimatedRate() const { return m_decimatedRate; }
  double GetCoarseFrequency() const { return m_coarseFrequency; }
  int GetCoarseLength() const { return m_coarse.GetLength(); }
  double GetFineFrequency() const { return m_fineFrequency; }
  int GetFineLength() const { return m_fine.GetLength(); }
  int GetConfiguredMode() const { return m_configuredMode; }
  // 1,280 in modes 2 and 3, else 256.
  int GetBlockLength() const { return m_blockLength; }

 private:
  static bool SkipsStage2(int mode) { return mode == 2 || mode == 3; }
  // One decimating stage over `in` (count samples) appended to `history`
  // (fill samples kept): dot products of taps with windows starting every
  // factor samples, while a whole window remains; the rest stays for the
  // next block.  Answers the outputs written to out.
  static int DecimateStage(const DSPL::VecReal32& taps, int factor, const DSPL::Cplx32* in, int count,
                           DSPL::VecCplx32& history, int& fill, DSPL::Cplx32* out);
  void Detect(int mode);
  // The part of BuildMixers that builds; tells which tables it built.
  void BuildTables(bool& coarseBuilt, bool& fineBuilt);

  double m_mixerFrequency = 0.0;
  double m_sampleRate = 0.0;
  double m_decimatedRate = 0.0;
  double m_coarseFrequency = 0.0;
  MixerTable m_coarse;  // cosine and -sine parts
  DSPL::SFIRFilterDec m_decimateI;
  DSPL::SFIRFilterDec m_decimateQ;
  double m_fineFrequency = 0.0;
  MixerTable m_fine;  // complex phasors
  int m_configuredMode = kUnconfiguredMode;
  int m_blockLength = 0;
  DSPL::VecReal32 m_d14;
  DSPL::VecReal32 m_s1;
  DSPL::VecReal32 m_s2;
  DSPL::SFIRFilter m_channelFilter;
  DSPL::SFIRFilter m_audioFilter;
  DSPL::FirstOrderIIRFilter m_dcBlocker;
  DSPL::VecCplx32 m_stage1History;
  DSPL::VecCplx32 m_stage1Output;
  int m_stage1Fill = 0;
  DSPL::VecCplx32 m_stage2History;
  DSPL::VecCplx32 m_stage2Output;
  int m_stage2Fill = 0;
  CircularBuffer<float> m_resampler;
  float m_window[kResamplerWindow] = {};
  DSPL::VecReal32 m_resamplerTaps;
  int m_resamplerStep = 2;
  DSPL::VecCplx32 m_channelOutput;
  DSPL::VecReal32 m_detectorOutput;
  DSPL::VecReal32 m_audioOutput;
  DSPL::VecReal32 m_dcOutput;
  float m_previousPhase = 0.0f;
  DSPL::FirstOrderRCLowPass m_deemphasis;
};

}  // namespace VYX_API
