/*
 * Turns register values, serial chip words and a synthesizer plan into the ADC frequency and the
 * level of a signal at the input. OnSpiTransfer and OnModuleSwitchWrite keep the state that
 * arrives as events, and Read merges it with the current register values into a Settings snapshot.
 * The static functions work from their arguments alone, so a caller takes one snapshot and passes
 * it to Place, GainDb and TiltDb to get consistent answers.
 */
#include "platform/instrument/FrontEndModel.h"

#include <cmath>

namespace VYX_API {

namespace {

constexpr double NYQUIST_HZ = FrontEndModel::SAMPLE_RATE_HZ / 2.0;
// The second IF filter's pass band around 140 MHz: the converter's third Nyquist zone.
constexpr double IF2_LOW_HZ = 112e6;
constexpr double IF2_HIGH_HZ = 168e6;

bool Bit(std::uint16_t value, unsigned bit) { return ((value >> bit) & 1u) != 0; }

// Where a frequency lands in the converter's first Nyquist zone.
double Fold(double hz) {
  // The remainder by the sample rate drops whole zones, and the upper half then mirrors down: 140
  // MHz gives 28 MHz, 100 MHz gives 12 MHz.
  double f = std::fmod(std::fabs(hz), FrontEndModel::SAMPLE_RATE_HZ);
  if (f > NYQUIST_HZ) f = FrontEndModel::SAMPLE_RATE_HZ - f;
  return f;
}

}  // namespace

FrontEndModel::FrontEndModel(const InstrumentSpec& spec)
    : m_module(spec.mfcModule != MfcModule::None),
      m_module18GHz(spec.mfcModule == MfcModule::Ghz18RevA || spec.mfcModule == MfcModule::Ghz18RevB),
      m_ifAttenuatorHalfDb(spec.pcbRevision > 2) {}

// Clearing the written flags matters as much as clearing the words: a zero word would otherwise
// decode as a setting, for example 20 dB of IF gain.
void FrontEndModel::PowerOn() {
  m_relayIn = false;
  m_rfAttenuatorWritten = m_ifAttenuatorWritten = m_ifGainWritten = false;
  m_rfAttenuatorWord = m_ifAttenuatorWord = m_ifGainWord = 0;
}

void FrontEndModel::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  // The whole mask must match, so a transfer that selects several chips at once changes none of
  // them.
  switch (chipSelectMask) {
    case SELECT_RF_ATTENUATOR:
      m_rfAttenuatorWord = word;
      m_rfAttenuatorWritten = true;
      break;
    case SELECT_IF_ATTENUATOR:
      m_ifAttenuatorWord = word;
      m_ifAttenuatorWritten = true;
      break;
    case SELECT_IF_GAIN:
      m_ifGainWord = word;
      m_ifGainWritten = true;
      break;
    default:
      break;
  }
}

void FrontEndModel::OnModuleSwitchWrite(std::uint16_t value) {
  if (!m_module) return;
  // A latching relay: each coil's pulse moves it, the released state keeps it.
  if (Bit(value, 0)) m_relayIn = true;
  // Tested last, so a write with both bits set leaves the attenuator out.
  if (Bit(value, 1)) m_relayIn = false;
}

FrontEndModel::Settings FrontEndModel::Read(const RegisterFile& registers) const {
  Settings s;
  const std::uint16_t frontEnd = registers.Peek(REG_FRONT_END);
  s.lfPath = Bit(registers.Peek(REG_LF_PATH), 0);
  s.dataInversion = Bit(registers.Peek(REG_DATA_PATH), 0);
  const std::uint16_t enables = registers.Peek(REG_FIRST_IF_ENABLES);
  s.highFirstIF = Bit(enables, 2);
  s.lowFirstIF = Bit(enables, 1);
  s.pad = Bit(frontEnd, 0);
  const std::uint16_t moduleSwitches = registers.Peek(REG_MODULE_SWITCHES);
  const bool highBandSelect = m_module18GHz ? Bit(moduleSwitches, 3) : ((moduleSwitches >> 4) & 3u) == 2u;
  // Needs s.lfPath from above: the LF path overrides the module's switches.
  s.modulePath = m_module && !s.lfPath && highBandSelect && Bit(registers.Peek(REG_IF_SWITCHES), 1);
  if (s.modulePath) {
    s.moduleLo1Doubled = registers.Peek(REG_MODULE_BAND_INDEX) != 0 ||
                         ((registers.Peek(REG_MODULE_LO1_PATH) >> 6) & 0x1FFu) != 0;
    s.preamplifier = Bit(registers.Peek(m_module18GHz ? REG_MODULE_POWER_18 : REG_MODULE_POWER_32), 3);
    s.rfAttenuationDb = registers.Peek(REG_MODULE_ATTENUATOR) & 0x1Fu;
    s.module10dB = m_relayIn;
  } else {
    s.preamplifier = Bit(frontEnd, 4);
    s.rfAttenuationDb = m_rfAttenuatorWritten ? (m_rfAttenuatorWord & 0x7Fu) * 0.25 : 0.0;
  }
  if (m_ifAttenuatorWritten) {
    // The low byte is sign-extended before scaling: 0xDD is -35, which gives 17 dB in 0.5 dB steps
    // or 8.5 dB in 0.25 dB steps.
    const int code = static_cast<std::int8_t>(m_ifAttenuatorWord & 0xFFu);
    s.ifAttenuationDb = -(code + 1) * (m_ifAttenuatorHalfDb ? 0.5 : 0.25);
  }
  // Code 16 gives 12 dB, the reference gain.
  if (m_ifGainWritten) s.ifGainDb = (40.0 - static_cast<double>(m_ifGainWord & 0x3Fu)) / 2.0;
  return s;
}

