// Seeds of the playback target: recordings of a header block written by the
// versioned header's writer and frames with consecutive ids, played whole,
// as a range, looped and fast with a skip.
#include <cstdio>
#include <vector>

#include "api/tests/support/RecordingFile.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<std::uint8_t> Recording(std::vector<std::uint8_t> head, std::uint32_t frames) {
  const std::string path = vyx::fuzz::ScratchDir() + "/seed.k7f";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return head;
  VYX_API::test::RecordingHeader()->Write(f);
  std::vector<std::uint8_t> frame(VYX_API::test::kRecordingFrameBytes);
  for (std::uint32_t id = 1; id <= frames; ++id) {
    VYX_API::test::FillRecordingFrame(frame.data(), id);
    std::fwrite(frame.data(), 1, frame.size(), f);
  }
  std::fclose(f);
  const std::vector<std::uint8_t> file = vyx::fuzz::ReadFileBytes(path);
  head.insert(head.end(), file.begin(), file.end());
  return head;
}

}  // namespace

VYX_FUZZ_SEEDS(playback) {
  sink.Add("whole", Recording({0, 100, 0x02, 0}, 2));
  sink.Add("range_looped", Recording({10, 60, 0x03, 0}, 2));
  sink.Add("fast_skip", Recording({0, 100, 0x00, 1}, 2));
}
