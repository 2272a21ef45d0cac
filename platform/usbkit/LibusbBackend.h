#pragma once
// The libusb-1.0 backend for real instruments.  One libusb context per backend, one event
// thread that completes asynchronous transfers and delivers removal notices from the
// hot-plug callback.  When libusb cannot start (no USB access) the backend reports it as
// unavailable and its kit device objects list no device.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/usbkit/UsbKitBackend.h"

struct libusb_context;
struct libusb_device;

namespace VYX_API {

class LibusbDevice;

class LibusbBackend : public UsbKitBackend, public std::enable_shared_from_this<LibusbBackend> {
 public:
  static std::shared_ptr<LibusbBackend> Create();
  ~LibusbBackend() override;

  std::string Name() const override { return "libusb"; }
  bool IsAvailable() const override { return m_context != nullptr; }
  std::string StatusText() const override { return m_status; }
  std::unique_ptr<UsbKitDevice> CreateDevice() override;

  libusb_context* Context() const { return m_context; }
  // Kit device objects register so that a removal reaches the one holding the device.
  void Register(LibusbDevice* device);
  void Unregister(LibusbDevice* device);
  // Called from libusb's hot-plug callback (event thread); the notice is delivered after
  // libusb's event handling returns.
  void DeviceLeft(libusb_device* device);

 private:
  LibusbBackend();
  void EventLoop();
  void DeliverRemovals();

  libusb_context* m_context = nullptr;
  std::string m_status;
  int m_hotplugHandle = 0;
  bool m_hotplugRegistered = false;
  std::atomic<bool> m_stop{false};
  std::thread m_events;
  std::mutex m_lock;
  std::vector<LibusbDevice*> m_devices;
  std::vector<libusb_device*> m_left;
};

}  // namespace VYX_API
