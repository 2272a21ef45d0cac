// Frame generation of the emulated Orlin instrument with two input tones placed by its
// front end, against the landed generation of the same tones on an emulated Bexel/Cazmir
// instrument, both through InstrumentFirmware::NextFrame (the FrameGenerator's tables):
//
// ours:OrlinPlacedTones
//     an Orlin instrument as the host's 1 GHz tune at the reference level 0 dBm leaves it
//     (the MAX2870 at 3.44 GHz, the ADF4360 at 2.3 GHz, filter band 2, the high first IF,
//     the data inversion, the RF attenuator at 10 dB and the IF gain at 15 dB), with two
//     tones of -20 dBm at 1,001 and 1,006 MHz: 29 and 34 MHz in the ADC band.  The
//     placement runs at the first frame after the settings changed, so each iteration is
//     one frame of the placed tones' table.
// ref_bexel:OrlinPlacedTones
//     a Bexel/Cazmir instrument with the same tones in ADC counts (the Orlin side's
//     amplitudes) and the scratch-pad centre at 1 GHz: the landed placement from the
//     centre, at the same two ADC frequencies, one frame an iteration.
//
// Both carry the default noise and GNSS text.  Counter: frames/s, each side's rate in
// the run.  Before the timing the two sides must hold the same two tones (frequency and
// amplitude), else the run fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/instrument/FrameGenerator.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/ManualClock.h"

namespace {

using namespace VYX_API;

constexpr double kOrlinBenchTonesHz[2] = {1001e6, 1006e6};
constexpr double kOrlinBenchToneDbm = -20.0;
constexpr double kOrlinBenchCentreHz = 1e9;

using RegisterItems = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// One write packet (command 5) through the instrument's own protocol side.
void WritePacket(InstrumentFirmware& fw, const RegisterItems& items) {
  std::vector<std::uint16_t> w = {1, 0, 5, static_cast<std::uint16_t>(items.size())};
  for (const auto& [address, data] : items) {
    w.push_back(address);
    w.push_back(data);
  }
  w.push_back(0xFFFF);
  w[1] = static_cast<std::uint16_t>(2 * w.size());
  std::vector<std::uint8_t> bytes(2 * w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(w[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
  }
  fw.Execute(bytes.data(), bytes.size());
}

// The SPI engine's items of one transfer: data low, data high, the chip select.
void AddSpi(RegisterItems& items, std::uint16_t select, std::uint32_t word) {
  items.push_back({0x22, static_cast<std::uint16_t>(word)});
  items.push_back({0x23, static_cast<std::uint16_t>(word >> 16)});
  items.push_back({0x20, select});
}

// The Orlin board after the host's 1 GHz tune and its gain plan at 0 dBm.
void TuneOrlinTo1GHz(InstrumentFirmware& fw) {
  RegisterItems items = {
      {0x30, 0x0051},  // the amplifiers powered and out of the path, the 20 dB attenuator out
      {0x33, 0x0002},  // filter band 2
      {0x34, 0x0004},  // the high first IF
      {0x40, 0x0001},  // the data inversion
  };
  // MAX2870 registers 4, 2, 1, 0 (VCO 3.44 GHz on output B); ADF4360 R counter, control
  // and N latches (2.3 GHz); HMC624 at 10 dB; ADL5201 at 15 dB.
  for (std::uint32_t word : {0x62830384u, 0x400131C2u, 0x200081C1u, 0x003D0180u}) AddSpi(items, 0x4, word);
  for (std::uint32_t word : {0x240071u, 0x0D5128u, 0x00471Eu}) AddSpi(items, 0x8, word);
  AddSpi(items, 0x2, 0xFFFFFFEB);
  AddSpi(items, 0x10, 10);
  WritePacket(fw, items);
}

// Scratch-pad double 4 as the Bexel/Cazmir tuning writes it (lowest word first).
void SetBexelCentre(InstrumentFirmware& fw, double hz) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &hz, sizeof bits);
  RegisterItems items;
  for (std::uint16_t i = 0; i < 4; ++i) {
    items.push_back({static_cast<std::uint16_t>(InstrumentFirmware::REG_CENTRE_FREQUENCY + i),
                     static_cast<std::uint16_t>(bits >> (16 * i))});
  }
  WritePacket(fw, items);
}

// The two instruments, programmed, with their first frames made.
struct OrlinFramesRig {
  OrlinFramesRig() {
    InstrumentSpec orlinSpec = InstrumentSpec::ForKind(InstrumentKind::Orlin);
    for (double hz : kOrlinBenchTonesHz) orlinSpec.inputTones.push_back({hz, kOrlinBenchToneDbm});
    orlin = std::make_unique<InstrumentFirmware>(orlinSpec, clock);
    TuneOrlinTo1GHz(*orlin);
    orlin->NextFrame(frame.data());
    InstrumentSpec bexelSpec = InstrumentSpec::ForKind(InstrumentKind::Bexel);
    for (const FrameGenerator::Tone& placed : orlin->Frames().PlacedTones()) {
      bexelSpec.rfTones.push_back({kOrlinBenchCentreHz + placed.frequencyHz - 28e6, placed.amplitude});
    }
    bexel = std::make_unique<InstrumentFirmware>(bexelSpec, clock);
    SetBexelCentre(*bexel, kOrlinBenchCentreHz);
    bexel->NextFrame(frame.data());
  }
  // Both hold the same two tones at their ADC frequencies.
  bool SameTones() const {
    const std::vector<FrameGenerator::Tone>& ours = orlin->Frames().PlacedTones();
    if (ours.size() != 2) return false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double theirs = bexel->Frames().AdcFrequencyOf(bexel->Frames().Model().rfTones[i].frequencyHz);
      if (std::fabs(ours[i].frequencyHz - theirs) > 1e-3 ||
          ours[i].amplitude != bexel->Frames().Model().rfTones[i].amplitude) {
        return false;
      }
    }
    // Whole hertz, as the landed side's: both tabled over their common period.
    return ours[0].frequencyHz == 29e6 && ours[1].frequencyHz == 34e6;
  }

  ManualClock clock;
  std::unique_ptr<InstrumentFirmware> orlin;
  std::unique_ptr<InstrumentFirmware> bexel;
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(FrameGenerator::FRAME_BYTES);
};

OrlinFramesRig& Rig() {
  static OrlinFramesRig* const rig = new OrlinFramesRig();
  return *rig;
}

void TimeFrames(benchmark::State& state, InstrumentFirmware& fw) {
  if (!Rig().SameTones()) {
    state.SkipWithError("the two instruments do not hold the same two tones");
    return;
  }
  std::uint8_t* out = Rig().frame.data();
  for (auto _ : state) {
    fw.NextFrame(out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void OrlinPlacedTonesOurs(benchmark::State& state) { TimeFrames(state, *Rig().orlin); }
void OrlinPlacedTonesBexel(benchmark::State& state) { TimeFrames(state, *Rig().bexel); }

BENCHMARK(OrlinPlacedTonesOurs)->Name("ours:OrlinPlacedTones");
BENCHMARK(OrlinPlacedTonesBexel)->Name("ref_bexel:OrlinPlacedTones");

}  // namespace
