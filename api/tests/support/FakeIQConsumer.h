#pragma once
// Stand-in IQ block consumer for the device libraries' alignment and self-test
// code: synthetic ADC captures of a CW tone at a given level and frequency or
// of a PRBS comb, with a settable acquisition status word and time stamp.
// A comb whose spacing divides the sample rate (the internal PRBS combs:
// 112 MHz / 2,047 and 56 MHz / 16,383) is computed over one period of its
// lines about the first and carried on that line's frequency, so that the
// long captures of the comb measurements take a moment, not minutes.
//
// The ADC is real-valued: the capture is computed in volts (50 ohm), turned
// into 16-bit converter codes (full scale 1 V = 32767) and handed out as
// code x scale, as the IQ block consumer does. The samples are computed
// without the signal library; to hand them over in its vectors a test
// installs the two small adapters below.

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

#include "api/consumers/IQConsumerInterface.h"

namespace VYX_API::test {

class FakeIQConsumer : public IQConsumerInterface {
 public:
  enum class Signal { None, CW, PRBSComb, Reflection };

  static constexpr double kSampleRateHz = 112e6;
  static constexpr double kFullScaleVolts = 1.0;

  Signal signal = Signal::CW;
  double cwLevelDbm = -10.0;          // power of the tone into 50 ohm
  double cwFrequencyHz = 10e6;
  double combSpacingHz = 56e6 / 16383.0;  // PRBS line spacing
  double combFirstLineHz = 21.5e6;
  int combLines = 64;
  double combLineLevelDbm = -50.0;    // power of each line
  // Per line, when given (as many as combLines): its power (dBm) and its phase (rad) at
  // sample 0, in place of combLineLevelDbm and the PRBS-9 phases.
  std::vector<double> combLevelsDbm;
  std::vector<double> combPhasesRad;
  double noiseVolts = 0.0;            // white noise RMS, deterministic per capture
  // Reflection: the tone of the CW fields up to sample reflectionStart, from
  // there on the same tone times reflectionGain (a bridge switched from its
  // reference to its reflection path inside one record).
  std::int64_t reflectionStart = 0;
  std::complex<double> reflectionGain{1.0, 0.0};
  ReturnStatus acqInfoStatus = 0;     // what GetAcqInfo answers when not 0
  bool captureValid = true;           // false: GetADCSamples answers 303
  std::uint16_t statusWord = 0;       // bit 0 ADC overrange, bits 1-3 and 11 unlocks
  std::uint64_t timestamp = 0;

  // Copy float samples into a signal-library vector and back.
  std::function<void(DSPL::VecReal32&, const std::vector<float>&)> writeSamples;
  std::function<std::vector<float>(const DSPL::VecReal32&)> readSamples;

  // The capture GetADCSamples hands out: count converter codes times scale.
  std::vector<float> Capture(std::int32_t count, float scale) const;
  // Converter codes (saturated to 16 bits) of the first count samples.
  std::vector<std::int16_t> Codes(std::int32_t count) const;
  // Power of samples in dBm: mean removed, 10 log10(mean square / 50) + 30.
  static double PowerDbm(const std::vector<float>& samples);

  ReturnStatus GetAcqInfo(ConsumerAcqInfo* out) override;
  ReturnStatus GetADCPower(double* dBm, const DSPL::VecReal32& samples) override;
  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                             std::uint64_t* timestampOut) override;

  int captures = 0;

 private:
  // volts += the comb of these lines (complex amplitudes in volts at sample 0).
  void AddComb(std::vector<double>& volts, const std::vector<std::complex<double>>& lines) const;
};

}  // namespace VYX_API::test
