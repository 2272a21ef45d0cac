#pragma once
// The context of one overlapped transfer, returned by BeginDataXfer and given back to
// FinishDataXfer, which releases it.  Each backend derives its own; the host only carries
// the pointer.
namespace VYX_API {

class UsbKitTransfer {
 public:
  virtual ~UsbKitTransfer() = default;
};

}  // namespace VYX_API
