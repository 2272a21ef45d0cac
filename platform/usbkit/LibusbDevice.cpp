/*
 * Finds, opens and closes one instrument through libusb and gives the host its endpoints.
 * DeviceCount fills a list of referenced devices, Open takes an index into that list, claims
 * interface 0 and sorts the bulk endpoints by role, and Close undoes this in reverse. Failures are
 * kept as an error code with a text for the caller to read. The event thread enters only through
 * NotifyIfOpen, which works on atomic copies of the open device and handle and on a callback
 * guarded by its own lock.
 */
#include "platform/usbkit/LibusbDevice.h"

#include <libusb.h>

#include <utility>

#include "platform/usbkit/LibusbBackend.h"
#include "platform/usbkit/LibusbStatus.h"

namespace VYX_API {

namespace {

bool IsListed(std::uint16_t vid, std::uint16_t pid) {
  if (vid == USB_VID_VYX) return pid == USB_PID_ORLIN || pid == USB_PID_BEXEL;
  if (vid == USB_VID_FX3) return pid == USB_PID_FX3_BARE || pid == USB_PID_FX3_BOOT;
  return false;
}

std::string ErrorText(const char* what, int rc) {
  return std::string(what) + ": " + libusb_error_name(rc) + " (" +
         libusb_strerror(static_cast<libusb_error>(rc)) + ")";
}

}  // namespace

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbBackend> backend)
    : m_backend(std::move(backend)) {
  m_backend->Register(this);
}

// Unregistering comes first: it waits for a running removal delivery, after which the event thread
// cannot call into an object that is being torn down.
LibusbDevice::~LibusbDevice() {
  m_backend->Unregister(this);
  Close();
  ReleaseList();
}

void LibusbDevice::Fail(std::uint32_t error, std::string text) {
  m_lastError = error;
  m_lastErrorText = std::move(text);
}

void LibusbDevice::ReleaseList() {
  for (libusb_device* d : m_list) libusb_unref_device(d);
  m_list.clear();
}

// Rebuilds the list, so indices from an earlier call may no longer name the same device. Returns 0
// on failure as well as on an empty bus; the last error tells them apart.
int LibusbDevice::DeviceCount() {
  ReleaseList();
  if (m_backend->Context() == nullptr) {
    Fail(UsbKitError::DEVICE_NOT_CONNECTED, m_backend->StatusText());
    return 0;
  }
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(m_backend->Context(), &list);
  if (n < 0) {
    Fail(LibusbStatus::FromError(static_cast<int>(n)).lastError,
         ErrorText("libusb_get_device_list", static_cast<int>(n)));
    return 0;
  }
  for (ssize_t i = 0; i < n; ++i) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) continue;
    if (!IsListed(desc.idVendor, desc.idProduct)) continue;
    // The extra reference keeps this entry alive when the list is freed below, which drops one
    // reference on every device in it.
    m_list.push_back(libusb_ref_device(list[i]));
  }
  libusb_free_device_list(list, 1);
  if (m_list.empty()) Fail(UsbKitError::DEVICE_NOT_CONNECTED, "no instrument on the USB bus");
  return static_cast<int>(m_list.size());
}

std::wstring LibusbDevice::ReadString(std::uint8_t descriptorIndex) {
  if (descriptorIndex == 0) return {};
  // The raw descriptor is UTF-16LE; characters outside the basic plane are kept as the
  // code points their surrogate pairs encode.
  unsigned char raw[256];
  const int rc = libusb_get_string_descriptor(m_handle, descriptorIndex, 0x0409, raw,
                                              static_cast<int>(sizeof raw));
  if (rc < 2 || raw[1] != LIBUSB_DT_STRING) return {};
  // Trusts neither length alone: the descriptor's own length byte may exceed what was received.
  // With both at 8, the loop reads the three units at offsets 2, 4 and 6.
  const int bytes = std::min<int>(rc, raw[0]);
  std::wstring out;
  for (int i = 2; i + 1 < bytes; i += 2) {
    char32_t unit = static_cast<char32_t>(raw[i] | (raw[i + 1] << 8));
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes) {
      const char32_t low = static_cast<char32_t>(raw[i + 2] | (raw[i + 3] << 8));
      if (low >= 0xDC00 && low < 0xE000) {
        // For example 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
        // surrogate without its partner is kept as it is.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out.push_back(static_cast<wchar_t>(unit));
  }
  return out;
}

bool LibusbDevice::FindEndpoints() {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(m_device, &config) != LIBUSB_SUCCESS) return false;
  std::uint8_t bulkOut = 0;
  std::vector<std::uint8_t> bulkIn;
  if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
    const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[e];
      if ((ep.bmAttributes & 0x3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0) {
        bulkIn.push_back(ep.bEndpointAddress);
      } else if (bulkOut == 0) {
        bulkOut = ep.bEndpointAddress;
      }
    }
  }
  libusb_free_config_descriptor(config);
  m_control = std::make_unique<LibusbEndpoint>(m_handle, 0x00, UsbKitEndpointKind::Control);
  if (bulkOut != 0) {
    m_commandOut = std::make_unique<LibusbEndpoint>(m_handle, bulkOut, UsbKitEndpointKind::Bulk);
  }
  // Runs after the scan because the OUT endpoint may be described after the IN ones. With OUT 0x01
  // and IN 0x81 and 0x82, 0x81 shares number 1 and takes the replies, while 0x82 becomes the data
  // stream.
  for (std::uint8_t in : bulkIn) {
    const bool pairsWithOut = bulkOut != 0 && (in & 0x0F) == (bulkOut & 0x0F);
    if (pairsWithOut && !m_commandIn) {
      m_commandIn = std::make_unique<LibusbEndpoint>(m_handle, in, UsbKitEndpointKind::Bulk);
    } else if (!m_dataIn) {
      m_dataIn = std::make_unique<LibusbEndpoint>(m_handle, in, UsbKitEndpointKind::Bulk);
    }
  }
  return true;
}

