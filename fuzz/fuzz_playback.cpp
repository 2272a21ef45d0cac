// Playback of a raw-frame recording (".k7f"): the first four bytes give the
// start and stop percent, the loop (bit 0) and real-time groups (bit 1, else
// fast playback's single frames) and the skip (units of 0.1 ms); the rest is
// the file.  The playback frame source hands its groups to the producer's
// footer scan until it reports the end (at most 64 groups: a loop never
// ends); every group holds whole frames and the read position stays in the
// file.  The header block's own reader is the versioned_header target.
#include <cstdint>
#include <string>

#include "api/usb/FileFrameSource.h"
#include "api/usb/Producer.h"
#include "api/usb/StreamingParameters.h"
#include "api/usb/WideOpenThrottle.h"
#include "api/manager/ConsumerSharedState.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace VYX_API;

class ScanningProducer : public Producer {
 public:
  explicit ScanningProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  void Feed(IFrame* group) { ScanFrameFooters(group); }
};

class Listener : public IPlaybackListener {
 public:
  void PlaybackPosition(std::int32_t percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
  void PlaybackCompleted() override {}
};

constexpr int kMaxGroups = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  StreamingParameters params;
  params.mode = StreamingParameters::MODE_PLAYBACK;
  params.startPercent = in.U8();
  params.stopPercent = in.U8();
  const std::uint8_t flags = in.U8();
  params.loop = (flags & 1) != 0;
  params.skipSeconds = in.U8() * 1e-4;
  const std::int32_t groupFrames =
      (flags & 2) != 0 ? FileFrameSource::kRealTimeGroupFrames : FileFrameSource::kFastGroupFrames;
  const std::string path = vyx::fuzz::WriteScratchFile("playback.k7f", in.Rest());
  params.fileName = std::wstring(path.begin(), path.end());

  static ConsumerSharedState shared;
  ScanningProducer producer(&shared);
  Listener listener;
  std::atomic<bool> running{true};
  FileFrameSource source(&listener, params, groupFrames);
  source.Start(&running);
  for (int k = 0; k < kMaxGroups; ++k) {
    bool disconnected = false;
    ReturnStatus reason = 0;
    IFrame* group = source.GetFrames(disconnected, reason, nullptr);
    if (group != nullptr && group->GetValid()) {
      FUZZ_CHECK(group->FramesPerGroup() >= 1 && group->FramesPerGroup() <= groupFrames);
      FUZZ_CHECK(group->FrameBytes() == static_cast<std::int32_t>(FileFrameSource::kFrameBytes));
      producer.Feed(group);
    }
    FUZZ_CHECK(source.Position() <= source.FileSize());
    if (group != nullptr) source.ReleaseFrames(group, disconnected, reason, nullptr);
    if (source.SkipFrames() > 0) source.Skip(source.SkipFrames());
    if (disconnected) break;
  }
  return 0;
}
