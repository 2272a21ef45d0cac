#include "api/usb/UsbDisconnectState.h"

namespace VYX_API {

std::atomic<bool> UsbDisconnectState::s_disconnected{false};
std::atomic<ReturnStatus> UsbDisconnectState::s_reason{0};

void UsbDisconnectState::SetDisconnected(bool disconnected, ReturnStatus reason) {
  s_reason.store(reason, std::memory_order_relaxed);
  s_disconnected.store(disconnected, std::memory_order_release);
}

bool UsbDisconnectState::IsDisconnected() { return s_disconnected.load(std::memory_order_acquire); }

ReturnStatus UsbDisconnectState::Reason() { return s_reason.load(std::memory_order_relaxed); }

}  // namespace VYX_API
