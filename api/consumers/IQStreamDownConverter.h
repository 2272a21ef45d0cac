#pragma once
// The signal-processing core of IQ streaming: turns blocks of real int16 ADC
// samples at 112 MS/s into complex baseband samples at 112 MS/s / D (D a
// power of two from 2 to 8,192), centred on the instrument's IF centre
// frequency and optionally equalised with the channel correction.
//
// The work is split into stages that the streaming engine (IQStreamConsumer)
// runs on separate threads, each stage touching only its own state:
//  - the first stage mixes to baseband and decimates by 2, for the I and Q
//    rails together: Stage1Quarter when the IF centre lies within 1 MHz of a
//    quarter of the ADC rate (the mixer becomes sign changes and sample
//    selection, the residual offset is removed at the half rate), else
//    Stage1General (a table mixer at the ADC rate);
//  - DecimateStages runs the cascade of further half-band decimations by 2
//    for one rail;
//  - Mix2AndEqualise removes what the first mixer left of the offset and
//    runs the complex equaliser on the combined block.
// Every filter is a polyphase half-band (HalfBandDecimator) on the shared FIR
// kernels; the mixers replay exact periods of precomputed phasors
// (MixerTable).  All filter and mixer state carries from block to block, so
// consecutive blocks form one continuous stream: one call with two blocks
// gives the same bits as two calls with one block each.  The one exception
// is an equaliser long enough for the overlap-save form (SFIRFilter's fast
// form, from SFIRFilter::kFastTaps taps): its output is the same stream
// within single-precision rounding of the direct convolution (relative to
// the signal's RMS) whatever the cut into blocks, and the same bits for the
// same cut.
//
// Set-up: SetParameters (after every change of bandwidth, IF or rate), then
// Init at every streaming start.  The stage operations refuse to run (false,
// empty outputs) until an Init succeeded; Init refuses set-ups that cannot
// stream: no valid decimation (an input block size that is not a multiple of
// 8,192, an ADC rate other than 112 MS/s, no SetParameters yet) and an IF
// centre at or below 0 Hz outside the quarter-rate window (no first mixer).
// SetParameters, Init and BuildEqualiser run while no stage runs.

#include <atomic>
#include <cstdint>

#include "api/consumers/HalfBandDecimator.h"
#include "api/consumers/MixerTable.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class ChannelCorrectionBase;

class DEVICE_EXPORT IQStreamDownConverter {
 public:
  static constexpr int kMaxLaterStages = 12;
  static constexpr double kQuarterRateHz = 28000000.0;
  static constexpr double kAdcRateHz = 112000000.0;

  IQStreamDownConverter();
  IQStreamDownConverter(const IQStreamDownConverter&) = delete;
  IQStreamDownConverter& operator=(const IQStreamDownConverter&) = delete;

  // ifCenterHz: centre of the wanted band in the ADC signal; adcRateHz: input
  // rate (rounded to an integer, must be 112,000,000); bandwidthHz: requested
  // acquisition bandwidth (clamped to the limits); gainScaling: volts per ADC
  // full scale; inputBlockSize: ADC samples per block (a multiple of 8,192).
  // An invalid set-up leaves decimation, block sizes and output rate at 0.
  void SetParameters(double ifCenterHz, double adcRateHz, double bandwidthHz, double gainScaling,
                     std::int32_t inputBlockSize);

  // Builds the filters, mixers and equaliser for the current parameters and
  // clears the filter state.  targetScale > 0: integer output, samples in
  // ADC units times targetScale / 2 that *scaleFactor (gain scaling / 32767 *
  // 2 / targetScale) turns into volts; else float output in volts
  // (*scaleFactor 1).  *totalDelay: delay of the chain in ADC samples.  The
  // out pointers may be null.  False (outs untouched) for a set-up that
  // cannot stream, see above.
  bool Init(double targetScale, double* scaleFactor, double* totalDelay);

  // First stage: count ADC samples (count even) in, count / 2 per rail out.
  // Each variant runs only on its own path.
  bool Stage1Quarter(const std::int16_t* samples, std::int32_t count, DSPL::VecReal32& iOut,
                     DSPL::VecReal32& qOut);
  bool Stage1General(const std::int16_t* samples, std::int32_t count, DSPL::VecReal32& iOut,
                     DSPL::VecReal32& qOut);
  // The later half-band stages of one rail (0: I, 1: Q): out receives
  // 1 / 2^(later-stage count) of the input (whose size must be a multiple
  // of that factor); with no later stage the input is copied.
  bool DecimateStages(int rail, const DSPL::VecReal32& in, DSPL::VecReal32& out);
  // Second mixer and equaliser, in place.
  bool Mix2AndEqualise(DSPL::VecCplx32& block);
  // The equaliser alone, as installed by the last Init, in place.
  void Equalise(DSPL::VecCplx32& block);
  // Zeroes the equaliser filter's delay line.
  void FlushEqualiser();

  // Derives the equaliser taps from the channel correction (nothing without
  // one): the correction's response to an impulse, trimmed to the part above
  // 0.001 of its peak.  The taps take effect at the next Init.
  void BuildEqualiser();
  // The channel correction (not owned; null: none).
  void SetChannelCorrection(ChannelCorrectionBase* correction);
  // The final stage reads the switch for every block: the client may turn
  // it while the stream runs.
  void SetEnableEQ(bool enabled) { m_eqEnabled.store(enabled); }
  bool GetEnableEQ() const { return m_eqEnabled.load(); }

