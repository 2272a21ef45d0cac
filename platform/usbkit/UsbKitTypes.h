#pragma once
// Plain types and status values of the USB device kit seam, shared by every backend and by
// the host's device wrappers above it.  The status values keep the numbers of the kit the
// host code was written against (NT status, USBD status and Win32 last-error values), so
// the host's logs and checks read the same whatever backend is in use.
#include <cstdint>
#include <functional>

namespace VYX_API {

// Opaque handle of an opened device; 0 means "no device open".  A removal notice carries the
// handle of the device that went away, so the host can match it against its own device.
using UsbKitHandle = std::uintptr_t;

// Called by the kit (on a kit thread or on the thread that caused the removal) when the
// device opened by a kit device object leaves the bus.
using UsbKitRemovalCallback = std::function<void(UsbKitHandle)>;

enum class UsbKitDirection : std::uint8_t { HostToDevice = 0, DeviceToHost = 1 };

enum class UsbKitEndpointKind : std::uint8_t { Control = 0, Bulk = 2 };

// USB identities the kit enumerates (other devices on the bus are not listed).
inline constexpr std::uint16_t USB_VID_VYX = 0x5C3D;
inline constexpr std::uint16_t USB_PID_ORLIN = 0x6B0E;
inline constexpr std::uint16_t USB_PID_BEXEL = 0x6B0F;
inline constexpr std::uint16_t USB_VID_FX3 = 0x04B4;
inline constexpr std::uint16_t USB_PID_FX3_BARE = 0x00F1;
inline constexpr std::uint16_t USB_PID_FX3_BOOT = 0x00F3;

// NT status values an endpoint reports after a transfer.
namespace UsbKitNtStatus {
inline constexpr std::uint32_t SUCCESS = 0x00000000u;
inline constexpr std::uint32_t PENDING = 0x00000103u;
inline constexpr std::uint32_t BUFFER_OVERFLOW = 0x80000005u;
inline constexpr std::uint32_t UNSUCCESSFUL = 0xC0000001u;
inline constexpr std::uint32_t INVALID_PARAMETER = 0xC000000Du;
inline constexpr std::uint32_t NO_SUCH_DEVICE = 0xC000000Eu;
inline constexpr std::uint32_t ACCESS_DENIED = 0xC0000022u;
inline constexpr std::uint32_t INSUFFICIENT_RESOURCES = 0xC000009Au;
inline constexpr std::uint32_t DEVICE_DATA_ERROR = 0xC000009Cu;
inline constexpr std::uint32_t DEVICE_NOT_CONNECTED = 0xC000009Du;
inline constexpr std::uint32_t IO_TIMEOUT = 0xC00000B5u;
inline constexpr std::uint32_t NOT_SUPPORTED = 0xC00000BBu;
inline constexpr std::uint32_t CANCELLED = 0xC0000120u;
}  // namespace UsbKitNtStatus

// USBD status values an endpoint reports after a transfer.
namespace UsbKitUsbdStatus {
inline constexpr std::uint32_t SUCCESS = 0x00000000u;
inline constexpr std::uint32_t PENDING = 0x40000000u;
inline constexpr std::uint32_t STALL_PID = 0xC0000004u;
inline constexpr std::uint32_t DEV_NOT_RESPONDING = 0xC0000005u;
inline constexpr std::uint32_t BUFFER_OVERRUN = 0xC000000Cu;
inline constexpr std::uint32_t XACT_ERROR = 0xC0000011u;
inline constexpr std::uint32_t BABBLE_DETECTED = 0xC0000012u;
inline constexpr std::uint32_t NOT_SUPPORTED = 0xC0000E00u;
inline constexpr std::uint32_t TIMEOUT = 0xC0006000u;
inline constexpr std::uint32_t DEVICE_GONE = 0xC0007000u;
inline constexpr std::uint32_t CANCELED = 0xC0010000u;
inline constexpr std::uint32_t INVALID_PARAMETER = 0x80000300u;
}  // namespace UsbKitUsbdStatus

// Last-error values (Win32 numbering) of an endpoint or a kit device object.
namespace UsbKitError {
inline constexpr std::uint32_t SUCCESS = 0;
inline constexpr std::uint32_t FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ACCESS_DENIED = 5;
inline constexpr std::uint32_t GEN_FAILURE = 31;
inline constexpr std::uint32_t NOT_SUPPORTED = 50;
inline constexpr std::uint32_t INVALID_PARAMETER = 87;
inline constexpr std::uint32_t SEM_TIMEOUT = 121;
inline constexpr std::uint32_t OPERATION_ABORTED = 995;
inline constexpr std::uint32_t IO_PENDING = 997;
inline constexpr std::uint32_t DEVICE_NOT_CONNECTED = 1167;
}  // namespace UsbKitError

}  // namespace VYX_API
