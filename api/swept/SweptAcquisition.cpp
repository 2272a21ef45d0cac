/*
 * Collects the frames of one swept acquisition in a ring sized for its frame count and runs the
 * trigger search over their footers. AddFrame stores and searches, dropping the oldest frame while
 * an armed trigger has not been found; IsComplete compares the samples seen with the ring size.
 */
#include "api/swept/SweptAcquisition.h"

#include <stdexcept>

#include "api/usb/FrameFooter.h"

namespace VYX_API {

namespace {

// The ring's usable size for frames; the consumer checks the count before it
// registers an acquisition, so a count out of range is a caller's fault.
int SweptRingBytesFor(std::int32_t frames) {
  if (frames < 0 || frames > SweptAcquisition::kMaxFrames) {
    throw std::invalid_argument("SweptAcquisition: frame count out of range");
  }
  return frames * SweptAcquisition::kFrameBytes;
}

}  // namespace

// The trigger is built from the descriptor's configuration, so m_frameDescriptor must stay
// declared before m_trigger.
SweptAcquisition::SweptAcquisition(std::int32_t frames, std::uint16_t frameDescriptor,
                                   std::unique_ptr<SweptAcquisitionConfig> config)
    : m_frames(frames),
      m_frameDescriptor(frameDescriptor, config ? std::move(config) : std::make_unique<SweptAcquisitionConfig>()),
      m_trigger(*m_frameDescriptor.config),
      m_ring(SweptRingBytesFor(frames)) {}

std::int64_t SweptAcquisition::BytesForSamples(std::uint32_t samplesSeen) {
  constexpr std::uint32_t perFrame = FrameFooter::SAMPLES_PER_FRAME;
  constexpr std::int64_t footerSamples = (kFrameBytes - 2 * perFrame) / 2;  // 14
  // Two bytes a sample plus 28 footer bytes per whole frame: 8178 samples give 16384 bytes, 10000
  // give 20028.
  return 2 * (static_cast<std::int64_t>(samplesSeen) + footerSamples * (samplesSeen / perFrame));
}

bool SweptAcquisition::AddFrame(const std::uint8_t* frame) {
  if (BytesForSamples(m_trigger.samplesSeen) + kFrameBytes > RingBytes()) return false;
  bool ok = true;
  if (m_ring.Space() < kFrameBytes) ok = m_ring.SkipFrame();
  // The write comes first in the expression so that it happens even when the skip failed.
  ok = m_ring.WriteFrame(frame) && ok;
  m_trigger.Search(FrameFooter::Read(frame));
  if (ok && m_trigger.triggerFlag != 0 && m_trigger.armed != 0 && !m_trigger.AnyEventFound()) {
    // Still waiting: the oldest frame is no longer needed before the one
    // the next search looks at.
    m_trigger.samplesSeen -= static_cast<std::uint32_t>(FrameFooter::SAMPLES_PER_FRAME);
    return m_ring.SkipFrame();
  }
  return ok;
}

bool SweptAcquisition::IsComplete() const {
  // The samples seen must fill the ring exactly; a triggered acquisition also needs its event.
  if (BytesForSamples(m_trigger.samplesSeen) != RingBytes()) return false;
  return m_trigger.triggerFlag == 0 || (m_trigger.armed != 0 && m_trigger.AnyEventFound());
}

void SweptAcquisition::ResetCollected() {
  m_ring.Clear();
  m_trigger.Restart();
}

std::uint16_t SweptAcquisition::StoredStatusFlags() const {
  constexpr std::int64_t footerAt = kFrameBytes - CircularBuffer<unsigned char>::kFrameFooterBytes;
  constexpr std::size_t statusInFooter = FrameFooter::STATUS_OFFSET - FrameFooter::INSTRUMENT_WORD_OFFSET;
  std::uint16_t flags = 0;
  unsigned char footer[CircularBuffer<unsigned char>::kFrameFooterBytes];
  // Peeking leaves the frames in the ring; the loop ends at the first footer position that holds
  // no data.
  for (std::int64_t at = footerAt; m_ring.PeekFooter(footer, at); at += kFrameBytes) {
    flags = static_cast<std::uint16_t>(flags | footer[statusInFooter] | (footer[statusInFooter + 1] << 8));
  }
  return flags;
}

}  // namespace VYX_API
