// The strongbox as read from the instrument's flash: the real controller on
// the fuzz backend; the input's first byte picks the read, the rest is the
// script of replies (fuzz/UsbSession.h).
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/UsbSession.h"
#include "platform/usbkit/FuzzBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t op = in.U8();
  auto script = std::make_shared<VYX_API::FuzzScript>();
  script->bytes = in.Rest();
  vyx::fuzz::RunStrongboxSession(std::make_shared<VYX_API::FuzzBackend>(script), op);
  return 0;
}
