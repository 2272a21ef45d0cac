/*
 * Turns path registers and stored SPI words into switch states, gains and a frequency placement.
 * OnSpiTransfer only records words; Read decodes them together with the registers into a Settings
 * snapshot, which GainDb, FirstIFHz and Place take as an argument. A snapshot does not follow
 * later writes, so Read has to run again after them. Stuck elements take effect in Read, level
 * constants and band offsets in GainDb.
 */
#include "platform/instrument/OrlinFrontEndModel.h"

#include <cmath>
#include <limits>

#include "platform/instrument/ChipWords.h"

namespace VYX_API {

namespace {

// What the filters pass beyond their band's edges or their centre (Hz).
constexpr double ORLIN_PRESELECTOR_SKIRT_HZ = 50e6;
constexpr double ORLIN_FIRST_IF_HALF_BAND_HZ = 50e6;
// The preselector's bands 1 to 8 (Hz).
struct OrlinPreselectorBand {
  double lowHz;
  double highHz;
};
// Indexed by filterBand - 1. Bands 2 and 3 overlap from 1,700 to 1,850 MHz, so the selected band,
// not the frequency, decides which row applies.
constexpr OrlinPreselectorBand ORLIN_PRESELECTOR[8] = {
    {0.0, 700e6},      {700e6, 1850e6},  {1700e6, 2700e6}, {2700e6, 3700e6},
    {3700e6, 4960e6},  {4960e6, 5700e6}, {5700e6, 7400e6}, {7400e6, 8100e6}};
// The AD8370's vernier step in its low-gain mode and its high-gain stage (V/V).
constexpr double AD8370_STEP = 0.055744;
constexpr double AD8370_HIGH_GAIN = 7.079458;

// The values follow the member order of LevelConstants; reordering that struct would silently swap
// gains.
constexpr OrlinFrontEndModel::LevelConstants ORLIN_EARLY_LEVELS = {-8.5, -14.4, 12.4, 8.4, -1.3, -7.5};
constexpr OrlinFrontEndModel::LevelConstants ORLIN_LEVELS = {-5.3, -14.6, 12.4, 14.6, 5.3, -10.7};

bool OrlinBit(std::uint16_t value, unsigned bit) { return ((value >> bit) & 1u) != 0; }

bool IsEarlyOrlinBoard(std::uint8_t pcbRevision) { return pcbRevision == 1 || pcbRevision == 2; }

}  // namespace

OrlinFrontEndModel::LevelConstants OrlinFrontEndModel::LevelConstantsOf(std::uint8_t pcbRevision) {
  return IsEarlyOrlinBoard(pcbRevision) ? ORLIN_EARLY_LEVELS : ORLIN_LEVELS;
}

OrlinFrontEndModel::OrlinFrontEndModel(const InstrumentSpec& spec)
    : m_levels(LevelConstantsOf(spec.pcbRevision)), m_earlyBoard(IsEarlyOrlinBoard(spec.pcbRevision)) {}

void OrlinFrontEndModel::PowerOn() {
  // The flags are needed because a zero word is a real setting, not 0 dB: it would decode to 31.5
  // dB of RF attenuation, 20 dB of IF gain and an LF block that passes nothing.
  m_rfAttenuatorWritten = m_ifGainWritten = m_lfGainWritten = false;
  m_rfAttenuatorWord = m_ifGainWord = m_lfGainWord = 0;
}

void OrlinFrontEndModel::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  // The whole mask is compared, so a transfer that selects two of these chips at once, such as
  // 0x0003, changes neither.
  switch (chipSelectMask) {
    case SELECT_RF_ATTENUATOR:
      m_rfAttenuatorWord = word;
      m_rfAttenuatorWritten = true;
      break;
    case SELECT_IF_GAIN:
      m_ifGainWord = word;
      m_ifGainWritten = true;
      break;
    case SELECT_LF_GAIN:
      m_lfGainWord = word;
      m_lfGainWritten = true;
      break;
    default:
      break;
  }
}

