#pragma once
// One transfer group of the data endpoint: 16 frames read by one overlapped read of
// 262,144 bytes into the group's own buffer, which consumers see without a copy.
#include "api/usb/IFrame.h"
#include "api/usb/OverlappedIO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT USBFrame : public IFrame, public OverlappedIO {
 public:
  static constexpr std::int32_t FRAMES_PER_TRANSFER = 16;
  static constexpr std::int32_t TRANSFER_BYTES = FRAMES_PER_TRANSFER * FRAME_BYTES;

  explicit USBFrame(IDataEndpoint& endpoint, std::uint32_t waitTimeoutMs = WAIT_TIMEOUT_MS);
  std::uint8_t* GetData() override;
};

}  // namespace VYX_API
