#include "platform/instrument/FrameGenerator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/instrument/LittleEndian.h"

namespace VYX_API {

namespace {

constexpr double TWO_PI = 6.28318530717958647692;
constexpr double SAMPLE_RATE = 112e6;
constexpr std::int64_t SAMPLE_RATE_HZ = 112000000;

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Deterministic noise of unit variance (sums of four uniforms), tabled once.  The noise of
// a tick is read from a window of the table that a hash of the tick's block (8,192 ticks,
// aligned) picks, at the tick's place in the block: deterministic in the tick, continuous
// across frames and runs, and read in contiguous runs.  The table is followed by a copy of
// its first block, so that every window lies in one piece.
constexpr std::size_t NOISE_TABLE_BITS = 17;
constexpr std::size_t NOISE_TABLE = std::size_t{1} << NOISE_TABLE_BITS;
constexpr std::size_t NOISE_BLOCK_BITS = 13;
constexpr std::size_t NOISE_BLOCK = std::size_t{1} << NOISE_BLOCK_BITS;
static_assert(NOISE_BLOCK >= FrameGenerator::SAMPLES, "a frame spans at most two noise blocks");

// Made once and never destroyed: a client that leaves the process with a run active has
// the data path's threads still filling frames while the exit handlers run.
const float* NoiseTable() {
  static const std::vector<float>* const table = new std::vector<float>([] {
    std::vector<float> t(NOISE_TABLE + NOISE_BLOCK);
    for (std::size_t i = 0; i < NOISE_TABLE; ++i) {
      const std::uint64_t r = SplitMix(i);
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>((r >> (16 * k)) & 0xFFFF) / 65535.0 - 0.5;
      t[i] = static_cast<float>(sum * 1.7320508075688772);  // sqrt(3): four uniforms of variance 1/12
    }
    std::copy_n(t.begin(), NOISE_BLOCK, t.begin() + NOISE_TABLE);
    return t;
  }());
  return table->data();
}

// The noise of the block of ticks [block << NOISE_BLOCK_BITS, ...), NOISE_BLOCK values.
const float* NoiseWindow(std::uint64_t block) {
  return NoiseTable() + (SplitMix(block ^ 0x6E6F697365ull) >> (64 - NOISE_TABLE_BITS));
}

// Tone phase in cycles at an absolute tick, kept exact for long runs: the whole seconds
// and the remaining ticks are taken apart.
double Cycles(double frequencyHz, std::uint64_t tick) {
  const std::uint64_t seconds = tick / FrameGenerator::TICKS_PER_SECOND;
  const std::uint64_t rest = tick % FrameGenerator::TICKS_PER_SECOND;
  const double whole = std::fmod(std::fmod(frequencyHz, 1.0) * static_cast<double>(seconds), 1.0);
  return std::fmod(whole + frequencyHz * static_cast<double>(rest) / SAMPLE_RATE, 1.0);
}

// Samples after which a tone of a whole number of hertz repeats (its frequency as a
// fraction of the sample rate in lowest terms: the denominator); 0 for any other tone.
std::uint64_t PeriodOf(double frequencyHz) {
  if (!(std::fabs(frequencyHz) < 1e15) || frequencyHz != std::floor(frequencyHz)) return 0;
  const std::int64_t hz = static_cast<std::int64_t>(std::fabs(frequencyHz)) % SAMPLE_RATE_HZ;
  return static_cast<std::uint64_t>(SAMPLE_RATE_HZ / std::gcd(hz, SAMPLE_RATE_HZ));
}

// The tone's cycles at sample k of its period, exact: (f * k mod fs) / fs.
double PeriodicCycles(double frequencyHz, std::uint64_t k) {
  std::int64_t hz = static_cast<std::int64_t>(frequencyHz) % SAMPLE_RATE_HZ;
  if (hz < 0) hz += SAMPLE_RATE_HZ;
  // Both factors below the rate first: their product (< 2^54) then fits in 64 bits.
  const std::int64_t turn = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(hz) * (k % static_cast<std::uint64_t>(SAMPLE_RATE_HZ))) %
      static_cast<std::uint64_t>(SAMPLE_RATE_HZ));
  return static_cast<double>(turn) / SAMPLE_RATE;
}

