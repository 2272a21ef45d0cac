#pragma once
// The analog front end of the emulated Orlin instrument: where a signal at the RF input
// lands in the ADC band and at what level, from the path registers, the attenuator and
// gain-block words and the synthesizer plan it received (OrlinSynthesizerDecoder).
//
// Signal path (the fields as the board has them):
//   LF path (0x32 bit 0): the input is sampled directly;
//   RF path: the 20 dB input attenuator (0x30 bit 0, in while the bit is clear), the
//     preamplifier (0x30 bit 3 puts it in the path, bit 4 powers it) and the mid-engine
//     amplifier (bits 5 and 6 likewise), the RF step attenuator, the preselector band
//     (0x33 bits 2:0, 1 to 7, 0 for band 8), the first mixer at LO1 (on either side of
//     the signal, as its frequency falls), the first IF filter that 0x34 bit 2 selects
//     (set: 2.44 GHz; clear: 1.25 GHz on PCB revisions 1 and 2, else 1.19 GHz), the second
//     mixer at LO2 and the second IF filter passing 112 to 168 MHz;
//   the converter samples at 112 MS/s (folding into 0 to 56 MHz); the data inversion
//   (0x40 bit 0) negates every other sample, which mirrors the band about 28 MHz.
// The preselector's bands (MHz) pass their range and 50 MHz beyond either edge: 1 up to
// 700, 2 700-1,850, 3 1,700-2,700, 4 2,700-3,700, 5 3,700-4,960, 6 4,960-5,700,
// 7 5,700-7,400, 8 7,400-8,100; the first IF filters pass 50 MHz on either side of their
// centre.  An amplifier put in the path without its power passes nothing.
//
// Nominal gain, input to ADC, in dB (the level constants of the board revision):
//   RF path: NominalPathGain + TwentyDbLoss with the attenuator in + MEAmpGain
//            + PreampGain with each amplifier in - RF attenuation + IF gain
//            (+ LowIFPathDelta on the low first IF)
//   LF path: LFPathGain + LF gain
//               revisions 1, 2   others
//   NominalPathGain     -8.5      -5.3
//   TwentyDbLoss       -14.4     -14.6
//   MEAmpGain           12.4      12.4
//   PreampGain           8.4      14.6
//   LowIFPathDelta      -1.3       5.3
//   LFPathGain          -7.5     -10.7
// with the chips as they take their words: the HMC624 RF attenuator (chip select 0x2) its
// six low bits inverted, (63 - c) x 0.5 dB; the ADL5201 IF gain block (0x10) its six low
// bits c, 20 - c / 2 dB; the AD8370 LF gain block (0x1) its vernier v (bits 6:0), 0.055744
// V/V a step, and its high-gain stage (bit 7, x 7.079458): 20 log10 of the product.  A
// chip never written counts 0 dB.  The ADC's full scale is 1 V peak (10 dBm, 32,767
// counts).  A test may add a gain offset per band (SetBandGainOffsetDb).
#include <array>
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/OrlinSynthesizerDecoder.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinFrontEndModel {
 public:
  static constexpr std::uint16_t SELECT_LF_GAIN = 0x0001;        // AD8370
  static constexpr std::uint16_t SELECT_RF_ATTENUATOR = 0x0002;  // HMC624
  static constexpr std::uint16_t SELECT_IF_GAIN = 0x0010;        // ADL5201
  static constexpr std::uint16_t REG_FRONT_END = 0x30;
  static constexpr std::uint16_t REG_LF_PATH = 0x32;
  static constexpr std::uint16_t REG_FILTER_BAND = 0x33;
  static constexpr std::uint16_t REG_FIRST_IF = 0x34;
  static constexpr std::uint16_t REG_DATA_PATH = 0x40;
  static constexpr double IF1_HIGH_HZ = 2.44e9;
  static constexpr double IF1_LOW_EARLY_HZ = 1.25e9;  // PCB revisions 1 and 2
  static constexpr double IF1_LOW_HZ = 1.19e9;
  // Bands of SetBandGainOffsetDb: 0 the LF path, 1 to 8 the preselector's.
  static constexpr int BANDS = 9;

  // The level constants of a board revision (dB).
  struct LevelConstants {
    double nominalPathGain;
    double twentyDbLoss;
    double meAmpGain;
    double preampGain;
    double lowIFPathDelta;
    double lfPathGain;
  };
  static LevelConstants LevelConstantsOf(std::uint8_t pcbRevision);

  // The settings the front end holds now.
  struct Settings {
    bool lfPath = false;
    bool twentyDbIn = false;
    bool preampIn = false;
    bool preampPowered = false;
    bool meAmpIn = false;
    bool meAmpPowered = false;
    int filterBand = 8;        // 1 to 8
    bool firstIFHigh = false;  // the 2.44 GHz first IF
    bool dataInversion = false;
    double rfAttenuationDb = 0.0;
    double ifGainDb = 0.0;
    double lfGainDb = 0.0;  // -infinity for a vernier of 0
  };
  using Placement = FrontEndModel::Placement;

  explicit OrlinFrontEndModel(const InstrumentSpec& spec);

  // The chips' words back at their power-on state; the band offsets stay.
  void PowerOn();
  // One single SPI transfer (the attenuator and the gain blocks).
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);

  Settings Read(const RegisterFile& registers) const;
  // Nominal gain from the input to the ADC (dB) at these settings, the band's offset
  // included.
  double GainDb(const Settings& settings) const;
  // The ADC frequency of an input at rfHz through the path and the plan.
  Placement Place(double rfHz, const Settings& settings, const OrlinSynthesizerDecoder::LoPlan& plan) const;
  // The centre of the first IF filter the settings select (Hz).
  double FirstIFHz(const Settings& settings) const;
  // The ADC frequency of a first IF through the second mixer of the plan; NaN while LO2's
  // words do not define its frequency.
  static double AdcOfFirstIF(double if1Hz, const Settings& settings, const OrlinSynthesizerDecoder::LoPlan& plan);

  // Test call: dB added to the gain while `band` is in use (0 the LF path, 1 to 8 the
  // preselector's bands); other bands are ignored.
  void SetBandGainOffsetDb(int band, double dB);
  // Test call: the element gains in place of the board revision's (a board whose parts
  // differ from the nominal ones); kept over a power-on.
  void SetLevelConstants(const LevelConstants& levels) { m_levels = levels; }
  const LevelConstants& Levels() const { return m_levels; }
  // Test call (a fault): an element stuck no longer follows its control; an amplifier
  // stays out of the path (passing the signal at 0 dB, powered or not), the RF attenuator
  // and the gain blocks at 0 dB whatever their words say.  Kept over a power-on.
  enum class Element { Preamp, MEAmp, RFAttenuator, IFGain, LFGain, Count };
  void SetStuck(Element element, bool stuck);
  bool Stuck(Element element) const;

 private:
  LevelConstants m_levels;
  bool m_earlyBoard;
  std::array<double, BANDS> m_bandOffsetDb{};
  std::array<bool, static_cast<std::size_t>(Element::Count)> m_stuck{};
  bool m_rfAttenuatorWritten = false;
  bool m_ifGainWritten = false;
  bool m_lfGainWritten = false;
  std::uint32_t m_rfAttenuatorWord = 0;
  std::uint32_t m_ifGainWord = 0;
  std::uint32_t m_lfGainWord = 0;
};

}  // namespace VYX_API
