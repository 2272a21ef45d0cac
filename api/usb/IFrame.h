#pragma once
// A group of instrument frames in memory, as a frame source hands it to the producer: the
// frames follow each other at a stride of FrameBytes() from GetData().  A group is
// dispatched only while it is marked valid.
#include <cstdint>

namespace VYX_API {

class IFrame {
 public:
  static constexpr std::int32_t FRAME_BYTES = 16384;

  IFrame(const IFrame&) = delete;
  IFrame& operator=(const IFrame&) = delete;

  virtual ~IFrame() = default;
  // The first frame of the group.
  virtual std::uint8_t* GetData() = 0;
  virtual bool GetValid() const { return m_valid != 0; }
  virtual void SetValid(bool valid) { m_valid = valid ? 1 : 0; }

  std::int32_t FramesPerGroup() const { return m_framesPerGroup; }
  std::int32_t FrameBytes() const { return m_frameBytes; }

 protected:
  explicit IFrame(std::int32_t framesPerGroup) : m_framesPerGroup(framesPerGroup) {}

  std::int32_t m_valid = 0;
  std::int32_t m_framesPerGroup;
  std::int32_t m_frameBytes = FRAME_BYTES;
};

}  // namespace VYX_API
