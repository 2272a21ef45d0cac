#pragma once
// What RFControl needs of the USB controller that carries its register
// traffic: one write-registers packet, one read-registers packet, the number
// of register writes one packet may carry, and whether an instrument is
// attached. RFControl is handed the device manager's cUSBControlBase and uses
// this interface when the controller implements it, or else an adapter over
// cUSBController (USBControllerChannel); the signatures are cUSBController's,
// so the controller can take the interface on as it stands.

#include <cstdint>

#include "api/hardware/RegisterEntry.h"

namespace VYX_API {

class IRegisterChannel {
 public:
  virtual ~IRegisterChannel() = default;

  // pairs: (address, value) items [size: count], low 16 bits of each sent, in
  // order, as one write-registers packet. A pair addressed 0x10F5 announces
  // that the next (value & 0xFF) pairs are raw bulk-SPI words. True when the
  // transfer succeeded.
  virtual bool WriteRegisters(RegisterEntry* pairs, std::int32_t count) = 0;

  // entries [size: count]: the addresses are read in one read-registers packet
  // and each value receives its 16-bit register. True when the transfer succeeded.
  virtual bool ReadRegisters(RegisterEntry* entries, std::int32_t count) = 0;

  // Register writes one write packet may carry: 253, or 765 with large packets.
  virtual std::int64_t RegistersPerPacket() const = 0;

  // True while an instrument is attached (a simulated controller answers true).
  virtual bool IsConnected() = 0;
};

}  // namespace VYX_API
