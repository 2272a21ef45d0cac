/*
 * Runs libusb for the kit: the constructor opens a context, asks for removal notices where the
 * platform has them and starts the event thread. A removal goes from the hot-plug callback into a
 * queue, and the event thread hands it to the registered kit devices between two rounds of event
 * handling. One mutex guards both the queue and the device list. Device objects share ownership of
 * the backend, so the context outlives their handles.
 */
#include "platform/usbkit/LibusbBackend.h"

#include <libusb.h>

#include <algorithm>

#include "platform/usbkit/LibusbDevice.h"
#include "platform/usbkit/LibusbTime.h"

namespace VYX_API {

namespace {

int LIBUSB_CALL HotplugLeft(libusb_context*, libusb_device* device, libusb_hotplug_event,
                            void* userData) {
  static_cast<LibusbBackend*>(userData)->DeviceLeft(device);
  return 0;  // stay registered
}

}  // namespace

// The private constructor rules out make_shared; shared ownership is needed because CreateDevice
// calls shared_from_this.
std::shared_ptr<LibusbBackend> LibusbBackend::Create() {
  return std::shared_ptr<LibusbBackend>(new LibusbBackend());
}

LibusbBackend::LibusbBackend() {
  libusb_context* context = nullptr;
  const int rc = libusb_init(&context);
  if (rc != LIBUSB_SUCCESS) {
    m_status = std::string("libusb cannot reach the USB bus (libusb_init: ") +
               libusb_error_name(rc) + ", " + libusb_strerror(static_cast<libusb_error>(rc)) +
               ")";
    return;
  }
  m_context = context;
  m_status = "libusb ready";
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
    const int hp = libusb_hotplug_register_callback(
        m_context, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS,
        LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        HotplugLeft, this, &m_hotplugHandle);
    m_hotplugRegistered = hp == LIBUSB_SUCCESS;
    if (!m_hotplugRegistered) m_status = "libusb ready, no removal notice (hot-plug refused)";
  } else {
    m_status = "libusb ready, no removal notice (no hot-plug support)";
  }
  // Started last, so the thread finds the context and status already set. After a failed
  // libusb_init it is not started, and the destructor has nothing to undo.
  m_events = std::thread([this] { EventLoop(); });
}

LibusbBackend::~LibusbBackend() {
  if (m_context == nullptr) return;
  m_stop = true;
  if (m_hotplugRegistered) libusb_hotplug_deregister_callback(m_context, m_hotplugHandle);
  // Wakes the event handler, so that the join need not wait out the current event timeout.
  libusb_interrupt_event_handler(m_context);
  if (m_events.joinable()) m_events.join();
  libusb_exit(m_context);
}

std::unique_ptr<UsbKitDevice> LibusbBackend::CreateDevice() {
  return std::make_unique<LibusbDevice>(shared_from_this());
}

void LibusbBackend::Register(LibusbDevice* device) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_devices.push_back(device);
}

// Waits for a delivery in progress, so once it returns the event thread no longer reaches the
// device.
void LibusbBackend::Unregister(LibusbDevice* device) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

void LibusbBackend::DeviceLeft(libusb_device* device) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_left.push_back(device);
}

void LibusbBackend::EventLoop() {
  while (!m_stop) {
    // The library reads its own timeval layout (see LibusbTime.h), not this build's.
    LibusbTimeval tv = ToLibusbTimeval(kLibusbEventLoopTimeout);
    libusb_handle_events_timeout_completed(m_context, reinterpret_cast<timeval*>(&tv), nullptr);
    DeliverRemovals();
  }
}

void LibusbBackend::DeliverRemovals() {
  // Outside libusb's event handling, so a callback may call into the kit.  The lock keeps
  // every registered device alive while it is notified; a callback must not destroy the
  // kit device object it belongs to.
  std::lock_guard<std::mutex> guard(m_lock);
  for (libusb_device* left : m_left) {
    for (LibusbDevice* device : m_devices) device->NotifyIfOpen(left);
  }
  m_left.clear();
}

}  // namespace VYX_API
