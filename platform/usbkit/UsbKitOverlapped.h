#pragma once
// The host's record of one overlapped transfer.  The host owns one per queued transfer (as
// it owns an overlapped structure with its event on Windows) and hands it to BeginDataXfer,
// WaitForXfer and FinishDataXfer; the kit binds the in-flight transfer to it.  Only the kit
// touches the binding.
namespace VYX_API {

class UsbKitTransfer;

class UsbKitOverlapped {
 public:
  UsbKitOverlapped() = default;
  UsbKitOverlapped(const UsbKitOverlapped&) = delete;
  UsbKitOverlapped& operator=(const UsbKitOverlapped&) = delete;

  // The transfer begun with this record and not finished yet (null when idle).
  UsbKitTransfer* Bound() const { return m_bound; }
  void Bind(UsbKitTransfer* transfer) { m_bound = transfer; }

 private:
  UsbKitTransfer* m_bound = nullptr;
};

}  // namespace VYX_API
