#pragma once
// Frames and configurations for the tests of the swept acquisition records
// and the swept consumer.  A frame's samples follow one known sequence over
// the instrument's sample clock (sample j of the frame with ID k is sample
// k x 8,178 + j of the sequence), so an extraction can be checked sample for
// sample; the footer is given field by field.
#include <cstdint>
#include <memory>
#include <vector>

#include "api/swept/MeasurementConfigBase.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {

constexpr std::int64_t kSweptSamples = static_cast<std::int64_t>(FrameFooter::SAMPLES_PER_FRAME);

// Sample n of the sequence: every value from -15,000 to 15,000 in a
// scrambled order.
inline std::int16_t SweptSequenceSample(std::uint64_t n) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>((n * 7) % 30001) - 15000);
}

// The footer of the frame with this ID, its time stamp where a gap-free
// stream from tick 0 puts it.
inline FrameFooter SweptFooter(std::uint16_t descriptor, std::uint32_t frameId, std::uint16_t status = 0) {
  FrameFooter f;
  f.descriptor = descriptor;
  f.frameId = frameId;
  f.status = status;
  f.timeStamp = static_cast<std::uint64_t>(frameId) * FrameFooter::SAMPLES_PER_FRAME;
  return f;
}

inline std::vector<std::uint8_t> SweptFrame(const FrameFooter& footer) {
  std::vector<std::uint8_t> frame(FrameFooter::FRAME_BYTES);
  const std::uint64_t first = static_cast<std::uint64_t>(footer.frameId) * FrameFooter::SAMPLES_PER_FRAME;
  for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
    const auto v = static_cast<std::uint16_t>(SweptSequenceSample(first + j));
    frame[2 * j] = static_cast<std::uint8_t>(v);
    frame[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  footer.Write(frame.data());
  return frame;
}

inline std::vector<std::uint8_t> SweptFrame(std::uint16_t descriptor, std::uint32_t frameId, std::uint16_t status = 0) {
  return SweptFrame(SweptFooter(descriptor, frameId, status));
}

// A measurement configuration of no particular kind.
class TestMeasurementConfig : public MeasurementConfigBase {
 public:
  explicit TestMeasurementConfig(double frequencyHz, int tagValue = 0)
      : MeasurementConfigBase(frequencyHz, 112e6), tag(tagValue) {}
  std::unique_ptr<MeasurementConfigBase> Clone() const override {
    return std::make_unique<TestMeasurementConfig>(*this);
  }
  int tag;
};

struct SweptConfigSpec {
  std::int32_t id = 0;
  std::uint32_t sampleCount = 8178;
  std::uint16_t channelKey = SweptAcquisitionConfig::kReferenceChannel;
  bool trigger = false;
  std::uint32_t initialOffset = 0;
  std::uint32_t preTrigger = 0;
  double gain = 1.0;
  double frequencyHz = 1e9;
};

inline std::unique_ptr<SweptAcquisitionConfig> SweptConfig(const SweptConfigSpec& spec) {
  auto c = std::make_unique<SweptAcquisitionConfig>();
  c->acquisitionId = spec.id;
  c->measurementConfig = std::make_unique<TestMeasurementConfig>(spec.frequencyHz, spec.id);
  c->initialOffset = spec.initialOffset;
  c->sampleCount = spec.sampleCount;
  c->preTriggerSamples = spec.preTrigger;
  c->gainScaling = spec.gain;
  c->channelKey = spec.channelKey;
  c->triggerFlag = spec.trigger;
  return c;
}

}  // namespace VYX_API::test
