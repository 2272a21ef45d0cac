// Frame groups from the input through the producer's footer scan into the
// IQ block consumer: the first byte gives the trigger mode and the group's
// frame count (1 to 16), a u16 the pre-trigger samples, then 28 footer bytes
// per frame (the samples are a fixed ramp).  The GNSS bytes and the record
// read back stay inside their buffers.
#include <cstring>
#include <memory>
#include <vector>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQConsumer.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/usb/BasicFrame.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/Producer.h"
#include "api/usb/StreamingParameters.h"
#include "api/usb/WideOpenThrottle.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace VYX_API;

class ScanningProducer : public Producer {
 public:
  explicit ScanningProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  void Feed(IFrame* group) {
    ScanFrameFooters(group);
    WideOpenThrottle throttle;
    std::uint64_t counter = 0;
    DispatchFrames(group, nullptr, &throttle, counter);
  }
};

constexpr std::size_t kFooterBytes = FrameFooter::FRAME_BYTES - FrameFooter::INSTRUMENT_WORD_OFFSET;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ConsumerSharedState shared;
  static IQConsumer iq(&shared);
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t flags = in.U8();
  const int frames = 1 + (flags >> 4);
  const std::int64_t preTrigger = in.U16();

  ScanningProducer producer(&shared);
  producer.AddConsumer(&iq);
  iq.SetStatusCode(0);
  iq.SetTriggerMode((flags & 1) != 0);
  iq.SetBlockFrames(frames);
  const std::int64_t adcSamples = static_cast<std::int64_t>(frames) * FrameFooter::SAMPLES_PER_FRAME;
  iq.PrepareRecordBuffer(adcSamples, preTrigger % (adcSamples + 1));
  iq.ResetBuffers(false);

  BasicFrame group(frames);
  group.SetValid(true);
  for (int i = 0; i < frames; ++i) {
    std::uint8_t* frame = group.GetData() + static_cast<std::size_t>(i) * FrameFooter::FRAME_BYTES;
    for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 8178 + static_cast<int>(j)) % 2000 - 1000));
      frame[2 * j] = static_cast<std::uint8_t>(v);
      frame[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    const std::vector<std::uint8_t> footer = in.Take(kFooterBytes);
    if (!footer.empty()) std::memcpy(frame + FrameFooter::INSTRUMENT_WORD_OFFSET, footer.data(), footer.size());
  }
  producer.Feed(&group);

  char gnss[64];
  const std::int32_t got = producer.ReadGnssBytes(gnss, sizeof gnss);
  FUZZ_CHECK(got >= 0 && got <= static_cast<std::int32_t>(sizeof gnss));
  for (int kind = Producer::EVENT_0; kind <= Producer::EVENT_LATEST_TIME_STAMP; ++kind) {
    std::uint64_t stamp = 0;
    producer.GetEventStatus(kind, &stamp);
  }
  const std::int32_t count = static_cast<std::int32_t>(adcSamples / 2);
  std::unique_ptr<float[]> samples(new float[static_cast<std::size_t>(count)]);
  iq.GetIFSamples(samples.get(), count, 1.0);
  ConsumerAcqInfo info{};
  iq.GetAcqInfo(&info);
  return 0;
}