// The sample loops carry runtime dispatch: built for AVX-512, AVX2 and the baseline, the
// loader picks the best for the processor (the library itself is built for the baseline).
// Thread-sanitizer builds go without: the loader runs the clones' resolvers before that
// sanitizer's runtime is up.
// The sanitizer builds leave them unchecked too: they read the generator's own tables and
// write the samples of the frame the bus lock hands to it, and checked they cost the
// emulator most of a real-time stream's processor time, so that a loaded machine's
// end-to-end runs fall far behind the instrument, lose frames and miss the host's 1000 ms
// capture waits.  The frame's footer and the transfer's hand-over to the host stay checked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EMULATOR_UNCHECKED __attribute__((no_sanitize("address", "thread", "undefined")))
#else
#define EMULATOR_UNCHECKED
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define EMULATOR_SAMPLE_LOOP __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) EMULATOR_UNCHECKED
#else
#define EMULATOR_SAMPLE_LOOP EMULATOR_UNCHECKED
#endif

// The per-sample helpers the loops call go unchecked with them: the compiler inlines no
// checked function into an unchecked one, so a checked helper stays a call per sample
// (with the sanitizer's entry and exit hooks), which costs more than the checks it spares.
#define EMULATOR_SAMPLE_STEP EMULATOR_UNCHECKED

// One sample: rounded half away from zero and held to the converter's range; `over` notes
// a value beyond it.
EMULATOR_SAMPLE_STEP inline std::int16_t Quantise(float v, int& over) {
  over |= static_cast<int>(v >= 32767.5f) | static_cast<int>(v < -32768.5f);
  v = v < -32768.0f ? -32768.0f : v;
  v = v > 32767.0f ? 32767.0f : v;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(v + (v < 0.0f ? -0.5f : 0.5f)));
}

// One run of n samples: tones (null: none) plus rms times noise (null: none); true when a
// value lay beyond the converter's range.  Written so that the compiler vectorises it.
EMULATOR_SAMPLE_LOOP
bool QuantiseRun(const float* __restrict tones, const float* __restrict noise, float rms, std::size_t n,
                 std::int16_t* __restrict out) {
  int over = 0;
  if (tones != nullptr && noise != nullptr) {
    for (std::size_t i = 0; i < n; ++i) out[i] = Quantise(tones[i] + rms * noise[i], over);
  } else if (tones != nullptr) {
    for (std::size_t i = 0; i < n; ++i) out[i] = Quantise(tones[i], over);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = Quantise(rms * noise[i], over);
  }
  return over != 0;
}

// sum[i] = table[i] (null: 0): the frame's sum before the tones that rotate are added.
EMULATOR_SAMPLE_LOOP
void StartSum(float* __restrict sum, const float* __restrict table, std::size_t n) {
  if (table != nullptr) {
    for (std::size_t i = 0; i < n; ++i) sum[i] = table[i];
  } else {
    for (std::size_t i = 0; i < n; ++i) sum[i] = 0.0f;
  }
}

// sum[i] += a * cosine[i] - b * sine[i]: one tone turned to its phase at the frame start.
EMULATOR_SAMPLE_LOOP
void AddRotation(float* __restrict sum, const float* __restrict cosine, const float* __restrict sine, float a,
                 float b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) sum[i] += a * cosine[i] - b * sine[i];
}

// sum[i] += Re((a + j b) (cosine[i] + j sine[i]) (re[i] + j im[i])): a periodic signal on
// its carrier, turned to the carrier's phase at the frame start.
EMULATOR_SAMPLE_LOOP
void AddCarried(float* __restrict sum, const float* __restrict cosine, const float* __restrict sine,
                const float* __restrict re, const float* __restrict im, float a, float b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float u = cosine[i] * re[i] - sine[i] * im[i];
    const float v = cosine[i] * im[i] + sine[i] * re[i];
    sum[i] += a * u - b * v;
  }
}

// The noise source's loops make every sample of an alignment's 2^25-sample capture
// through up to 63 taps.  Their bounds are the frame's and the taps' (sized by
// SetPlacedNoise).

// The noise source's own white noise at ticks first .. first + n - 1 into out: unit
// variance (four uniforms, as the table), hashed from the tick.
EMULATOR_SAMPLE_LOOP
void FillSourceWhite(float* __restrict out, std::uint64_t first, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t r = SplitMix((first + i) ^ 0x736F75726365ull);
    const float sum = static_cast<float>(r & 0xFFFF) + static_cast<float>((r >> 16) & 0xFFFF) +
                      static_cast<float>((r >> 32) & 0xFFFF) + static_cast<float>(r >> 48);
    out[i] = (sum * (1.0f / 65535.0f) - 2.0f) * 1.7320508f;
  }
}

