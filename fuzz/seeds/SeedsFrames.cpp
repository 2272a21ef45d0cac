// Seeds of the frames target: footers as the emulated instrument's frame
// generator writes them (a free run, a triggered one with GNSS bytes, and a
// full group with 1PPS marks, a frame-id gap and the consumers' settings).
#include <vector>

#include "api/usb/FrameFooter.h"
#include "fuzz/FuzzSeeds.h"

namespace {

std::vector<std::uint8_t> Footers(int frames, std::uint16_t status, std::uint16_t trigger, const char* gnss,
                                  int gapAt = -1) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    std::vector<std::uint8_t> frame(VYX_API::FrameFooter::FRAME_BYTES);
    VYX_API::FrameFooter f;
    f.frameId = static_cast<std::uint32_t>(100 + i + (gapAt >= 0 && i >= gapAt ? 3 : 0));
    f.timeStamp = 1000000ull + 8178ull * static_cast<std::uint64_t>(i);
    f.status = status;
    f.triggerIndex = i == 0 ? trigger : 0;
    f.secondTriggerIndex = f.triggerIndex;
    f.ppsIndex = f.triggerIndex;
    f.gnssByte = gnss[i % 4];
    f.Write(frame.data());
    out.insert(out.end(), frame.begin() + VYX_API::FrameFooter::INSTRUMENT_WORD_OFFSET, frame.end());
  }
  return out;
}

}  // namespace

VYX_FUZZ_SEEDS(frames) {
  std::vector<std::uint8_t> freeRun{0x30, 0, 0};
  const auto a = Footers(4, 0, 0, "$GPG");
  freeRun.insert(freeRun.end(), a.begin(), a.end());
  sink.Add("free_run", freeRun);
  std::vector<std::uint8_t> triggered{0x71, 0x10, 0x00};
  const auto b = Footers(8, VYX_API::FrameFooter::STATUS_GNSS | 0x80, 1234, "$GPR");
  triggered.insert(triggered.end(), b.begin(), b.end());
  sink.Add("triggered_gnss", triggered);
  // 16 frames, trigger mode, Lumo descriptor check off; then IQ stream
  // bandwidth 1 (5 MHz), Lumo records of 1,024 samples every 8,192.
  std::vector<std::uint8_t> full{0xF3, 0x00, 0x01};
  const auto c = Footers(16, VYX_API::FrameFooter::STATUS_PPS | VYX_API::FrameFooter::STATUS_TRIGGER, 4000, "$GPR", 9);
  full.insert(full.end(), c.begin(), c.end());
  full.insert(full.end(), {0x01, 0xFF, 0x03, 0xFF, 0x03});
  sink.Add("full_group_settings", full);
}
