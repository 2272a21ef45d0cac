// The Lumo settings through the C interface, against the emulated
// instrument the process connected to once (fuzz/ConnectedInstrument.h):
// the display parameters, the spectrogram parameters, the trace types, the
// configuration and reset, in any order and with hostile values, each
// followed by blocks of samples through the engine (as the Lumo consumer's
// worker hands them over, under the same lock) and the read-outs: settings,
// spectrogram settings, the frame buffer with every element it describes,
// the hi-res lines and the RBW range.
//
// Input: operations, a selector byte each and its arguments
// (fuzz/HostileArgs.h).
//
// What must hold beyond the sanitizers: a set-up the engine refuses (302)
// leaves the settings as they were; every array of the frame buffer holds
// what its sizes say; a hi-res line never holds more points than asked for.
// Left out, being mended apart: NaN and infinities handed to the display
// parameters (the floating-point setters' own change).  Held back: RBWs
// below 1/500 of the span, whose transforms of hundreds of thousands of
// points take tens of seconds to plan under the sanitizers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "fuzz/ConnectedInstrument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostileArgs.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using vyx::fuzz::HostileArgs;

// The longest block handed to the engine (its FFT length at most 249,700).
constexpr int kMaxBlock = 1 << 18;
// The narrowest RBW relative to the span that the set-ups use.
constexpr double kMaxSpanPerRbw = 500.0;
// The samples one feed hands over at most, and one input.
constexpr int kSampleBudget = 1 << 22;
constexpr int kInputSampleBudget = 1 << 23;
int g_samplesFed = 0;

struct Snapshot {
  LumoSettings lumo{};
  LumoSogramSettings sogram{};
  ReturnStatus lumoStatus = -1, sogramStatus = -1;
  bool operator==(const Snapshot& o) const {
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return lumoStatus == o.lumoStatus && sogramStatus == o.sogramStatus &&
           lumo.enableSpectrum == o.lumo.enableSpectrum && lumo.enableSpectrogram == o.lumo.enableSpectrogram &&
           lumo.bitmapWidth == o.lumo.bitmapWidth && lumo.bitmapHeight == o.lumo.bitmapHeight &&
           lumo.traceLength == o.lumo.traceLength && same(lumo.decayFactor, o.lumo.decayFactor) &&
           same(lumo.actualRBW, o.lumo.actualRBW) && sogram.bitmapWidth == o.sogram.bitmapWidth &&
           sogram.bitmapHeight == o.sogram.bitmapHeight && same(sogram.hiResLineTime, o.sogram.hiResLineTime) &&
           same(sogram.bitmapLineTime, o.sogram.bitmapLineTime);
  }
};

Snapshot Settings() {
  Snapshot s;
  s.lumoStatus = LUMO_GetSettings(&s.lumo);
  s.sogramStatus = LUMO_GetSogramSettings(&s.sogram);
  return s;
}

// A setter that must change nothing when it refuses.
template <class Set>
void Refusable(Set&& set) {
  const Snapshot before = Settings();
  if (set() == 302) FUZZ_CHECK(Settings() == before);
}

void SetParameters(HostileArgs& a) {
  const double span = a.Bool() ? a.Finite() : 40e6 / (1 << (a.U8() % 12));
  double rbw = a.Bool() ? a.Finite() : span / (10 << (a.U8() % 8));
  // An RBW far below the span asks for transforms of hundreds of thousands
  // of points, whose plans take seconds to make (once per length and
  // process, by design): the fuzzer's time-out would take that for a hang.
  if (std::isfinite(span) && std::fabs(rbw) < std::fabs(span) / kMaxSpanPerRbw)
    rbw = std::copysign(std::fabs(span) / kMaxSpanPerRbw, rbw);
  const int width = a.Bool() ? a.Int() : 1 + a.U16() % 2048;
  const int points = a.Bool() ? a.Int() : 1 + a.U8() % 13;
  const int unit = a.Small(5);
  const double top = a.Bool() ? a.Finite() : 0.0, bottom = a.Bool() ? a.Finite() : -100.0;
  const bool infinite = a.Bool();
  const double persistence = a.Finite();
  const bool onlyTriggered = a.Bool();
  Refusable([&] {
    return LUMO_SetParameters(span, rbw, width, points, unit, top, bottom, infinite, persistence, onlyTriggered);
  });
}

void SetSogram(HostileArgs& a) {
  const double line = a.Bool() ? a.Any() : 1e-3 * (1 + a.U8());
  const double resolution = a.Bool() ? a.Any() : 1e-5 * (1 + a.U8());
  const double top = a.Bool() ? a.Any() : 0.0, bottom = a.Bool() ? a.Any() : -100.0;
  Refusable([&] { return LUMO_SetSogramParameters(line, resolution, top, bottom); });
}

