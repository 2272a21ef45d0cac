// The controller's auxiliary-data read: the reply the auxiliary-data monitor
// polls (presence mask and records of battery, temperature, ADC, GNSS text
// and 1PPS time stamp).
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"

namespace VYX_API {

ReturnStatus cUSBController::ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                                std::vector<std::uint16_t>& words) {
  words.clear();
  UsbCommandScope scope(m_mutex, "ReadAuxilliaryData");
  if (!scope) return noError;
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_READ_AUX);
  packet.Append(itemMask);
  packet.Append(argument);
  packet.Terminate();
  // A failed transfer leaves the record holding the request or a refused
  // reply, neither of which is auxiliary data.
  if (!xferPacket(packet, false)) {
    VYX_USB_LOG(LOG_AUX_DATA, "-cUSBController::ReadAuxilliaryData(0x%04X, %d) failed", itemMask, argument);
    return noError;
  }
  words.assign(packet.words, packet.words + packet.wordCount);
  return noError;
}

}  // namespace VYX_API
