#include "platform/instrument/PrbsSources.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace VYX_API {

namespace {

constexpr double PRBS_TWO_PI = 6.28318530717958647692;
constexpr double PRBS_SAMPLE_RATE_HZ = 112e6;

// The IF normalisation comb: line 786 is the first at or above 43 MHz, the centre of the
// 915 lines of the channel reference (its entry 457).
constexpr std::int64_t CHANNEL_CENTRE_LINE = 786;
constexpr int CHANNEL_LINES = 915;
constexpr int CHANNEL_CENTRE_ENTRY = 457;
// The channel reference's end entries (level, phase).
constexpr double CHANNEL_FIRST_LEVEL = -5.529187580866784, CHANNEL_FIRST_PHASE = 4.421360473030785;
constexpr double CHANNEL_LAST_LEVEL = -11.450469615818015, CHANNEL_LAST_PHASE = 9.56366109007097;

// The high-resolution comb: the HDR reference's lines and its end entries.
constexpr std::int64_t HIRES_FIRST_LINE = 6288;
constexpr int HIRES_LINES = 7166 - 6288 + 1;
constexpr double HIRES_FIRST_LEVEL = -50.38076424314043, HIRES_FIRST_PHASE = 1.1212068900663767;
constexpr double HIRES_LAST_LEVEL = -51.092879884838574, HIRES_LAST_PHASE = 0.4012732267488285;

// A comb's period is made once per placement, but it is every line times every sample of
// the period (some 29 million steps for the high-resolution comb): checked by a sanitizer
// it takes seconds, the host's 1000 ms capture waits run out before the first frame
// comes, and the emulator's own vectors are all it touches.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PRBS_UNCHECKED_LOOP __attribute__((no_sanitize("address", "thread", "undefined")))
#else
#define PRBS_UNCHECKED_LOOP
#endif

// re[n] + j im[n] += (lineRe + j lineIm) e^(j 2 pi bin n / period), from the period's
// cosine and sine tables.
PRBS_UNCHECKED_LOOP
void AddPrbsLine(double* __restrict re, double* __restrict im, const double* __restrict cosine,
                 const double* __restrict sine, double lineRe, double lineIm, std::size_t bin, std::size_t period) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < period; ++n) {
    re[n] += lineRe * cosine[at] - lineIm * sine[at];
    im[n] += lineRe * sine[at] + lineIm * cosine[at];
    at += bin;
    if (at >= period) at -= period;
  }
}

bool RouteBit(std::uint16_t value, std::uint16_t bit) { return ((value >> bit) & 1u) != 0; }

// Entry i of n on the straight line from first to last.
double OnLine(double first, double last, int i, int n) {
  if (i == 0) return first;
  if (i == n - 1) return last;
  return first + (last - first) * static_cast<double>(i) / static_cast<double>(n - 1);
}

std::vector<PrbsSources::Line> ChannelLines() {
  std::vector<PrbsSources::Line> lines;
  const double centreLevel = OnLine(CHANNEL_FIRST_LEVEL, CHANNEL_LAST_LEVEL, CHANNEL_CENTRE_ENTRY, CHANNEL_LINES);
  for (int i = 0; i < CHANNEL_LINES; ++i) {
    lines.push_back({CHANNEL_CENTRE_LINE - CHANNEL_CENTRE_ENTRY + i,
                     PrbsSources::CHANNEL_CENTRE_DBM +
                         OnLine(CHANNEL_FIRST_LEVEL, CHANNEL_LAST_LEVEL, i, CHANNEL_LINES) - centreLevel,
                     OnLine(CHANNEL_FIRST_PHASE, CHANNEL_LAST_PHASE, i, CHANNEL_LINES)});
  }
  return lines;
}

std::vector<PrbsSources::Line> HighResolutionLines() {
  std::vector<PrbsSources::Line> lines;
  for (int i = 0; i < HIRES_LINES; ++i) {
    lines.push_back({HIRES_FIRST_LINE + i,
                     OnLine(HIRES_FIRST_LEVEL, HIRES_LAST_LEVEL, i, HIRES_LINES) - PrbsSources::HIRES_BELOW_REFERENCE_DB,
                     OnLine(HIRES_FIRST_PHASE, HIRES_LAST_PHASE, i, HIRES_LINES)});
  }
  return lines;
}

}  // namespace