OrlinFrontEndModel::Settings OrlinFrontEndModel::Read(const RegisterFile& registers) const {
  Settings s;
  const std::uint16_t frontEnd = registers.Peek(REG_FRONT_END);
  s.lfPath = OrlinBit(registers.Peek(REG_LF_PATH), 0);
  s.twentyDbIn = !OrlinBit(frontEnd, 0);
  s.preampIn = OrlinBit(frontEnd, 3);
  s.preampPowered = OrlinBit(frontEnd, 4);
  s.meAmpIn = OrlinBit(frontEnd, 5);
  s.meAmpPowered = OrlinBit(frontEnd, 6);
  const unsigned band = registers.Peek(REG_FILTER_BAND) & 0x7u;
  // Keeps the band within 1 to 8, which the lookups in Place and GainDb rely on for their array
  // indexes.
  s.filterBand = band == 0 ? 8 : static_cast<int>(band);
  s.firstIFHigh = OrlinBit(registers.Peek(REG_FIRST_IF), 2);
  s.dataInversion = OrlinBit(registers.Peek(REG_DATA_PATH), 0);
  // Power is cleared along with the path bit, so a stuck amplifier adds no gain and also escapes
  // Place's check for an unpowered one.
  if (Stuck(Element::Preamp)) s.preampIn = s.preampPowered = false;
  if (Stuck(Element::MEAmp)) s.meAmpIn = s.meAmpPowered = false;
  if (m_rfAttenuatorWritten && !Stuck(Element::RFAttenuator)) {
    // Code 63 gives 0 dB, code 47 gives 8 dB and code 0 the full 31.5 dB.
    s.rfAttenuationDb = (63.0 - chipwords::Field(m_rfAttenuatorWord, 0, 6)) * 0.5;
  }
  // Higher codes lower the gain: 0 gives 20 dB, 40 gives 0 dB and 63 gives -11.5 dB.
  if (m_ifGainWritten && !Stuck(Element::IFGain)) s.ifGainDb = 20.0 - chipwords::Field(m_ifGainWord, 0, 6) * 0.5;
  if (m_lfGainWritten && !Stuck(Element::LFGain)) {
    const std::uint32_t vernier = chipwords::Field(m_lfGainWord, 0, 7);
    const double stage = chipwords::Field(m_lfGainWord, 7, 1) != 0 ? AD8370_HIGH_GAIN : 1.0;
    // Zero is handled apart because it has no finite level in dB; Place tests for the infinity.
    // Vernier 18 gives about 0.03 dB, and about 17.03 dB with the high-gain stage.
    s.lfGainDb = vernier == 0 ? -std::numeric_limits<double>::infinity()
                              : 20.0 * std::log10(vernier * AD8370_STEP * stage);
  }
  return s;
}

double OrlinFrontEndModel::GainDb(const Settings& s) const {
  if (s.lfPath) return m_levels.lfPathGain + s.lfGainDb + m_bandOffsetDb[0];
  // Amplifier power is not considered here, so a gain is meaningful only when Place reports the
  // signal as passed. With the later constants, amplifiers and input attenuator out, 10 dB of
  // attenuation, 20 dB of IF gain and the high first IF, the sum is -5.3 - 10 + 20 = 4.7 dB before
  // the band offset.
  return m_levels.nominalPathGain + (s.twentyDbIn ? m_levels.twentyDbLoss : 0.0) +
         (s.meAmpIn ? m_levels.meAmpGain : 0.0) + (s.preampIn ? m_levels.preampGain : 0.0) - s.rfAttenuationDb +
         s.ifGainDb + (s.firstIFHigh ? 0.0 : m_levels.lowIFPathDelta) + m_bandOffsetDb[s.filterBand];
}

