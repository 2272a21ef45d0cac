#pragma once
// One session of the real USB controller on a kit backend, shared by the
// usb_replies harness (on the fuzz backend's script) and its seeds (the same
// session recorded against the emulator).  The operation and its argument
// are the input's first two bytes; the controller is made (Echo and the
// nomenclature read) and opened before the operation.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/flash/Strongbox.h"
#include "api/hardware/RegisterEntry.h"
#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbWaitClock.h"
#include "api/usb/cUSBController.h"
#include "fuzz/FuzzSupport.h"
#include "platform/usbkit/UsbKitBackend.h"

namespace vyx::fuzz {

// The identity the fuzz backend's instrument reports and the file system
// sessions mount under.
inline constexpr const char* kFuzzModel = "VYXB06A";
inline constexpr const char* kFuzzSerial = "B0000001";

enum UsbOperation : std::uint8_t {
  kUsbConnect,
  kUsbRegisters,
  kUsbPost,
  kUsbBlockHeader,
  kUsbBlockPage,
  kUsbCalConfigRead,
  kUsbFlashPages,
  kUsbFlashPage,
  kUsbAuxData,
  kUsbLog,
  kUsbAdcCapture,
  kUsbTimestamps,
  kUsbDebugData,
  kUsbProfiling,
  kUsbVersion,
  kUsbOperationCount
};

// A wait clock that never sleeps: a sleep moves its time on.
inline VYX_API::UsbWaitClock NonSleepingClock() {
  auto now = std::make_shared<std::uint64_t>(0);
  VYX_API::UsbWaitClock c;
  c.nowMs = [now] { return *now; };
  c.sleepMs = [now](std::uint32_t ms) { *now += ms; };
  return c;
}

inline void RunUsbSession(const std::shared_ptr<VYX_API::UsbKitBackend>& backend, std::uint8_t op, std::uint8_t arg) {
  using VYX_API::cUSBController;
  cUSBController usb(nullptr, backend, NonSleepingClock());
  usb.Open(0);
  switch (op % kUsbOperationCount) {
    case kUsbConnect:
      usb.Connect(0);
      break;
    case kUsbRegisters: {
      VYX_API::RegisterEntry items[40];
      const int count = 1 + arg % 40;
      for (int k = 0; k < count; ++k) items[k] = {static_cast<std::uint32_t>(k), 0};
      usb.ReadRegisters(items, count);
      break;
    }
    case kUsbPost: {
      std::int32_t codes[16] = {};
      std::int32_t count = -1;
      const std::int32_t capacity = arg % 17;
      if (usb.GetPOST(&count, codes, capacity)) FUZZ_CHECK(count >= 0 && count <= capacity);
      break;
    }
    case kUsbBlockHeader: {
      std::uint16_t crc = 0;
      std::uint32_t size = 0;
      usb.ReadBlockDataHeader(arg % 24, &crc, &size);
      break;
    }
    case kUsbBlockPage: {
      std::uint16_t words[VYX_API::usbwords::kPageWords + 8] = {};
      usb.ReadBlockData(arg % 24, arg / 24, words);
      break;
    }
    case kUsbCalConfigRead: {
      std::vector<std::uint8_t> buffer(4096);
      std::int32_t length = static_cast<std::int32_t>(buffer.size());
      if (usb.CalConfigRead(arg % 24, &length, buffer.data()) == 0)
        FUZZ_CHECK(length >= 0 && length <= static_cast<std::int32_t>(buffer.size()));
      break;
    }
    case kUsbFlashPages: {
      const std::int32_t count = arg % (cUSBController::MAX_READ_PAGES + 2);
      std::vector<std::uint16_t> words(static_cast<std::size_t>(cUSBController::MAX_READ_PAGES + 1) * 128);
      usb.ReadFlashPages(arg, words.data(), count);
      break;
    }
    case kUsbFlashPage: {
      std::uint16_t words[VYX_API::usbwords::kPageWords] = {};
      usb.ReadFlashPage(arg, words, arg & 1 ? cUSBController::FLASH_MFC : cUSBController::FLASH_SYSTEM);
      break;
    }
    case kUsbAuxData: {
      std::vector<std::uint16_t> words;
      usb.ReadAuxilliaryData(static_cast<std::uint16_t>(1u << (arg % 16)), arg, words);
      break;
    }
    case kUsbLog: {
      std::string text;
      usb.GetLog(text);
      FUZZ_CHECK(text.size() <= cUSBController::LOG_TEXT_BYTES);
      break;
    }
    case kUsbAdcCapture: {
      std::vector<std::int16_t> samples(8192);
      std::uint16_t status = 0;
      const std::int32_t n = 1024 << (arg % 4);
      usb.GetCaptureADCData(samples.data(), n, &status, (arg & 0x10) != 0, (arg & 0x20) != 0);
      break;
    }
    case kUsbTimestamps: {
      std::vector<std::uint64_t> values;
      usb.ReadInlineTimestamps(values);
      break;
    }
    case kUsbDebugData: {
      std::vector<std::uint16_t> words;
      usb.GetDebugData(words, 1 + arg % 2);
      break;
    }
    case kUsbProfiling: {
      std::vector<float> durations;
      usb.ReadProfilingData(durations, arg % 40);
      break;
    }
    default: {
      std::uint8_t major = 0, minor = 0;
      usb.GetVersion(&major, &minor);
      std::wstring text;
      usb.GetDeviceNomenclature(text, false);
      break;
    }
  }
}

// The strongbox of a 16 MiB system flash read through the controller: op bit
// 0 the time stamp, else the blob (bit 1: into a buffer of the full 65,280
// bytes, else a smaller one, which must be refused).  Nothing longer than
// the caller's buffer comes back.
inline void RunStrongboxSession(const std::shared_ptr<VYX_API::UsbKitBackend>& backend, std::uint8_t op) {
  using namespace VYX_API;
  cUSBController usb(nullptr, backend, NonSleepingClock());
  usb.Open(0);
  FlashDevice flash(FlashDevice::KIND_SYSTEM, &usb, 16, false);
  Strongbox box(&usb, &flash, 16);
  if (op & 1) {
    std::uint64_t stamp = 0;
    box.ReadTimestamp(&stamp);
  } else {
    const std::uint32_t capacity = (op & 2) ? Strongbox::kMaxBlobBytes : 64;
    std::vector<std::uint8_t> buffer(capacity + 1, 0xA5);
    std::uint32_t length = capacity;
    if (box.ReadBlob(buffer.data(), &length) == 0) FUZZ_CHECK(length <= capacity);
    FUZZ_CHECK(buffer[capacity] == 0xA5);
  }
}

// The system flash file system mounted through the controller in flash mode
// (its directory, entry table and files read from the flash into the host
// cache), then listed and a file read back into memory.  op bit 0 loads the
// host copy of the directory first.
inline void RunFlashFsSession(const std::shared_ptr<VYX_API::UsbKitBackend>& backend, std::uint8_t op,
                              bool format = false) {
  using namespace VYX_API;
  cUSBController usb(nullptr, backend, NonSleepingClock());
  usb.Open(0);
  FlashDevice flash(FlashDevice::KIND_SYSTEM, &usb, 16, false);
  usb.ChangeControllerMode(1);
  FlashFileSystem fs(&flash, 1600, 960);
  if (format) {
    fs.Mount(kFuzzModel, kFuzzSerial, true);
    const std::uint8_t text[] = "flash file seed";
    fs.AddFileFromMemoryBuffer(text, sizeof text, "qz_seed.bin", true);
    const std::vector<std::uint8_t> big(700, 0x3C);
    fs.AddFileFromMemoryBuffer(big.data(), static_cast<std::uint32_t>(big.size()), "norm.bin", true);
  } else {
    if (op & 1) fs.LoadCacheIndex();
    if (fs.Mount(kFuzzModel, kFuzzSerial, false) == 0) {
      std::vector<char> list(8192);
      if (fs.GetFileList(list.data(), static_cast<std::int32_t>(list.size())) == 0)
        FUZZ_CHECK(std::memchr(list.data(), 0, list.size()) != nullptr);
      std::vector<std::uint8_t> buffer(4096 + 1, 0xA5);
      std::uint32_t length = 0;
      bool exists = false;
      fs.ExistFile("qz_seed.bin", &exists);
      if (fs.RetrieveFileToMemoryBuffer(buffer.data(), 4096, &length, "qz_seed.bin") == 0)
        FUZZ_CHECK(length <= 4096);
      FUZZ_CHECK(buffer[4096] == 0xA5);
    }
  }
  usb.ChangeControllerMode(0);
}

}  // namespace vyx::fuzz
