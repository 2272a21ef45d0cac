#include "platform/instrument/FrameGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/instrument/GnssSentences.h"
#include "platform/instrument/LittleEndian.h"

namespace VYX_API {

namespace {

constexpr double TWO_PI = 6.28318530717958647692;
constexpr double SAMPLE_RATE = 112e6;

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Deterministic noise of unit variance (sums of four uniforms), tabled once and picked by
// a hash of the sample tick, so the stream can be generated faster than real time.
constexpr std::size_t NOISE_TABLE = 1u << 16;

const std::vector<float>& NoiseTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(NOISE_TABLE);
    for (std::size_t i = 0; i < NOISE_TABLE; ++i) {
      const std::uint64_t r = SplitMix(i);
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>((r >> (16 * k)) & 0xFFFF) / 65535.0 - 0.5;
      t[i] = static_cast<float>(sum * 1.7320508075688772);  // sqrt(3): four uniforms of variance 1/12
    }
    return t;
  }();
  return table;
}

double Noise(const std::vector<float>& table, std::uint64_t tick) {
  return table[(tick * 0x9E3779B97F4A7C15ull) >> 48];  // Fibonacci hash to 16 bits
}

// Tone phase in cycles at an absolute tick, kept exact for long runs: the whole seconds
// and the remaining ticks are taken apart.
double Cycles(double frequencyHz, std::uint64_t tick) {
  const std::uint64_t seconds = tick / FrameGenerator::TICKS_PER_SECOND;
  const std::uint64_t rest = tick % FrameGenerator::TICKS_PER_SECOND;
  const double whole = std::fmod(std::fmod(frequencyHz, 1.0) * static_cast<double>(seconds), 1.0);
  return std::fmod(whole + frequencyHz * static_cast<double>(rest) / SAMPLE_RATE, 1.0);
}

}  // namespace

void FrameGenerator::Start(std::uint64_t startTick) {
  m_runStartTick = startTick;
  m_framesThisRun = 0;
}

void FrameGenerator::QueueGnss(std::uint64_t second) {
  if (!m_model.gnss) return;
  const std::string sentence = GnssSentences::Rmc(second);
  m_gnss.insert(m_gnss.end(), sentence.begin(), sentence.end());
}

void FrameGenerator::Next(std::uint8_t* out, std::uint16_t descriptor) {
  const std::uint64_t t0 = m_runStartTick + m_framesThisRun * SAMPLES;
  std::fill(m_work.begin(), m_work.end(), 0.0);
  for (const Tone& tone : m_model.tones) {
    const double start = TWO_PI * Cycles(tone.frequencyHz, t0) + tone.phaseRad;
    // Rotating phasor in plain arithmetic (std::complex multiplication carries NaN checks).
    double re = tone.amplitude * std::cos(start);
    double im = tone.amplitude * std::sin(start);
    const double c = std::cos(TWO_PI * tone.frequencyHz / SAMPLE_RATE);
    const double d = std::sin(TWO_PI * tone.frequencyHz / SAMPLE_RATE);
    for (std::size_t n = 0; n < SAMPLES; ++n) {
      m_work[n] += re;
      const double next = re * c - im * d;
      im = re * d + im * c;
      re = next;
    }
  }
  std::uint16_t status = m_model.extraStatus & 0x003E;
  const std::vector<float>& noise = NoiseTable();
  for (std::size_t n = 0; n < SAMPLES; ++n) {
    double v = m_work[n];
    if (m_model.noiseRms > 0.0) v += m_model.noiseRms * Noise(noise, t0 + n);
    if (v >= 32767.5 || v < -32768.5) {
      status |= 0x0002;  // ADC overrange
      v = std::clamp(v, -32768.0, 32767.0);
    }
    const auto q = static_cast<std::int32_t>(v < 0.0 ? v - 0.5 : v + 0.5);  // round half away
    LittleEndian::Put16(out + 2 * n, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(q, -32768, 32767))));
  }

  std::uint8_t* f = out + 2 * SAMPLES;
  std::fill(f, out + FRAME_BYTES, std::uint8_t{0});
  LittleEndian::Put32(f, m_model.instrumentWord);
  // The receiver's text of a second starts in the frame after its 1PPS edge.
  if (!m_gnss.empty()) {
    f[4] = static_cast<std::uint8_t>(m_gnss.front());
    m_gnss.pop_front();
    status |= 0x0200;
  }
  // 1PPS: the next whole second within this frame.
  const std::uint64_t nextSecondTick = (t0 + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND * TICKS_PER_SECOND;
  if (nextSecondTick < t0 + SAMPLES) {
    status |= 0x0040;
    LittleEndian::Put16(f + 16, static_cast<std::uint16_t>(nextSecondTick - t0));
    QueueGnss(nextSecondTick / TICKS_PER_SECOND);
  }
  auto mark = [&](std::int64_t sample, std::uint16_t bit, std::size_t offset) {
    if (sample < 0) return;
    const std::uint64_t tick = m_runStartTick + static_cast<std::uint64_t>(sample);
    if (tick >= t0 && tick < t0 + SAMPLES) {
      status |= bit;
      LittleEndian::Put16(f + offset, static_cast<std::uint16_t>(tick - t0));
    }
  };
  mark(m_model.triggerSample, 0x0080, 14);
  mark(m_model.secondTriggerSample, 0x0100, 12);
  LittleEndian::Put16(f + 6, descriptor);
  LittleEndian::Put32(f + 8, m_frameId);
  LittleEndian::Put16(f + 18, status);
  LittleEndian::Put64(f + 20, t0);
  ++m_frameId;
  ++m_framesThisRun;
}

}  // namespace VYX_API
