// Seeds of the lumo_settings target: a client's usual set-ups (a 40 MHz
// persistence display with its spectrogram, a narrow one in watts with max
// hold traces) followed by blocks of samples and the read-outs, written with
// the argument writer of fuzz/ExportsScript.h.
#include "fuzz/ExportsScript.h"
#include "fuzz/FuzzSeeds.h"

namespace {

using vyx::fuzz::ExportsScript;

enum LumoOp : std::uint8_t { kSetParameters, kSetSogram, kTraceType, kSogramTraceType, kConfigure, kReset, kFeed,
                             kReadOut };

// span 40 MHz / 2^spanShift, RBW span / (10 << rbwShift), width columns,
// points per column, unit; top 0, bottom -100, finite persistence of 1 s.
ExportsScript& Parameters(ExportsScript& s, std::uint8_t spanShift, std::uint8_t rbwShift, std::uint16_t width,
                          std::uint8_t points, std::uint16_t unit) {
  return s.Byte(kSetParameters)
      .Flag(false).Byte(spanShift)
      .Flag(false).Byte(rbwShift)
      .Flag(false).U16(static_cast<std::uint16_t>(width - 1))
      .Flag(false).Byte(static_cast<std::uint8_t>(points - 1))
      .Small(unit)
      .Flag(false).Flag(false).Flag(false)
      .FiniteEdge(2)
      .Flag(false);
}

ExportsScript& FeedAndRead(ExportsScript& s) {
  // A frame's worth of blocks of a tone at 100 cycles with noise, the first triggered.
  s.Byte(kFeed).Flag(true).Byte(3).U16(6400).Byte(40).Flag(true).Flag(true).Byte(0);
  s.Byte(kReadOut).Byte(0);
  s.Byte(kReadOut).Byte(1).Flag(true).Small(0).Size(801).Small(0);
  s.Byte(kReadOut).Byte(2).Byte(3).FiniteEdge(8);
  return s.Byte(kReadOut).Byte(3);
}

}  // namespace

VYX_FUZZ_SEEDS(lumo_settings) {
  ExportsScript wide;
  Parameters(wide, 0, 2, 801, 1, 0);
  // 10 ms a bitmap line, 1 ms a hi-res line, 0 to -100 dBm.
  wide.Byte(kSetSogram).Flag(false).Byte(9).Flag(false).Byte(99).Flag(false).Flag(false);
  wide.Byte(kConfigure).Flag(true).Flag(true);
  FeedAndRead(wide);
  sink.Add("wide_with_spectrogram", wide.Bytes());

  ExportsScript narrow;
  Parameters(narrow, 6, 0, 401, 3, 1);
  narrow.Byte(kTraceType).Small(0).Small(2);
  narrow.Byte(kTraceType).Small(1).Small(4);
  narrow.Byte(kSogramTraceType).Small(1);
  narrow.Byte(kConfigure).Flag(true).Flag(false);
  FeedAndRead(narrow);
  narrow.Byte(kReset);
  FeedAndRead(narrow);
  sink.Add("narrow_watts_max_hold", narrow.Bytes());
}