double FrontEndModel::GainDb(const Settings& s) {
  double gain = (s.lfPath ? LF_PATH_GAIN_DB : RF_PATH_GAIN_DB) - s.rfAttenuationDb - (s.pad ? 20.0 : 0.0) +
                (s.preamplifier ? 25.0 : 0.0);
  if (s.lfPath) return gain;
  // The path gain already holds at the reference IF settings, so only deviations count. With
  // neither IF chip written this adds 17 - 12 = 5 dB.
  gain += -(s.ifAttenuationDb - REFERENCE_IF_ATTENUATION_DB) + (s.ifGainDb - REFERENCE_IF_GAIN_DB);
  if (s.modulePath && s.module10dB) gain -= 10.0;
  return gain;
}

double FrontEndModel::CountsOfDbm(double dBm) {
  // Amplitude, hence 20 dB per decade: -10 dBm gives about 3,277 counts. Levels above full scale
  // are not clamped here.
  return FULL_SCALE_COUNTS * std::pow(10.0, (dBm - FULL_SCALE_DBM) / 20.0);
}

bool FrontEndModel::SecondIfPasses(double if2Hz) { return if2Hz > IF2_LOW_HZ && if2Hz < IF2_HIGH_HZ; }

bool FrontEndModel::FirstIfPasses(double if1Hz, const Settings& s, double lo2Hz) {
  double centre = 0.0;
  if (s.highFirstIF != s.lowFirstIF) {
    centre = s.highFirstIF ? HIGH_FIRST_IF_HZ : LOW_FIRST_IF_HZ;
  } else {
    // Example: LO2 at 4.48 GHz serves 4.62 GHz, so the high filter is taken; a tie goes to the low
    // one.
    const double served = lo2Hz + SECOND_IF_HZ;
    centre = std::fabs(served - HIGH_FIRST_IF_HZ) < std::fabs(served - LOW_FIRST_IF_HZ) ? HIGH_FIRST_IF_HZ
                                                                                         : LOW_FIRST_IF_HZ;
  }
  return std::fabs(if1Hz - centre) <= FIRST_IF_WIDTH_HZ / 2.0;
}

double FrontEndModel::AdcOf(double sampledHz, bool dataInversion) {
  const double adc = Fold(sampledHz);
  return dataInversion ? NYQUIST_HZ - adc : adc;
}

double FrontEndModel::TiltDb(double adcHz, const Settings& s, double dBPerMHz) {
  if (s.lfPath || dBPerMHz == 0.0) return 0.0;
  // Mirroring is its own inverse, so this recovers the frequency before inversion: 20 MHz in the
  // samples was 36 MHz, 8 MHz above the centre.
  const double atConverter = s.dataInversion ? NYQUIST_HZ - adcHz : adcHz;
  return dBPerMHz * (atConverter - IF_CENTRE_AT_CONVERTER_HZ) / 1e6;
}

FrontEndModel::Placement FrontEndModel::Place(double rfHz, const Settings& s, const SynthesizerDecoder::LoPlan& plan) {
  Placement p;
  if (s.lfPath) {
    p.decoded = true;
    p.passed = rfHz > 0.0 && rfHz < NYQUIST_HZ;
    p.adcHz = AdcOf(rfHz, s.dataInversion);
    return p;
  }
  if (!plan.lo1.decoded || !plan.lo2.decoded) {
    // Only the first LO that failed is reported, LO1 before LO2.
    p.why = !plan.lo1.decoded ? "LO1 " + plan.lo1.fields : "LO2 " + plan.lo2.fields;
    return p;
  }
  p.decoded = true;
  const double lo1 = plan.lo1.hz * (s.modulePath && s.moduleLo1Doubled ? 2.0 : 1.0);
  // Absolute differences let the LO sit on either side of the signal. Example: 1 GHz with LO1 at
  // 5.62 GHz gives 4.62 GHz, and LO2 at 4.48 GHz then gives 140 MHz, which lands at 28 MHz.
  const double if1 = std::fabs(rfHz - lo1);
  const double if2 = std::fabs(if1 - plan.lo2.hz);
  p.passed = FirstIfPasses(if1, s, plan.lo2.hz) && SecondIfPasses(if2);
  // Filled in even when a filter rejects the signal, so callers must check `passed` before using
  // it.
  p.adcHz = AdcOf(if2, s.dataInversion);
  return p;
}

}  // namespace VYX_API
