#pragma once
// The analog front end of the emulated Bexel/Cazmir instrument: where a signal at the RF
// input lands in the ADC band and at what level, from the switch registers, attenuator
// and gain-block words and the synthesizer plan it received.
//
// Signal path (the switches as the board has them):
//   LF path (register 0x31 bit 0): the input is sampled directly;
//   RF path: the first mixer at LO1 (on the high-band module's path at twice LO1 when the
//     module's LO1 doubler path is selected: a band index in 0x282C, or a non-zero
//     doubler field 0x2828 bits 14:6), a first IF filter 100 MHz wide around the high
//     first IF (4.62 GHz, selected by 0x32 bit 2) or the low one (1.26 GHz, 0x32 bit 1;
//     with neither or both selected, the one the second LO serves: LO2 + 140 MHz nearer),
//     which rejects what lies outside it by far more than 60 dB (it does not reach the
//     converter: neither the second mixer's image two second IFs away nor any other),
//     the second mixer at LO2, the second IF filter
//     passing 112 to 168 MHz; the module's path is in use when the module is fitted, its
//     high-band select is set (0x2820 bit 3 on the 18 GHz module, bits 5:4 = 2 on the
//     32 GHz module) and the main board takes its IF (0x34 bit 1);
//   the converter samples at 112 MS/s (folding into 0 to 56 MHz); the data inversion
//   (0x40 bit 0) negates every other sample, which mirrors the band about 28 MHz.
//
// A test may tilt the IF channel (TiltDb): the gain then changes across the IF band.
//
// Nominal gain, input to ADC, in dB:
//   RF path: 17.3 - RF attenuation - 20 x pad + 25 x preamplifier
//            - (IF attenuation - 17) + (IF gain - 12) [- 10 x module 10 dB attenuator]
//   LF path: 18.1 - RF attenuation - 20 x pad + 25 x preamplifier
// with the pad 0x30 bit 0 and, on the main board's paths, the preamplifier 0x30 bit 4
// and the RF attenuator of chip select 0x8 (code x 0.25 dB); on the module's path the
// module's preamplifier (0x280A bit 3 on the 18 GHz module, 0x2810 bit 3 on the 32 GHz
// one), its step attenuator (0x2822 bits 4:0, dB) and its latching 10 dB relay (0x2820:
// a pulse on bit 0 switches it in, on bit 1 out).  IF attenuator (chip select 0x10; PCB
// revisions above 2: signed code c, -(c + 1) x 0.5 dB; others -(c + 1) x 0.25 dB) and IF
// gain block (chip select 0x1: 6-bit code c, (40 - c) / 2 dB) as the chips take their
// words.  A chip never written counts 0 dB.  The ADC's full scale is 1 V peak (10 dBm,
// 32,767 counts).
#include <cstdint>
#include <string>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/RegisterFile.h"
#include "platform/instrument/SynthesizerDecoder.h"

namespace VYX_API {

class EMULATOR_EXPORT FrontEndModel {
 public:
  static constexpr std::uint16_t SELECT_IF_GAIN = 0x0001;
  static constexpr std::uint16_t SELECT_RF_ATTENUATOR = 0x0008;
  static constexpr std::uint16_t SELECT_IF_ATTENUATOR = 0x0010;
  static constexpr std::uint16_t REG_FRONT_END = 0x30;
  static constexpr std::uint16_t REG_LF_PATH = 0x31;
  static constexpr std::uint16_t REG_IF_SWITCHES = 0x34;
  static constexpr std::uint16_t REG_FIRST_IF_ENABLES = 0x32;
  static constexpr std::uint16_t REG_DATA_PATH = 0x40;
  static constexpr std::uint16_t REG_MODULE_POWER_18 = 0x280A;
  static constexpr std::uint16_t REG_MODULE_POWER_32 = 0x2810;
  static constexpr std::uint16_t REG_MODULE_SWITCHES = 0x2820;
  static constexpr std::uint16_t REG_MODULE_ATTENUATOR = 0x2822;
  static constexpr std::uint16_t REG_MODULE_LO1_PATH = 0x2828;
  static constexpr std::uint16_t REG_MODULE_BAND_INDEX = 0x282C;
  static constexpr double RF_PATH_GAIN_DB = 17.3;
  static constexpr double LF_PATH_GAIN_DB = 18.1;
  static constexpr double REFERENCE_IF_ATTENUATION_DB = 17.0;
  static constexpr double REFERENCE_IF_GAIN_DB = 12.0;
  static constexpr double FULL_SCALE_DBM = 10.0;
  static constexpr double FULL_SCALE_COUNTS = 32767.0;
  static constexpr double SAMPLE_RATE_HZ = 112e6;
  // The first IF filters' centres and their common width.
  static constexpr double HIGH_FIRST_IF_HZ = 4.62e9;
  static constexpr double LOW_FIRST_IF_HZ = 1.26e9;
  static constexpr double FIRST_IF_WIDTH_HZ = 100e6;
  static constexpr double SECOND_IF_HZ = 140e6;

