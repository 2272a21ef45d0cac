/*
 * Turns per-frame footer indices into positions over the whole acquisition by adding them to the
 * count of samples in earlier frames. Each footer is checked for restart flags, then arming, then
 * events.
 */
#include "api/swept/SweptTrigger.h"

#include "api/swept/SweptAcquisitionConfig.h"

namespace VYX_API {

SweptTrigger::SweptTrigger(const SweptAcquisitionConfig& config)
    : triggerFlag(config.triggerFlag ? 1 : 0),
      armed(config.triggerFlag ? 0 : 1),
      initialOffset(config.initialOffset),
      preTriggerSamples(config.preTriggerSamples) {}

void SweptTrigger::Search(const FrameFooter& footer) {
  if ((footer.status & kRestartFlags) != 0) {
    // The frame does not count: the samples before it are no longer
    // continuous with what follows.
    Restart();
    return;
  }
  if (armed == 0) {
    // Summed in 64 bits so large settings cannot wrap and arm early. With offset 100 and 50
    // pre-trigger samples, the first frame tests 0 >= 150, so its events are ignored.
    armed = static_cast<std::uint64_t>(samplesSeen) >=
                    static_cast<std::uint64_t>(initialOffset) + preTriggerSamples
                ? 1
                : 0;
  }
  if (armed != 0 && triggerFlag != 0) {
    if (!triggerPosition && (footer.status & FrameFooter::STATUS_TRIGGER) != 0) {
      triggerPosition = samplesSeen + footer.triggerIndex;
    }
    if (!secondTriggerPosition && (footer.status & FrameFooter::STATUS_SECOND_TRIGGER) != 0) {
      secondTriggerPosition = samplesSeen + footer.secondTriggerIndex;
    }
  }
  if (armed != 0 && !ppsPosition && (footer.status & FrameFooter::STATUS_PPS) != 0) {
    ppsPosition = samplesSeen + footer.ppsIndex;
  }
  // Counted last, so the positions above start from this frame's first sample.
  samplesSeen += static_cast<std::uint32_t>(FrameFooter::SAMPLES_PER_FRAME);
}

void SweptTrigger::Restart() {
  armed = 0;
  samplesSeen = 0;
  triggerPosition.reset();
  secondTriggerPosition.reset();
  ppsPosition.reset();
}

}  // namespace VYX_API