double OrlinFrontEndModel::FirstIFHz(const Settings& s) const {
  if (s.firstIFHigh) return IF1_HIGH_HZ;
  return m_earlyBoard ? IF1_LOW_EARLY_HZ : IF1_LOW_HZ;
}

OrlinFrontEndModel::Placement OrlinFrontEndModel::Place(double rfHz, const Settings& s,
                                                        const OrlinSynthesizerDecoder::LoPlan& plan) const {
  Placement p;
  if (s.lfPath) {
    p.decoded = true;
    p.passed = rfHz > 0.0 && rfHz < FrontEndModel::SAMPLE_RATE_HZ / 2.0 && std::isfinite(s.lfGainDb);
    if (!std::isfinite(s.lfGainDb)) p.why = "AD8370 vernier 0: the LF gain block passes nothing";
    p.adcHz = FrontEndModel::AdcOf(rfHz, s.dataInversion);
    return p;
  }
  if (!plan.lo1.decoded || !plan.lo2.decoded) {
    p.why = !plan.lo1.decoded ? "LO1 " + plan.lo1.fields : "LO2 " + plan.lo2.fields;
    return p;
  }
  p.decoded = true;
  // The absolute differences allow either LO to lie above or below its input: 1 GHz with LO1 at
  // 3.44 GHz gives 2.44 GHz, and LO2 at 2.3 GHz then gives 140 MHz.
  const double if1 = std::fabs(rfHz - plan.lo1.hz);
  const double if2 = std::fabs(if1 - plan.lo2.hz);
  p.adcHz = AdcOfFirstIF(if1, s, plan);
  const OrlinPreselectorBand& band = ORLIN_PRESELECTOR[s.filterBand - 1];
  // Only the first obstacle is reported. The ADC frequency is already set, so a blocked signal
  // still tells where it would have landed.
  if (s.preampIn && !s.preampPowered) {
    p.why = "the preamplifier in the path (0x30 bit 3) without its power (bit 4)";
  } else if (s.meAmpIn && !s.meAmpPowered) {
    p.why = "the ME amplifier in the path (0x30 bit 5) without its power (bit 6)";
  } else if (rfHz < band.lowHz - ORLIN_PRESELECTOR_SKIRT_HZ || rfHz > band.highHz + ORLIN_PRESELECTOR_SKIRT_HZ) {
    p.why = chipwords::Text("outside preselector band %d", s.filterBand);
  } else if (std::fabs(if1 - FirstIFHz(s)) > ORLIN_FIRST_IF_HALF_BAND_HZ) {
    p.why = chipwords::Text("first IF %.6f MHz outside the %.0f MHz filter", if1 / 1e6, FirstIFHz(s) / 1e6);
  } else if (!FrontEndModel::SecondIfPasses(if2)) {
    p.why = chipwords::Text("second IF %.6f MHz outside 112 to 168 MHz", if2 / 1e6);
  } else {
    p.passed = true;
  }
  return p;
}

double OrlinFrontEndModel::AdcOfFirstIF(double if1Hz, const Settings& s, const OrlinSynthesizerDecoder::LoPlan& plan) {
  if (!plan.lo2.decoded) return std::numeric_limits<double>::quiet_NaN();
  return FrontEndModel::AdcOf(std::fabs(if1Hz - plan.lo2.hz), s.dataInversion);
}

void OrlinFrontEndModel::SetStuck(Element element, bool stuck) {
  const auto i = static_cast<std::size_t>(element);
  if (i < m_stuck.size()) m_stuck[i] = stuck;
}

bool OrlinFrontEndModel::Stuck(Element element) const {
  const auto i = static_cast<std::size_t>(element);
  return i < m_stuck.size() && m_stuck[i];
}

void OrlinFrontEndModel::SetBandGainOffsetDb(int band, double dB) {
  if (band >= 0 && band < BANDS) m_bandOffsetDb[static_cast<std::size_t>(band)] = dB;
}

}  // namespace VYX_API
