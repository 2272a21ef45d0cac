#pragma once
// Holds "QVN_USB_CAPTURE" for one operation of the USB controller, under the
// operation's name.  Re-entrant: an operation that calls another one takes
// the mutex again on the same thread.  When the mutex is missing or cannot
// be taken the scope holds nothing and tests false; the operation then fails
// instead of running unserialised.  Nothing throws out of it.
#include <optional>

#include "hostutil/GlobalMutex.h"
#include "hostutil/ScopedGlobalMutex.h"

namespace VYX_API {

class UsbCommandScope {
 public:
  // mutex: the capture mutex (may be null); label: the operation's name.
  UsbCommandScope(GlobalMutex* mutex, const char* label);
  UsbCommandScope(const UsbCommandScope&) = delete;
  UsbCommandScope& operator=(const UsbCommandScope&) = delete;

  explicit operator bool() const { return m_lock.has_value(); }

 private:
  std::optional<ScopedGlobalMutex> m_lock;
};

}  // namespace VYX_API
