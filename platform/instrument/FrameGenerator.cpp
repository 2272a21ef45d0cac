#include "platform/instrument/FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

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

// Deterministic noise of unit variance for one sample tick (sum of four uniforms).
double Noise(std::uint64_t tick) {
  const std::uint64_t r = SplitMix(tick);
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) sum += static_cast<double>((r >> (16 * i)) & 0xFFFF) / 65535.0 - 0.5;
  return sum * 1.7320508075688772;  // sqrt(3): four uniforms of variance 1/12
}

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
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
  const unsigned t = static_cast<unsigned>((second + 12 * 3600) % 86400);
  char body[96];
  std::snprintf(body, sizeof body, "GPRMC,%02u%02u%02u.00,A,4807.038,N,01131.000,E,0.0,0.0,010126,,,A",
                t / 3600, (t / 60) % 60, t % 60);
  unsigned sum = 0;
  for (const char* c = body; *c != '\0'; ++c) sum ^= static_cast<unsigned char>(*c);
  char sentence[128];
  std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
  for (const char* c = sentence; *c != '\0'; ++c) m_gnss.push_back(*c);
}

void FrameGenerator::Next(std::uint8_t* out, std::uint16_t descriptor) {
  const std::uint64_t t0 = m_runStartTick + m_framesThisRun * SAMPLES;
  std::fill(m_work.begin(), m_work.end(), 0.0);
  for (const Tone& tone : m_model.tones) {
    const double start = TWO_PI * Cycles(tone.frequencyHz, t0) + tone.phaseRad;
    std::complex<double> z = std::polar(tone.amplitude, start);
    const std::complex<double> step = std::polar(1.0, TWO_PI * tone.frequencyHz / SAMPLE_RATE);
    for (std::size_t n = 0; n < SAMPLES; ++n) {
      m_work[n] += z.real();
      z *= step;
    }
  }
  std::uint16_t status = m_model.extraStatus & 0x003E;
  for (std::size_t n = 0; n < SAMPLES; ++n) {
    double v = m_work[n];
    if (m_model.noiseRms > 0.0) v += m_model.noiseRms * Noise(t0 + n);
    const long s = std::lround(v);
    if (s > 32767 || s < -32768) status |= 0x0002;  // ADC overrange
    Put16(out + 2 * n, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(s, -32768L, 32767L))));
  }

  std::uint8_t* f = out + 2 * SAMPLES;
  std::fill(f, out + FRAME_BYTES, std::uint8_t{0});
  Put32(f, m_model.instrumentWord);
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
    Put16(f + 16, static_cast<std::uint16_t>(nextSecondTick - t0));
    QueueGnss(nextSecondTick / TICKS_PER_SECOND);
  }
  auto mark = [&](std::int64_t sample, std::uint16_t bit, std::size_t offset) {
    if (sample < 0) return;
    const std::uint64_t tick = m_runStartTick + static_cast<std::uint64_t>(sample);
    if (tick >= t0 && tick < t0 + SAMPLES) {
      status |= bit;
      Put16(f + offset, static_cast<std::uint16_t>(tick - t0));
    }
  };
  mark(m_model.triggerSample, 0x0080, 14);
  mark(m_model.secondTriggerSample, 0x0100, 12);
  Put16(f + 6, descriptor);
  Put32(f + 8, m_frameId);
  Put16(f + 18, status);
  Put64(f + 20, t0);
  ++m_frameId;
  ++m_framesThisRun;
}

}  // namespace VYX_API
