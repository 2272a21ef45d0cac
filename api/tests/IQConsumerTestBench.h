#pragma once
// Test bench of the IQ block consumer: crafted frames (samples that tell
// their frame and place, footers with chosen status bits and indices), a
// clock that counts the consumer's pacing sleeps instead of sleeping, the
// block plan the device manager's run preparation makes, and a channel
// correction whose switches and effect the test chooses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbWaitClock.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "meascore/DigitalSource.h"

namespace VYX_API::test {

// Sample j of crafted frame n: its position in the stream, folded into the int16 range.
inline std::int16_t CraftedSample(std::uint32_t n, std::int64_t j) {
  return static_cast<std::int16_t>((static_cast<std::int64_t>(n) * 8178 + j) % 20000 - 10000);
}

// Frame n of a crafted stream: id n, time stamp 1,000,000 + n x 8,178.
inline std::vector<std::uint8_t> CraftedFrame(std::uint32_t n, std::uint16_t status = 0,
                                              std::uint16_t triggerIndex = 0, std::uint16_t descriptor = 0) {
  std::vector<std::uint8_t> frame(FrameFooter::FRAME_BYTES);
  for (std::int64_t j = 0; j < 8178; ++j) {
    const auto v = static_cast<std::uint16_t>(CraftedSample(n, j));
    frame[2 * j] = static_cast<std::uint8_t>(v);
    frame[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  FrameFooter footer;
  footer.descriptor = descriptor;
  footer.frameId = n;
  footer.status = status;
  footer.triggerIndex = triggerIndex;
  footer.secondTriggerIndex = triggerIndex;
  footer.ppsIndex = triggerIndex;
  footer.timeStamp = 1000000ull + 8178ull * n;
  footer.Write(frame.data());
  return frame;
}

// A clock that only moves when slept on: counts the sleeps.  With step set,
// every reading also moves it on by step ms (a deadline passes at once);
// onSleep, when set, runs in every sleep (what another thread does meanwhile).
struct CountingClock {
  std::atomic<std::uint64_t> nowMs{0};
  std::atomic<std::uint64_t> sleptMs{0};
  std::atomic<int> sleeps{0};
  std::uint64_t step = 0;
  std::function<void(int sleep)> onSleep;

  UsbWaitClock Clock() {
    UsbWaitClock c;
    c.nowMs = [this] { return nowMs.fetch_add(step) + step; };
    c.sleepMs = [this](std::uint32_t ms) {
      const int n = sleeps.fetch_add(1) + 1;
      sleptMs.fetch_add(ms);
      nowMs.fetch_add(ms);
      if (onSleep) onSleep(n);
    };
    return c;
  }
};

// What the device manager's run preparation plans for a block: ADC samples
// to collect, pre-trigger samples and the decimation of a DigitalSource
// planned for the IQ bandwidth around the digital IF.
struct BlockPlan {
  std::int64_t adcSamples = 0;
  std::int64_t preTriggerSamples = 0;
  std::int32_t blockFrames = 0;
  double decimation = 1.0;
  double sampleRate = 0.0;
};

inline BlockPlan PlanBlock(double ifHz, double bandwidthHz, std::int32_t recordLength, double positionPercent) {
  DSPL::DigitalSource source;
  source.SetSource(ifHz, 2.0 * bandwidthHz, IQConsumer::kADCSampleRate);
  source.SetParameters(0.0, bandwidthHz);
  BlockPlan plan;
  plan.sampleRate = source.GetSampFreq();
  // No channel-correction filter: its length and delay are 0.
  plan.adcSamples = source.GetRequiredOrigDataLen(recordLength);
  const std::int64_t lead = source.GetRequiredOrigDataLen(0);
  plan.preTriggerSamples = lead - source.GetPreChargeTime() +
                           static_cast<std::int64_t>(static_cast<double>(plan.adcSamples - lead) * 0.01 * positionPercent);
  plan.blockFrames = static_cast<std::int32_t>((plan.adcSamples + 8177) / 8178);
  plan.decimation = static_cast<double>(std::lround(IQConsumer::kADCSampleRate / plan.sampleRate));
  return plan;
}

// Prepares the consumer as the manager does before a block run.
inline void PrepareRun(IQConsumer& iq, const BlockPlan& plan, std::int32_t recordLength, bool triggerMode,
                       double positionPercent) {
  iq.SetTriggerMode(triggerMode);
  iq.SetTriggerPositionPercent(positionPercent);
  iq.SetRecordLength(recordLength);
  iq.SetDecimation(plan.decimation);
  iq.SetBlockFrames(plan.blockFrames);
  iq.PrepareRecordBuffer(plan.adcSamples, plan.preTriggerSamples);
  iq.ResetBuffers(false);
}

// A channel correction with chosen switches that multiplies by `gain`.
class SwitchedCorrection : public ChannelCorrectionBase {
 public:
  bool correctionEnable = false;
  bool hdrMode = false;
  bool hdrEnable = false;
  float gain = 2.0f;
  int applied = 0;

  bool GetCorrectionEnable() override { return correctionEnable; }
  bool GetHDRMode() override { return hdrMode; }
  bool GetHDREnable() override { return hdrEnable; }
  ReturnStatus ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) override {
    ++applied;
    out = in;
    for (int i = 0; i < out.GetSize(); ++i) out[i] = {out[i].re * gain, out[i].im * gain};
    return noError;
  }
  void SetCorrectionTable(std::shared_ptr<ExternalCorrectionBase>) override {}
  void Invalidate() override {}
  void SetExternalGainDb(double) override {}
  ReturnStatus GetChannel(std::unique_ptr<ChannelCorrectionFilterBase>&) override { return errorNotSupported; }
};

}  // namespace VYX_API::test
