#pragma once
// The instrument's data stream: 16,384-byte frames of 8,178 signed 16-bit real samples at
// 112 MS/s followed by a 28-byte footer.  The samples carry a signal model (tones at chosen
// IF frequencies plus noise, continuous in phase across frames and runs); the footer
// carries the frame descriptor register's value, a frame ID that grows by one per frame,
// the sample-clock time stamp of the first sample, the 1PPS mark every 112,000,000 ticks,
// one GNSS character per frame while the receiver has text, an optional hardware trigger
// and overrange flags.
//
// Footer (offsets from the frame start, little-endian): 16,356 u32 instrument word;
// 16,360 u8 GNSS byte (status 0x200); 16,362 u16 frame descriptor; 16,364 u32 frame ID;
// 16,368 u16 second-trigger index (0x100); 16,370 u16 trigger index (0x80); 16,372 u16
// 1PPS index (0x40); 16,374 u16 status; 16,376 u64 time stamp.
//
// Tones may also be given at a radio frequency: such a tone reaches the converter at the
// digital IF (28 MHz unless the model says otherwise) plus its distance from the centre
// frequency the host tuned to (SetCentre; no spectral inversion).  Until a centre is known,
// and for a tone that would land outside the first Nyquist zone (0 to 56 MHz, what the IF
// filter passes), it is not in the samples.
//
// The stream is made much faster than real time: SetModel precomputes the tones (one table
// of their sum over its period when every tone has a whole number of hertz and the sum
// repeats within PERIODIC_TABLE_LIMIT samples, otherwise each tone's rotation over a frame,
// turned by its phase at the frame's first sample) and the noise comes from a fixed table
// read in windows chosen by the sample tick, so that a frame costs a few vector passes, no
// transcendental function per sample and no heap allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/GnssSentences.h"

namespace VYX_API {

class EMULATOR_EXPORT FrameGenerator {
 public:
  static constexpr std::size_t FRAME_BYTES = 16384;
  static constexpr std::size_t SAMPLES = 8178;
  static constexpr std::uint64_t TICKS_PER_SECOND = 112000000;
  // Longest period of the tones' sum that is tabled whole (samples).
  static constexpr std::uint64_t PERIODIC_TABLE_LIMIT = 65536;

  struct Tone {
    double frequencyHz = 10e6;
    double amplitude = 8000.0;  // peak, in ADC counts
    double phaseRad = 0.0;
  };
  struct SignalModel {
    std::vector<Tone> tones{Tone{}};      // at ADC frequencies
    std::vector<Tone> rfTones;             // at radio frequencies (frequencyHz: RF)
    double digitalIFHz = 28e6;             // where the centre frequency lands in the ADC band
    double noiseRms = 16.0;               // ADC counts
    std::uint16_t extraStatus = 0;        // bits of 0x003E set in every frame
    bool gnss = true;                     // NMEA text, one character per frame
    std::int64_t triggerSample = -1;      // trigger this many samples after Run (-1: none)
    std::int64_t secondTriggerSample = -1;
    std::uint32_t instrumentWord = 0;
  };

  FrameGenerator();

  // Takes the model and precomputes its tables.
  void SetModel(const SignalModel& model);
  const SignalModel& Model() const { return m_model; }

  // The centre frequency the host tuned to (Hz): places the RF tones.  A change rebuilds
  // the tone tables; the tones stay continuous in phase (their phase follows the tick).
  void SetCentre(double centreHz);
  // The ADC frequency of an RF tone at the current centre; NaN while no centre is known.
  double AdcFrequencyOf(double rfHz) const;
  // Tones at ADC frequencies that the instrument's front end placed (its input tones as
  // the tuning and the gains put them), in addition to the model's; a change rebuilds the
  // tone tables (phase continuous, as for SetCentre).  SetModel keeps them.
  void SetPlacedTones(const std::vector<Tone>& tones);
  const std::vector<Tone>& PlacedTones() const { return m_placedTones; }
  // Placed tones that take over inside the next frame, from its sample `at` on (0 < at <
  // SAMPLES; phase continuous, as SetPlacedTones): a switch of the instrument's paths
  // timed by its sequencer.  They stay placed after that frame; several switches of one
  // frame take effect in the order given.
  void SwitchPlacedTonesAt(std::size_t at, std::vector<Tone> tones);
  // A periodic signal that the instrument's front end placed (an internal comb source):
  // the sample at tick t carries Re(e^(j 2 pi carrierHz t / 112 MHz) (re[p] + j im[p])),
  // p = t mod P, P = re.size() (im as long), so that a comb of lines 112 MHz / P apart
  // costs a few operations a sample.  Empty re: none.  A change rebuilds the tone tables
  // (phase continuous, as for SetCentre); SetModel keeps it.
  struct PeriodicSignal {
    double carrierHz = 0.0;
    std::vector<float> re;
    std::vector<float> im;
  };
  void SetPlacedPeriodic(PeriodicSignal signal);
  const PeriodicSignal& PlacedPeriodic() const { return m_placedPeriodic; }
  // Noise that the instrument's front end placed (an internal noise source): white noise of
  // unit variance of a stream of its own (a hash of the sample tick, so that no stretch of a
  // long capture repeats another) through a real FIR filter of these taps (odd count, in
  // ADC counts; one tap scales white noise), added to the tones.  Empty: none.  SetModel
  // keeps it.
  void SetPlacedNoise(std::vector<float> taps);
  const std::vector<float>& PlacedNoise() const { return m_placedNoise; }
  // While the instrument's input is switched away from the RF input (to an internal
  // source), the model's tones (at ADC and at radio frequencies) are not in the samples;
  // the placed tones, the placed periodic signal and the noise are.  Connected unless said otherwise; a change
  // rebuilds the tone tables.
  void SetInputConnected(bool connected);
  bool InputConnected() const { return m_inputConnected; }

