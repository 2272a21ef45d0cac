// The instrument's replies as the real USB controller reads them: the first
// two bytes pick the operation and its argument (fuzz/UsbSession.h), the
// rest is the fuzz backend's script of replies.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/UsbSession.h"
#include "platform/usbkit/FuzzBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t op = in.U8();
  const std::uint8_t arg = in.U8();
  auto script = std::make_shared<VYX_API::FuzzScript>();
  script->bytes = in.Rest();
  vyx::fuzz::RunUsbSession(std::make_shared<VYX_API::FuzzBackend>(script), op, arg);
  return 0;
}