  // ---- read access ---------------------------------------------------------
  double GetMaxBandwidth() const { return m_maxBandwidth; }
  double GetMinBandwidth() const { return m_minBandwidth; }
  double GetReportedBandwidth() const { return m_reportedBandwidth; }
  double GetBandwidthBucket() const { return m_bandwidthBucket; }
  double GetOutputSampleRate() const { return m_outputSampleRate; }
  std::int32_t GetDecimation() const { return m_decimation; }
  std::int32_t GetInputBlockSize() const { return m_inputBlockSize; }
  std::int32_t GetOutputBlockSize() const { return m_outputBlockSize; }
  std::int32_t GetRemainingDecimation() const { return m_remainingDecimation; }
  bool IsQuarterRatePath() const { return m_quarterRatePath; }
  bool IsGeneralPath() const { return m_generalPath; }
  bool IsReady() const { return m_ready; }
  double GetAmplitudeScale() const { return m_amplitudeScale; }
  double GetFirstStageDelay() const { return m_firstStageDelay; }
  double GetTotalDelay() const { return m_totalDelay; }

  // The filter plan of the last Init: taps of the first stage's half-band and
  // of each later stage's.
  int GetFirstStageTapCount() const { return m_stage1[0].GetTapCount(); }
  std::int32_t GetLaterStageCount() const { return m_laterStageCount; }
  int GetLaterStageTapCount(int stage) const;
  const HalfBandDecimator& GetFirstStage(int rail) const { return m_stage1[rail & 1]; }
  const HalfBandDecimator& GetLaterStage(int rail, int stage) const;

  double GetFirstMixerFrequency() const { return m_mix1Frequency; }
  double GetSecondMixerFrequency() const { return m_mix2Frequency; }
  int GetFirstMixerTableLength() const { return m_mix1.GetLength(); }
  int GetSecondMixerTableLength() const { return m_mix2.GetLength(); }
  int GetFirstMixerPosition() const { return m_mix1.GetPosition(); }
  int GetSecondMixerPosition() const { return m_mix2.GetPosition(); }
  double GetFinalOffset() const { return m_finalOffset; }

  const DSPL::VecCplx32& GetEqualiserTaps() const { return m_eqTaps; }
  double GetEqualiserDelay() const { return m_eqDelay; }
  double GetEqualiserDelayAdc() const { return m_eqDelayAdc; }
  // Impulse-response length and the first and last kept index.
  std::int32_t GetEqualiserFullLength() const { return m_eqTrim[0]; }
  std::int32_t GetEqualiserFirst() const { return m_eqTrim[1]; }
  std::int32_t GetEqualiserLast() const { return m_eqTrim[2]; }

 private:
  enum class EqualiserForm { None, SingleTap, Filter };

  // Rebuilds the mixer tables when the IF centre or the output rate changed;
  // false when a needed table cannot be built.
  bool SetupMixers();
  void Refuse(const char* reason);

  double m_maxBandwidth = 40000000.0;
  double m_minBandwidth = 9765.625;
  double m_ifCenterFrequency = 0.0;
  double m_adcSampleRate = 0.0;
  double m_acqBandwidth = 0.0;
  double m_gainScaling = 1.0;
  std::int32_t m_inputBlockSize = 0;
  std::int32_t m_decimation = 0;
  double m_bandwidthBucket = 0.0;
  double m_reportedBandwidth = 0.0;
  double m_outputSampleRate = 0.0;
  std::int32_t m_outputBlockSize = 0;
  bool m_quarterRatePath = false;
  bool m_generalPath = true;
  std::int32_t m_firstStageDecimation = 2;
  std::int32_t m_remainingDecimation = 0;
  double m_firstStageDelay = 0.0;
  double m_amplitudeScale = 0.0;
  double m_totalDelay = 0.0;
  bool m_ready = false;
  bool m_initQuarterPath = false;  // the path the last Init set up

  // Mixers.
  double m_cacheIfCenter = -1.0;
  double m_cacheOutputRate = -1.0;
  double m_finalOffset = 0.0;
  double m_mix1Frequency = 0.0;
  MixerTable m_mix1;  // cosine and sine parts
  double m_mix2Frequency = 0.0;
  MixerTable m_mix2;  // complex phasors

  // Equaliser.
  ChannelCorrectionBase* m_channelCorrection = nullptr;
  bool m_correctionPresent = false;
  DSPL::VecCplx32 m_eqTaps;
  DSPL::SFIRFilter m_eqFilter;
  EqualiserForm m_eqForm = EqualiserForm::None;
  DSPL::Cplx32 m_eqSingleTap{1.0f, 0.0f};
  double m_eqDelay = 0.0;
  double m_eqDelayAdc = 0.0;
  std::atomic<bool> m_eqEnabled{true};
  std::int32_t m_eqTrim[3] = {0, 0, 0};

  // First stage (I, Q) and its work vectors.
  HalfBandDecimator m_stage1[2];
  DSPL::VecReal32 m_mixed[2];   // general path: the mixed rails at the ADC rate
  DSPL::VecReal32 m_oddPhase;   // quarter-rate path: the odd samples
  DSPL::VecReal32 m_alternating;  // +1 -1 +1 ...
  int m_quarterSignPhase = 0;     // parity of the next even/odd sample pair

  // Later stages: [rail][stage], and two work vectors per rail.
  std::int32_t m_laterStageCount = 0;
  HalfBandDecimator m_later[2][kMaxLaterStages];
  DSPL::VecReal32 m_laterWork[2][2];
};

}  // namespace VYX_API