  // Test data of the FPGA in place of the converter's samples: an incrementing 16-bit
  // count that goes on from frame to frame (the data-path test; the count starts at 0 with
  // each run), or the converter's checkerboard words 0xAAA8 and 0x5554 alternating.
  enum class TestData { None, Incrementing, Checkerboard };
  void SetTestData(TestData data) { m_testData = data; }
  // These bits of every checkerboard word are flipped (a data line fault; 0: none).
  void SetCheckerboardFlip(std::uint16_t bits) { m_checkerboardFlip = bits; }
  TestData GetTestData() const { return m_testData; }
  // Faults of the incrementing count, per run: the word at sample `badWordSample` of the
  // run (counted from its first sample) has a bit flipped; from frame `gapFrame` of the
  // run on, the count has skipped `gapWords` words (a gap at that frame's boundary).
  // -1: none.
  struct CountFaults {
    std::int64_t badWordSample = -1;
    std::int64_t gapFrame = -1;
    std::uint16_t gapWords = 5;
  };
  void SetCountFaults(const CountFaults& faults) { m_countFaults = faults; }

  // A run starts with its first sample at startTick.
  void Start(std::uint64_t startTick);
  // Writes the next frame of the run (FRAME_BYTES bytes at out).
  void Next(std::uint8_t* out, std::uint16_t descriptor);
  // The next `count` frame IDs are skipped (a gap the host's frame statistics must see).
  void SkipFrameIds(std::uint32_t count) { m_frameId += count; }
  // The last `count` frames made were never sent: the stream goes on with their IDs.
  void TakeBack(std::uint32_t count) {
    m_frameId -= count;
    m_framesThisRun -= count < m_framesThisRun ? count : m_framesThisRun;
  }

  std::uint64_t FramesThisRun() const { return m_framesThisRun; }
  std::uint32_t FrameId() const { return m_frameId; }
  std::uint64_t RunStartTick() const { return m_runStartTick; }
  // Samples after which the tabled tones repeat; 0 when they are not tabled whole.
  std::uint64_t TonePeriod() const { return m_tonePeriod; }

 private:
  // A tone without a short period: cos and sin of its phase advance over one frame.
  struct Rotation {
    Tone tone;
    std::vector<float> cosine;  // SAMPLES entries
    std::vector<float> sine;
  };

  void Prepare();
  // The tones' sum over the frame starting at tick t0 (null: no tones).
  const float* Tones(std::uint64_t t0);
  // Samples of the frame starting at t0 into out (SAMPLES little-endian int16); true when
  // one of them is beyond the converter's range.
  bool Samples(std::uint64_t t0, std::uint8_t* out);
  void QueueGnss(std::uint64_t second);

  // The test data of a frame into out (SAMPLES little-endian words).
  void TestDataSamples(std::uint8_t* out) const;

  SignalModel m_model;
  TestData m_testData = TestData::None;
  std::uint16_t m_checkerboardFlip = 0;
  CountFaults m_countFaults;
  std::vector<Tone> m_placedTones;
  struct ToneSwitch {
    std::size_t at;
    std::vector<Tone> tones;
  };
  std::vector<ToneSwitch> m_switches;  // of the next frame
  std::vector<std::uint8_t> m_switchWork;
  bool m_inputConnected = true;
  double m_centreHz = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t m_runStartTick = 0;
  std::uint64_t m_framesThisRun = 0;
  std::uint32_t m_frameId = 0;
  // The tones: the periodic table of their sum (TonePeriod() + SAMPLES entries, so that a
  // frame is read from one place) and the tones that rotate per frame.
  std::uint64_t m_tonePeriod = 0;
  std::vector<float> m_toneTable;
  std::vector<Rotation> m_rotations;
  // The placed periodic signal: its period followed by the first SAMPLES values again (a
  // frame is read from one place), and its carrier's rotation over a frame.
  PeriodicSignal m_placedPeriodic;
  std::vector<float> m_periodicRe;
  std::vector<float> m_periodicIm;
  Rotation m_carrier;
  // The placed noise's taps and its white noise over a frame and the taps' span before it.
  std::vector<float> m_placedNoise;
  std::vector<float> m_sourceWhite;
  std::vector<float> m_work = std::vector<float>(SAMPLES);
  std::array<std::int16_t, SAMPLES> m_samples{};
  // The receiver's text not yet sent.
  std::array<char, GnssSentences::MAX_SENTENCE_BYTES> m_gnssText{};
  std::size_t m_gnssNext = 0;
  std::size_t m_gnssEnd = 0;
};

}  // namespace VYX_API
