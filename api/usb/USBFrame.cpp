/*
 * Sizes both bases for one 16-frame transfer and serves frame data straight from the read's
 * buffer.
 */
#include "api/usb/USBFrame.h"

namespace VYX_API {

USBFrame::USBFrame(IDataEndpoint& endpoint, std::uint32_t waitTimeoutMs)
    : IFrame(FRAMES_PER_TRANSFER), OverlappedIO(endpoint, TRANSFER_BYTES, waitTimeoutMs) {}

std::uint8_t* USBFrame::GetData() { return Buffer(); }

}  // namespace VYX_API