  // The settings the front end holds now.
  struct Settings {
    bool lfPath = false;
    bool modulePath = false;
    bool moduleLo1Doubled = false;
    bool dataInversion = false;
    bool highFirstIF = false;  // 0x32 bit 2
    bool lowFirstIF = false;   // 0x32 bit 1
    bool preamplifier = false;
    bool pad = false;
    bool module10dB = false;
    double rfAttenuationDb = 0.0;
    double ifAttenuationDb = 0.0;
    double ifGainDb = 0.0;
  };
  // Where one input frequency lands.  `decoded`: the synthesizer plan gave the
  // frequencies the path needs (else `why` says which did not); `passed`: the path lets it
  // through to the converter, at `adcHz`.
  struct Placement {
    bool decoded = false;
    bool passed = false;
    double adcHz = 0.0;
    std::string why;
  };

  explicit FrontEndModel(const InstrumentSpec& spec);

  void PowerOn();
  // One single SPI transfer (the attenuators and the IF gain block).
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);
  // A write to the module's switch register (the 10 dB relay's pulses).
  void OnModuleSwitchWrite(std::uint16_t value);

  Settings Read(const RegisterFile& registers) const;
  // Nominal gain from the input to the ADC (dB) at these settings.
  static double GainDb(const Settings& settings);
  // Peak ADC counts of a sine of `dBm` at the ADC.
  static double CountsOfDbm(double dBm);
  // The ADC frequency of an input at rfHz through the path and the plan.
  static Placement Place(double rfHz, const Settings& settings, const SynthesizerDecoder::LoPlan& plan);
  // The converter's end of a path: whether the second IF filter (112 to 168 MHz) passes
  // if2Hz, and where a frequency that reaches the converter lands in the samples (folded
  // at 112 MS/s into 0 to 56 MHz, mirrored about 28 MHz with the data inversion).
  static bool SecondIfPasses(double if2Hz);
  // Whether the first IF filter in use passes if1Hz, with the second LO at lo2Hz.
  static bool FirstIfPasses(double if1Hz, const Settings& settings, double lo2Hz);
  static double AdcOf(double sampledHz, bool dataInversion);
  // The IF channel's tilt (a test's, dB per MHz) at a signal the path places at adcHz:
  // dBPerMHz for each MHz the signal lies above the IF centre, 140 MHz in the second IF,
  // 28 MHz at the converter before the data inversion mirrors the band (so that with the
  // inversion on the tilt shows mirrored in the samples); 0 on the LF path, which has no IF.
  static double TiltDb(double adcHz, const Settings& settings, double dBPerMHz);
  static constexpr double IF_CENTRE_AT_CONVERTER_HZ = 28e6;

 private:
  bool m_module;
  bool m_module18GHz;
  bool m_ifAttenuatorHalfDb;  // the DAT31R5 (0.5 dB steps) rather than the HMC759 (0.25 dB)
  bool m_relayIn = false;
  bool m_rfAttenuatorWritten = false;
  bool m_ifAttenuatorWritten = false;
  bool m_ifGainWritten = false;
  std::uint32_t m_rfAttenuatorWord = 0;
  std::uint32_t m_ifAttenuatorWord = 0;
  std::uint32_t m_ifGainWord = 0;
};

}  // namespace VYX_API