// Blocks of the engine's own length through it, as the Lumo worker does.
void Feed(HostileArgs& a) {
  VYX_API::cDataManager* m = VYX_API::cDataManager::Current();
  if (m == nullptr) return;
  // A few blocks, or a whole frame's worth (within the sample budget).
  const bool wholeFrame = a.Bool();
  const int few = 1 + a.U8() % 8;
  const double toneCycles = a.U16() / 64.0, noise = a.U8() / 255.0, level = a.Bool() ? 1.0 : 1e-3;
  const bool triggered = a.Bool();
  const unsigned status = a.U8();
  std::lock_guard<std::mutex> lock(m->LumoLock());
  DSPL::LumoProcessing& lumo = m->Lumo();
  int numTdPts = 0, fftPerFrame = 0;
  float decay = 0.0f;
  double rbw = 0.0;
  lumo.GetSettings(numTdPts, fftPerFrame, decay, rbw);
  if (numTdPts <= 0 || numTdPts > kMaxBlock) return;
  int blocks = wholeFrame ? std::min(fftPerFrame + 1, kSampleBudget / numTdPts) : few;
  blocks = std::min(blocks, (kInputSampleBudget - g_samplesFed) / numTdPts);
  if (blocks <= 0) return;
  g_samplesFed += blocks * numTdPts;
  DSPL::VecReal32 samples(numTdPts);
  std::uint32_t seed = 12345;
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < numTdPts; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double n = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * noise;
      samples[i] = static_cast<float>(level * std::sin(2.0 * M_PI * toneCycles * i / numTdPts) * 0.5 + n * 0.5);
    }
    try {
      lumo.Apply(samples, 1000.0 * b, triggered && b == 0, numTdPts / 112e6, status);
    } catch (const DSPL::DSPLException&) {
      return;  // not configured yet, or configured for a block this is not
    }
  }
}

void ReadOut(HostileArgs& a) {
  switch (a.U8() % 4) {
    case 0: {
      LumoFrameBuffer frame;
      std::memset(&frame, 0, sizeof frame);
      if (LUMO_GetFrameBuffer(&frame) != 0) break;
      double sum = 0.0;
      if (frame.spectrumEnabled && frame.spectrumBitmap != nullptr) {
        FUZZ_CHECK(frame.spectrumBitmapSize == frame.spectrumBitmapWidth * frame.spectrumBitmapHeight);
        for (std::int32_t i = 0; i < frame.spectrumBitmapSize; ++i) sum += frame.spectrumBitmap[i];
        FUZZ_CHECK(frame.numSpectrumTraces >= 0 && frame.numSpectrumTraces <= 3);
        for (std::int32_t t = 0; t < frame.numSpectrumTraces; ++t)
          for (std::int32_t i = 0; i < frame.spectrumTraceLength; ++i) sum += frame.spectrumTraces[t][i];
      }
      if (frame.spectrogramEnabled && frame.sogramBitmap != nullptr) {
        FUZZ_CHECK(frame.sogramBitmapSize == frame.sogramBitmapWidth * frame.sogramBitmapHeight);
        FUZZ_CHECK(frame.sogramBitmapNumValidLines >= 0 && frame.sogramBitmapNumValidLines <= frame.sogramBitmapHeight);
        for (std::int32_t i = 0; i < frame.sogramBitmapSize; ++i) sum += frame.sogramBitmap[i];
        for (std::int32_t i = 0; i < frame.sogramBitmapHeight; ++i)
          sum += frame.sogramBitmapTimestampArray[i] + frame.sogramBitmapContainTriggerArray[i];
      }
      (void)sum;
      LUMO_FinishFrameBuffer();
      break;
    }
    case 1: {
      int count = 0;
      if (LUMO_GetSogramHiResLineCountLatest(&count) != 0) break;
      const int line = a.Bool() ? a.Small(static_cast<std::int32_t>(count > 0 ? count : 1)) : a.Int();
      const std::int32_t points = a.Size(1 << 16);
      vyx::fuzz::ExactBuffer<std::int16_t> data = a.Buffer<std::int16_t>(points);
      int size = -1;
      double scale = 0.0;
      if (LUMO_GetSogramHiResLine(data.Get(), &size, line, &scale, points, a.Small(1 << 16)) == 0)
        FUZZ_CHECK(size >= 1 && size <= points);
      bool triggered = false;
      double stamp = 0.0;
      LUMO_GetSogramHiResLineTriggered(&triggered, line);
      LUMO_GetSogramHiResLineTimestamp(&stamp, line);
      break;
    }
    case 2: {
      double low = 0.0, high = 0.0;
      if (LUMO_FindRBWRange(a.Any(), &low, &high) == 0) FUZZ_CHECK(!(high > 5e6));
      break;
    }
    default: {
      std::int64_t frames = 0, ffts = 0;
      LUMO_GetFrameInfo(&frames, &ffts);
      bool available = false;
      LUMO_IsFrameBufferAvailable(&available);
      Settings();
      break;
    }
  }
}

}  // namespace

// The connect (a second or more under the sanitizers) is no input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vyx::fuzz::ConnectedInstrument::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::ConnectedInstrument& instrument = vyx::fuzz::ConnectedInstrument::Get();
  vyx::fuzz::FuzzInput in(data, size);
  HostileArgs args(in);
  g_samplesFed = 0;
  for (int k = 0; k < 48 && !args.Empty(); ++k) {
    switch (args.U8() % 8) {
      case 0: SetParameters(args); break;
      case 1: SetSogram(args); break;
      case 2: {
        const std::int32_t index = args.Small(4), type = args.Small(6);
        Refusable([&] { return LUMO_SetSpectrumTraceType(index, type); });
        break;
      }
      case 3: {
        const std::int32_t type = args.Small(6);
        Refusable([&] { return LUMO_SetSogramTraceType(type); });
        break;
      }
      case 4: {
        const bool spectrum = args.Bool(), sogram = args.Bool();
        LUMO_Configure(spectrum, sogram);
        break;
      }
      case 5: LUMO_Reset(); break;
      case 6: Feed(args); break;
      default: ReadOut(args); break;
    }
  }
  instrument.Quiesce();
  return 0;
}
