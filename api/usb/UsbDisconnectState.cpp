#include "api/usb/UsbDisconnectState.h"

namespace VYX_API {

std::atomic<bool> UsbDisconnectState::s_disconnected{false};
std::atomic<ReturnStatus> UsbDisconnectState::s_reason{0};

void UsbDisconnectState::SetDisconnected(bool disconnected, ReturnStatus reason) {
  if (!disconnected) {
    s_reason.store(reason, std::memory_order_relaxed);
    s_disconnected.store(false, std::memory_order_release);
    return;
  }
  // The removal notice names the cause; the data-path failures it causes do
  // not replace it, and otherwise the first reason recorded stays.
  if (reason == kDeviceRemoved) {
    s_reason.store(reason, std::memory_order_relaxed);
  } else {
    ReturnStatus none = 0;
    s_reason.compare_exchange_strong(none, reason, std::memory_order_relaxed);
  }
  s_disconnected.store(true, std::memory_order_release);
}

bool UsbDisconnectState::IsDisconnected() { return s_disconnected.load(std::memory_order_acquire); }

ReturnStatus UsbDisconnectState::Reason() { return s_reason.load(std::memory_order_relaxed); }

}  // namespace VYX_API