// sum[i] += taps[0] white[i + count - 1] + ... + taps[count - 1] white[i]: the FIR filter
// over a frame whose input starts count - 1 ticks before it.
EMULATOR_SAMPLE_LOOP
void AddFiltered(float* __restrict sum, const float* __restrict white, const float* __restrict taps,
                 std::size_t count, std::size_t n) {
  for (std::size_t k = 0; k < count; ++k) {
    const float h = taps[k];
    const float* w = white + (count - 1 - k);
    for (std::size_t i = 0; i < n; ++i) sum[i] += h * w[i];
  }
}

}  // namespace

FrameGenerator::FrameGenerator() { Prepare(); }

void FrameGenerator::SetModel(const SignalModel& model) {
  m_model = model;
  Prepare();
}

void FrameGenerator::SetCentre(double centreHz) {
  if (centreHz == m_centreHz) return;
  m_centreHz = centreHz;
  if (!m_model.rfTones.empty()) Prepare();
}

void FrameGenerator::SetPlacedTones(const std::vector<Tone>& tones) {
  const bool same = tones.size() == m_placedTones.size() &&
                    std::equal(tones.begin(), tones.end(), m_placedTones.begin(), [](const Tone& a, const Tone& b) {
                      return a.frequencyHz == b.frequencyHz && a.amplitude == b.amplitude && a.phaseRad == b.phaseRad;
                    });
  if (same) return;
  m_placedTones = tones;
  Prepare();
}

void FrameGenerator::SwitchPlacedTonesAt(std::size_t at, std::vector<Tone> tones) {
  if (at == 0) {
    SetPlacedTones(tones);
    return;
  }
  if (at >= SAMPLES) return;
  m_switches.push_back(ToneSwitch{at, std::move(tones)});
}

void FrameGenerator::SetPlacedPeriodic(PeriodicSignal signal) {
  if (signal.im.size() != signal.re.size()) signal.im.resize(signal.re.size(), 0.0f);
  if (signal.carrierHz == m_placedPeriodic.carrierHz && signal.re == m_placedPeriodic.re &&
      signal.im == m_placedPeriodic.im) {
    return;
  }
  m_placedPeriodic = std::move(signal);
  Prepare();
}

void FrameGenerator::SetPlacedNoise(std::vector<float> taps) {
  if (taps == m_placedNoise) return;
  m_placedNoise = std::move(taps);
  m_sourceWhite.resize(m_placedNoise.empty() ? 0 : SAMPLES + m_placedNoise.size() - 1);
}

void FrameGenerator::SetInputConnected(bool connected) {
  if (connected == m_inputConnected) return;
  m_inputConnected = connected;
  Prepare();
}

double FrameGenerator::AdcFrequencyOf(double rfHz) const {
  return m_model.digitalIFHz + (rfHz - m_centreHz);
}

namespace {

// The cosine and sine of a tone's phase advance over one frame.
void FillRotation(double frequencyHz, std::vector<float>& cosine, std::vector<float>& sine) {
  cosine.resize(FrameGenerator::SAMPLES);
  sine.resize(FrameGenerator::SAMPLES);
  for (std::size_t n = 0; n < FrameGenerator::SAMPLES; ++n) {
    const double phase = TWO_PI * std::fmod(frequencyHz * static_cast<double>(n) / SAMPLE_RATE, 1.0);
    cosine[n] = static_cast<float>(std::cos(phase));
    sine[n] = static_cast<float>(std::sin(phase));
  }
}

}  // namespace