std::optional<PrbsSources::Comb> PrbsSources::Routed(const RegisterFile& registers) {
  const std::uint16_t frontEnd = registers.Peek(REG_FRONT_END);
  const std::uint16_t reference = registers.Peek(REG_REFERENCE_CONTROL);
  if (!RouteBit(reference, PRBS_ENABLE_BIT) || RouteBit(reference, PRBS_RESET_BIT) ||
      !RouteBit(reference, PRBS_OUTPUT_DISABLE_BIT) || RouteBit(frontEnd, SOURCE_SELECT_BIT)) {
    return std::nullopt;
  }
  return RouteBit(reference, PRBS_HIRES_BIT) ? Comb::HighResolution : Comb::Channel;
}

double PrbsSources::SpacingHz(Comb comb) {
  return comb == Comb::Channel ? 112e6 / 2047.0 : 56e6 / 16383.0;
}

std::size_t PrbsSources::PeriodSamples(Comb comb) { return comb == Comb::Channel ? 2047 : 2 * 16383; }

const std::vector<PrbsSources::Line>& PrbsSources::Lines(Comb comb) {
  // Made once and never destroyed: the data path's threads may still fill frames while a
  // client's exit handlers run.
  static const std::vector<Line>* const channel = new std::vector<Line>(ChannelLines());
  static const std::vector<Line>* const hiRes = new std::vector<Line>(HighResolutionLines());
  return comb == Comb::Channel ? *channel : *hiRes;
}

const FrameGenerator::PeriodicSignal& PrbsSources::Place(Comb comb, const FrontEndModel::Settings& settings,
                                                         const SynthesizerDecoder::LoPlan& plan, double gainDb,
                                                         double tiltDbPerMHz, double centreHz,
                                                         double digitalIFHz) {
  const double spacing = SpacingHz(comb);
  const std::size_t period = PeriodSamples(comb);
  // Where a line lands, and whether the path mirrors it there (its phase then negated).
  auto place = [&](double rfHz, double& adcHz, bool& mirrored) {
    const FrontEndModel::Placement p = FrontEndModel::Place(rfHz, settings, plan);
    if (!p.decoded) {
      if (centreHz == 0.0) return false;
      adcHz = digitalIFHz + (rfHz - centreHz);
      mirrored = false;
      return adcHz > 0.0 && adcHz < PRBS_SAMPLE_RATE_HZ / 2.0;
    }
    if (!p.passed) return false;
    adcHz = p.adcHz;
    mirrored = FrontEndModel::Place(rfHz + 1.0, settings, plan).adcHz < adcHz;
    return true;
  };
  std::vector<Placed> placed;
  double carrier = 0.0;
  for (const Line& line : Lines(comb)) {
    const double rfHz = static_cast<double>(line.number) * spacing;
    double adcHz = 0.0;
    bool mirrored = false;
    if (!place(rfHz, adcHz, mirrored)) continue;
    if (placed.empty()) carrier = adcHz;
    // The lines keep their spacing through the path: each lies on a bin of the period
    // about the first.
    const double bins = (adcHz - carrier) / spacing;
    const double whole = std::round(bins);
    if (std::fabs(bins - whole) > 1e-3) continue;
    const long long k = static_cast<long long>(whole) % static_cast<long long>(period);
    const double amplitude =
        FrontEndModel::CountsOfDbm(line.levelDbm + gainDb + FrontEndModel::TiltDb(adcHz, settings, tiltDbPerMHz));
    const double phase = mirrored ? -line.phaseRad : line.phaseRad;
    placed.push_back({static_cast<std::size_t>(k < 0 ? k + static_cast<long long>(period) : k),
                      amplitude * std::cos(phase), amplitude * std::sin(phase)});
  }
  if (m_comb == comb && m_carrierHz == carrier && m_placed == placed) return m_signal;
  m_comb = comb;
  m_carrierHz = carrier;
  m_placed = std::move(placed);

  // One period of the lines about the carrier: sum of a e^(j 2 pi bin n / P).
  m_signal = FrameGenerator::PeriodicSignal{};
  if (m_placed.empty()) return m_signal;
  std::vector<double> cosine(period), sine(period), re(period, 0.0), im(period, 0.0);
  for (std::size_t n = 0; n < period; ++n) {
    cosine[n] = std::cos(PRBS_TWO_PI * static_cast<double>(n) / static_cast<double>(period));
    sine[n] = std::sin(PRBS_TWO_PI * static_cast<double>(n) / static_cast<double>(period));
  }
  for (const Placed& p : m_placed) AddPrbsLine(re.data(), im.data(), cosine.data(), sine.data(), p.re, p.im, p.bin, period);
  m_signal.carrierHz = carrier;
  m_signal.re.assign(re.begin(), re.end());
  m_signal.im.assign(im.begin(), im.end());
  return m_signal;
}

}  // namespace VYX_API