bool LibusbDevice::Open(int index) {
  Close();
  // An existing list is used as it stands, so the index means what it meant at the last
  // DeviceCount.
  if (m_list.empty()) DeviceCount();
  if (index < 0 || index >= static_cast<int>(m_list.size())) {
    // With an empty list, the reason that DeviceCount has just stored is kept, as it says more
    // than a bad index.
    if (m_lastErrorText.empty() || !m_list.empty()) {
      Fail(UsbKitError::DEVICE_NOT_CONNECTED, "no device at index " + std::to_string(index));
    }
    return false;
  }
  libusb_device_handle* handle = nullptr;
  int rc = libusb_open(m_list[index], &handle);
  if (rc != LIBUSB_SUCCESS) {
    Fail(LibusbStatus::FromError(rc).lastError, ErrorText("libusb_open", rc));
    return false;
  }
  // Lets libusb detach a kernel driver at the claim and reattach it at release. The result is not
  // checked, since the claim below decides whether the interface can be used.
  libusb_set_auto_detach_kernel_driver(handle, 1);
  rc = libusb_claim_interface(handle, 0);
  if (rc != LIBUSB_SUCCESS) {
    libusb_close(handle);
    Fail(LibusbStatus::FromError(rc).lastError, ErrorText("libusb_claim_interface", rc));
    return false;
  }
  // A reference of its own, so the open device survives a later DeviceCount that releases the
  // list.
  m_device = libusb_ref_device(m_list[index]);
  m_handle = handle;
  libusb_device_descriptor desc{};
  libusb_get_device_descriptor(m_device, &desc);
  m_vendorId = desc.idVendor;
  m_productId = desc.idProduct;
  m_superSpeed = libusb_get_device_speed(m_device) >= LIBUSB_SPEED_SUPER;
  m_serial = ReadString(desc.iSerialNumber);
  m_product = ReadString(desc.iProduct);
  FindEndpoints();
  // The handle is stored before the device because NotifyIfOpen reads them the other way round: a
  // matching device then implies that its handle is set. Close clears the device first for the
  // same reason.
  m_notifyHandle = DeviceHandle();
  m_notifyDevice = m_device;
  Fail(UsbKitError::SUCCESS, {});
  return true;
}

void LibusbDevice::Close() {
  m_notifyDevice = nullptr;
  m_notifyHandle = 0;
  // The endpoints go before the handle, because their destructors cancel transfers that were
  // submitted on it.
  m_dataIn.reset();
  m_commandIn.reset();
  m_commandOut.reset();
  m_control.reset();
  if (m_handle != nullptr) {
    libusb_release_interface(m_handle, 0);
    libusb_close(m_handle);
    m_handle = nullptr;
  }
  if (m_device != nullptr) {
    libusb_unref_device(m_device);
    m_device = nullptr;
  }
  m_vendorId = 0;
  m_productId = 0;
  m_serial.clear();
  m_product.clear();
  m_superSpeed = false;
}

// Leaves the object closed even on success, so the caller must Open again. True means that the
// reset was accepted and at least one instrument is listed afterwards.
bool LibusbDevice::Reset() {
  bool ok = true;
  if (m_handle != nullptr) {
    const int rc = libusb_reset_device(m_handle);
    // NOT_FOUND means the device has to be enumerated again and the handle is dead, which the
    // Close and the new listing below take care of.
    ok = rc == LIBUSB_SUCCESS || rc == LIBUSB_ERROR_NOT_FOUND;
    if (!ok) Fail(LibusbStatus::FromError(rc).lastError, ErrorText("libusb_reset_device", rc));
  }
  Close();
  return DeviceCount() > 0 && ok;
}

bool LibusbDevice::IsOpen() const { return m_handle != nullptr; }

UsbKitHandle LibusbDevice::DeviceHandle() const {
  return reinterpret_cast<UsbKitHandle>(m_handle);
}

void LibusbDevice::SetRemovalCallback(UsbKitRemovalCallback callback) {
  std::lock_guard<std::mutex> guard(m_callbackLock);
  m_removal = std::move(callback);
}

// Runs on the event thread with the backend's lock held. The pointer is only compared, never
// dereferenced.
void LibusbDevice::NotifyIfOpen(libusb_device* left) {
  if (left == nullptr || left != m_notifyDevice.load()) return;
  const UsbKitHandle handle = m_notifyHandle.load();
  UsbKitRemovalCallback callback;
  {
    // The callback is copied and then called without this lock, so it may itself call
    // SetRemovalCallback.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    callback = m_removal;
  }
  if (callback && handle != 0) callback(handle);
}

}  // namespace VYX_API