void FrameGenerator::Prepare() {
  m_tonePeriod = 0;
  m_toneTable.clear();
  m_rotations.clear();
  m_periodicRe.clear();
  m_periodicIm.clear();
  if (const std::size_t period = m_placedPeriodic.re.size(); period != 0) {
    m_periodicRe.resize(period + SAMPLES);
    m_periodicIm.resize(period + SAMPLES);
    for (std::size_t k = 0; k < period + SAMPLES; ++k) {
      m_periodicRe[k] = m_placedPeriodic.re[k % period];
      m_periodicIm[k] = m_placedPeriodic.im[k % period];
    }
    m_carrier.tone = Tone{m_placedPeriodic.carrierHz, 1.0, 0.0};
    FillRotation(m_placedPeriodic.carrierHz, m_carrier.cosine, m_carrier.sine);
  }
  // The tones at their ADC frequencies: the RF tones that the IF passes at this centre.
  std::vector<Tone> tones;
  if (m_inputConnected) tones = m_model.tones;
  tones.insert(tones.end(), m_placedTones.begin(), m_placedTones.end());
  for (const Tone& rf : m_model.rfTones) {
    if (!m_inputConnected) break;
    const double adcHz = AdcFrequencyOf(rf.frequencyHz);
    if (!(adcHz > 0.0 && adcHz < SAMPLE_RATE / 2.0)) continue;
    tones.push_back(Tone{adcHz, rf.amplitude, rf.phaseRad});
  }
  // Whole-hertz tones are tabled together while their common period stays short; the
  // others rotate per frame.
  std::vector<const Tone*> periodic;
  std::uint64_t period = 1;
  for (const Tone& tone : tones) {
    const std::uint64_t own = PeriodOf(tone.frequencyHz);
    const std::uint64_t common = own == 0 ? 0 : std::lcm(period, own);
    if (common != 0 && common <= PERIODIC_TABLE_LIMIT) {
      period = common;
      periodic.push_back(&tone);
      continue;
    }
    Rotation r;
    r.tone = tone;
    FillRotation(tone.frequencyHz, r.cosine, r.sine);
    m_rotations.push_back(std::move(r));
  }
  if (periodic.empty()) return;
  m_tonePeriod = period;
  m_toneTable.assign(period + SAMPLES, 0.0f);
  for (std::size_t k = 0; k < m_toneTable.size(); ++k) {
    double v = 0.0;
    for (const Tone* tone : periodic) {
      v += tone->amplitude * std::cos(TWO_PI * PeriodicCycles(tone->frequencyHz, k) + tone->phaseRad);
    }
    m_toneTable[k] = static_cast<float>(v);
  }
}

void FrameGenerator::Start(std::uint64_t startTick) {
  m_runStartTick = startTick;
  m_framesThisRun = 0;
}

void FrameGenerator::QueueGnss(std::uint64_t second) {
  if (!m_model.gnss) return;
  // Text still unsent stays first.
  const std::size_t left = m_gnssEnd - m_gnssNext;
  std::memmove(m_gnssText.data(), m_gnssText.data() + m_gnssNext, left);
  m_gnssNext = 0;
  m_gnssEnd = left + GnssSentences::Rmc(second, m_gnssText.data() + left, m_gnssText.size() - left);
}

const float* FrameGenerator::Tones(std::uint64_t t0) {
  const float* table = m_tonePeriod != 0 ? m_toneTable.data() + t0 % m_tonePeriod : nullptr;
  if (m_rotations.empty() && m_periodicRe.empty() && m_placedNoise.empty()) return table;
  float* sum = m_work.data();
  StartSum(sum, table, SAMPLES);
  for (const Rotation& r : m_rotations) {
    const double start = TWO_PI * Cycles(r.tone.frequencyHz, t0) + r.tone.phaseRad;
    AddRotation(sum, r.cosine.data(), r.sine.data(), static_cast<float>(r.tone.amplitude * std::cos(start)),
                static_cast<float>(r.tone.amplitude * std::sin(start)), SAMPLES);
  }
  if (!m_periodicRe.empty()) {
    const std::size_t at = static_cast<std::size_t>(t0 % m_placedPeriodic.re.size());
    const double start = TWO_PI * Cycles(m_carrier.tone.frequencyHz, t0);
    AddCarried(sum, m_carrier.cosine.data(), m_carrier.sine.data(), m_periodicRe.data() + at,
               m_periodicIm.data() + at, static_cast<float>(std::cos(start)), static_cast<float>(std::sin(start)),
               SAMPLES);
  }
  if (!m_placedNoise.empty()) {
    const std::size_t span = m_placedNoise.size() - 1;
    FillSourceWhite(m_sourceWhite.data(), t0 - span, SAMPLES + span);
    AddFiltered(sum, m_sourceWhite.data(), m_placedNoise.data(), m_placedNoise.size(), SAMPLES);
  }
  return sum;
}

