// Seeds of the frames target: footers as the emulated instrument's frame
// generator writes them (a free run and a triggered one with GNSS bytes).
#include <vector>

#include "api/usb/FrameFooter.h"
#include "fuzz/FuzzSeeds.h"

namespace {

std::vector<std::uint8_t> Footers(int frames, std::uint16_t status, std::uint16_t trigger, const char* gnss) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    std::vector<std::uint8_t> frame(VYX_API::FrameFooter::FRAME_BYTES);
    VYX_API::FrameFooter f;
    f.frameId = static_cast<std::uint32_t>(100 + i);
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
}
