/*
 * Answers instrument operations from fixed values, so the inherited code runs without a device
 * behind it. The central piece is xferPacket(): the inherited register, run and mode commands end
 * there, and it accepts them unsent. Connect() and Disconnect() act on the producer alone.
 */
#include "api/usb/cSimUSBController.h"

#include <algorithm>
#include <utility>

#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

// What a calibration-block read answers in simulation.
constexpr ReturnStatus kNoCalibrationBlocks = 102;

}  // namespace

cSimUSBController::cSimUSBController(DataManagerBase* owner, const StreamingParameters& params,
                                     ConsumerSharedState* shared, std::shared_ptr<UsbKitBackend> backend,
                                     UsbWaitClock clock)
    : cUSBController(owner, params, shared, std::move(backend), std::move(clock)) {}

cSimUSBController::cSimUSBController(DataManagerBase* owner, std::shared_ptr<UsbKitBackend> backend,
                                     UsbWaitClock clock)
    : cUSBController(owner, std::move(backend), std::move(clock)) {}

cSimUSBController::~cSimUSBController() = default;

ReturnStatus cSimUSBController::ReadAuxilliaryData(std::uint16_t, std::uint16_t, std::vector<std::uint16_t>& words) {
  words.assign(kAuxWords, 0);
  // The rest of the nine words stays zero; assign() also discards whatever the caller's vector
  // held.
  words[7] = kAuxFill;
  words[8] = kAuxFill;
  return noError;
}

std::int32_t cSimUSBController::Connect(std::int32_t deviceIndex) {
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cSimUSBController::Connect(%d)", deviceIndex);
  GetProducer()->SetDisconnected(false, 0);
  GetProducer()->SetConsumerStatus(0);
  return 0;
}

bool cSimUSBController::Disconnect() {
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cSimUSBController::Disconnect");
  GetProducer()->Disconnect();
  return false;
}

bool cSimUSBController::GetPOST(std::int32_t* count, std::int32_t*, std::int32_t) {
  if (count != nullptr) *count = 0;
  return true;
}

bool cSimUSBController::GetVersion(std::uint8_t* major, std::uint8_t* minor) {
  if (major != nullptr) *major = 1;
  if (minor != nullptr) *minor = 1;
  return true;
}

bool cSimUSBController::xferPacket(USBCommandPacket& packet, bool) {
  // Nothing is sent; the record keeps the request's words.  A register read
  // takes as its reply the words the record holds at the value positions.
  if (packet.Command() == CMD_RD_REG && packet.wordCount >= 4) {
    // A read of 3 registers is sent as 8 words, but ReadRegisters() looks for its values in words
    // 6 to 8. Raising the count to 6 + 3 = 9 lets it find all three; otherwise it would report a
    // short reply.
    packet.wordCount = std::clamp<std::int32_t>(6 + packet.words[3], packet.wordCount, USBCommandPacket::kMaxWords);
  }
  return true;
}

ReturnStatus cSimUSBController::_lCalConfigRead(std::int32_t, std::int32_t*, std::uint8_t*) {
  // The inherited CalConfigRead() calls this between its two mode commands and passes the code on.
  return kNoCalibrationBlocks;
}

}  // namespace VYX_API