bool FrameGenerator::Samples(std::uint64_t t0, std::uint8_t* out) {
  const float* tones = Tones(t0);
  const bool noise = m_model.noiseRms > 0.0;
  if (tones == nullptr && !noise) {
    std::memset(out, 0, 2 * SAMPLES);
    return false;
  }
  // On a little-endian host the samples go straight into the frame's bytes (a byte buffer
  // provides the storage of the 16-bit values written into it), else through the copy.
  const bool direct = std::endian::native == std::endian::little &&
                      reinterpret_cast<std::uintptr_t>(out) % alignof(std::int16_t) == 0;
  std::int16_t* samples = direct ? reinterpret_cast<std::int16_t*>(out) : m_samples.data();
  const float rms = static_cast<float>(m_model.noiseRms);
  bool over = false;
  // In runs that stay within one noise block.
  for (std::size_t done = 0; done < SAMPLES;) {
    const std::uint64_t tick = t0 + done;
    const std::size_t within = static_cast<std::size_t>(tick & (NOISE_BLOCK - 1));
    const std::size_t n = std::min(SAMPLES - done, NOISE_BLOCK - within);
    over |= QuantiseRun(tones != nullptr ? tones + done : nullptr,
                        noise ? NoiseWindow(tick >> NOISE_BLOCK_BITS) + within : nullptr, rms, n, samples + done);
    done += n;
  }
  if (!direct) {
    for (std::size_t n = 0; n < SAMPLES; ++n) LittleEndian::Put16(out + 2 * n, static_cast<std::uint16_t>(m_samples[n]));
  }
  return over;
}

// A run's test data is every sample of every frame as well: the same exemption as the
// sample loops (the bytes written by hand, the byte helper would stay a checked call).
EMULATOR_SAMPLE_STEP
void FrameGenerator::TestDataSamples(std::uint8_t* out) const {
  const std::uint64_t first = m_framesThisRun * SAMPLES;
  for (std::size_t n = 0; n < SAMPLES; ++n) {
    std::uint16_t word = 0;
    if (m_testData == TestData::Checkerboard) {
      word = static_cast<std::uint16_t>(((first + n) % 2 == 0 ? 0xAAA8 : 0x5554) ^ m_checkerboardFlip);
    } else {
      const std::uint64_t sample = first + n;
      std::uint64_t count = sample;
      if (m_countFaults.gapFrame >= 0 && m_framesThisRun >= static_cast<std::uint64_t>(m_countFaults.gapFrame)) {
        count += m_countFaults.gapWords;
      }
      word = static_cast<std::uint16_t>(count);
      if (m_countFaults.badWordSample >= 0 && sample == static_cast<std::uint64_t>(m_countFaults.badWordSample)) {
        word ^= 0x0100;
      }
    }
    out[2 * n] = static_cast<std::uint8_t>(word & 0xFF);
    out[2 * n + 1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void FrameGenerator::Next(std::uint8_t* out, std::uint16_t descriptor) {
  const std::uint64_t t0 = m_runStartTick + m_framesThisRun * SAMPLES;
  std::uint16_t status = m_model.extraStatus & 0x003E;
  bool overrange = false;
  if (m_testData != TestData::None) {
    TestDataSamples(out);
    for (const ToneSwitch& change : m_switches) SetPlacedTones(change.tones);  // they hold for the frames after
  } else {
    overrange = Samples(t0, out);
    // A switch inside the frame: the samples from its place on are those of the new tones.
    for (const ToneSwitch& change : m_switches) {
      m_switchWork.resize(2 * SAMPLES);
      SetPlacedTones(change.tones);
      if (Samples(t0, m_switchWork.data())) overrange = true;
      std::memcpy(out + 2 * change.at, m_switchWork.data() + 2 * change.at, 2 * (SAMPLES - change.at));
    }
  }
  m_switches.clear();
  if (overrange) status |= 0x0001;  // ADC overrange: the footer status word's bit 0

  std::uint8_t* f = out + 2 * SAMPLES;
  std::fill(f, out + FRAME_BYTES, std::uint8_t{0});
  LittleEndian::Put32(f, m_model.instrumentWord);
  // The receiver's text of a second starts in the frame after its 1PPS edge.
  if (m_gnssNext < m_gnssEnd) {
    f[4] = static_cast<std::uint8_t>(m_gnssText[m_gnssNext++]);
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
