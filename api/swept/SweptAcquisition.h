#pragma once
// One swept acquisition from its registration with the swept consumer until
// its samples are extracted: the descriptor and configuration it was
// registered with, its trigger search, and a ring that holds exactly the
// acquisition's frames.  The ring is allocated here, once, so that taking a
// frame on the producer thread only copies it.  While a triggered
// acquisition waits for its trigger the ring slides, keeping the frames that
// cover the samples the record needs before the frame being searched.
//
// Not thread-safe: the swept consumer uses it under its mutex, and the
// process thread alone once the consumer has handed it over.
#include <cstdint>
#include <memory>

#include "api/consumers/CircularBuffer.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/SweptConsumerFrameDescriptor.h"
#include "api/swept/SweptTrigger.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SweptAcquisition {
 public:
  static constexpr std::int32_t kFrameBytes = CircularBuffer<unsigned char>::kFrameBytes;
  // Most frames one acquisition's ring can be sized for.
  static constexpr std::int32_t kMaxFrames = 0x7FFFFFFF / kFrameBytes - 1;

  // frames: 0 to kMaxFrames (std::invalid_argument otherwise);
  // frameDescriptor: the descriptor current at registration; config: null
  // stands for a default configuration.
  SweptAcquisition(std::int32_t frames, std::uint16_t frameDescriptor, std::unique_ptr<SweptAcquisitionConfig> config);
  virtual ~SweptAcquisition() = default;
  SweptAcquisition(const SweptAcquisition&) = delete;
  SweptAcquisition& operator=(const SweptAcquisition&) = delete;

  // Takes one frame (kFrameBytes bytes); false when it is refused (the
  // acquisition already holds all its frames) or a ring step failed.
  bool AddFrame(const std::uint8_t* frame);
  // All frames are in, and a triggered acquisition has found its event.
  bool IsComplete() const;
  // Empties the ring and restarts the trigger search.
  void ResetCollected();
  // OR of the footer status flags of the frames the ring holds.
  std::uint16_t StoredStatusFlags() const;

  SweptConsumerFrameDescriptor& FrameDescriptor() { return m_frameDescriptor; }
  const SweptConsumerFrameDescriptor& FrameDescriptor() const { return m_frameDescriptor; }
  SweptAcquisitionConfig& Config() { return *m_frameDescriptor.config; }
  const SweptAcquisitionConfig& Config() const { return *m_frameDescriptor.config; }
  SweptTrigger& Trigger() { return m_trigger; }
  const SweptTrigger& Trigger() const { return m_trigger; }
  CircularBuffer<unsigned char>& Ring() { return m_ring; }
  const CircularBuffer<unsigned char>& Ring() const { return m_ring; }
  // The frames the ring is sized for.
  std::int32_t Frames() const { return m_frames; }
  // The ring's usable size: Frames() x kFrameBytes.
  std::int64_t RingBytes() const { return static_cast<std::int64_t>(m_frames) * kFrameBytes; }

  // Bytes the frames seen so far take in the ring: 8,178 samples and a
  // 28-byte footer for each.
  static std::int64_t BytesForSamples(std::uint32_t samplesSeen);

 private:
  std::int32_t m_frames;
  SweptConsumerFrameDescriptor m_frameDescriptor;
  SweptTrigger m_trigger;
  CircularBuffer<unsigned char> m_ring;
};

}  // namespace VYX_API
