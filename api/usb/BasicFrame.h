#pragma once
// A group of frames in a host buffer, as a recording's frame source hands it to the
// producer: the buffer is shared with the source that fills it, so a group still being
// dispatched keeps its frames when the source lets go of the buffer.
#include <cstdint>
#include <memory>

#include "api/usb/IFrame.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT BasicFrame : public IFrame {
 public:
  // buffer: framesPerGroup x 16,384 bytes.
  BasicFrame(std::shared_ptr<std::uint8_t[]> buffer, std::int32_t framesPerGroup);
  // A group with a zero-filled buffer of its own.
  explicit BasicFrame(std::int32_t framesPerGroup);
  std::uint8_t* GetData() override;
  const std::shared_ptr<std::uint8_t[]>& Buffer() const { return m_buffer; }

 private:
  std::shared_ptr<std::uint8_t[]> m_buffer;
};

}  // namespace VYX_API
