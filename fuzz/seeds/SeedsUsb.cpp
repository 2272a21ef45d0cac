// Seeds of the USB targets: sessions of the real controller against the
// emulated instrument, recorded by the fuzz backend (its replies become the
// usb_replies scripts, its commands the firmware_request inputs).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "fuzz/UsbSession.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"
#include "platform/usbkit/FuzzBackend.h"
#include "api/flash/CacheSettings.h"
#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/flash/Strongbox.h"

namespace {

using namespace VYX_API;

// What one session leaves behind. The replies are one flat run of bytes, while the commands stay
// separate, because a firmware_request seed has to put a length in front of each.
struct Recorded {
  std::vector<std::uint8_t> replies;
  std::vector<std::vector<std::uint8_t>> commands;
};

// Runs one operation on an emulated instrument built from the description. The FuzzBackend wraps
// the EmulatorBackend and shares the script with this function, so once the session has returned,
// the script's replies and commands can be copied out.
Recorded Record(const std::string& description, std::uint8_t op, std::uint8_t arg) {
  std::vector<InstrumentSpec> specs;
  std::string error;
  EmulatorConfig::Parse(description, specs, error);
  // The bus and its clock are new on each call, so no case sees instrument state left by an
  // earlier one.
  auto bus = std::make_shared<EmulatedBus>(specs, std::make_shared<ManualClock>());
  auto script = std::make_shared<FuzzScript>();
  auto backend = std::make_shared<FuzzBackend>(script, std::make_shared<EmulatorBackend>(bus));
  vyx::fuzz::RunUsbSession(backend, op, arg);
  Recorded r;
  r.replies = script->bytes;
  r.commands = script->commands;
  return r;
}

}  // namespace

// A seed is the operation byte, its argument byte and then the reply stream: "registers" gives
// kUsbRegisters, 12 and the replies recorded for them. The same pair drives the recording, which
// keeps the replies matched to the operation that asked for them.
VYX_FUZZ_SEEDS(usb_replies) {
  using namespace vyx::fuzz;
  struct Case {
    const char* name;
    const char* bus;
    std::uint8_t op, arg;
  };
  const Case cases[] = {
      {"connect", "bexel:B0000001", kUsbConnect, 0},
      {"connect_mfc", "bexel:B0000001,mfc=18b", kUsbConnect, 0},
      {"connect_orlin", "orlin:O0000001", kUsbConnect, 0},
      {"registers", "bexel:B0000001", kUsbRegisters, 12},
      {"post", "bexel:B0000001", kUsbPost, 16},
      {"block_header", "bexel:B0000001", kUsbBlockHeader, 1},
      {"block_page", "bexel:B0000001", kUsbBlockPage, 1},
      {"calconfig", "bexel:B0000001", kUsbCalConfigRead, 1},
      {"flash_pages", "bexel:B0000001,large=1", kUsbFlashPages, 4},
      {"flash_page", "bexel:B0000001", kUsbFlashPage, 2},
      {"aux", "bexel:B0000001", kUsbAuxData, 0},
      {"log", "bexel:B0000001", kUsbLog, 0},
      {"adc_capture", "bexel:B0000001", kUsbAdcCapture, 0x10},
      {"timestamps", "bexel:B0000001", kUsbTimestamps, 0},
      {"debug_data", "bexel:B0000001", kUsbDebugData, 0},
      {"profiling", "bexel:B0000001", kUsbProfiling, 8},
      {"version", "bexel:B0000001", kUsbVersion, 0},
  };
  for (const Case& c : cases) {
    Recorded r = Record(c.bus, c.op, c.arg);
    std::vector<std::uint8_t> seed{c.op, c.arg};
    seed.insert(seed.end(), r.replies.begin(), r.replies.end());
    sink.Add(c.name, std::move(seed));
  }
}

// The commands of the same sessions, each a request of the firmware's parser
// (u16 length, bytes), behind the selector byte (0: a plain Bexel, 1: one with
// an MFC module).
VYX_FUZZ_SEEDS(firmware_request) {
  using namespace vyx::fuzz;
  // The selector has to agree with the bus text, 1 where it has mfc=18b and 0 otherwise, since the
  // commands were recorded against that instrument.
  struct Case {
    const char* name;
    const char* bus;
    std::uint8_t selector, op, arg;
  };
  const Case cases[] = {
      {"connect", "bexel:B0000001", 0, kUsbConnect, 0},
      {"connect_mfc", "bexel:B0000001,mfc=18b", 1, kUsbConnect, 0},
      {"calconfig", "bexel:B0000001", 0, kUsbCalConfigRead, 1},
      {"flash_page_mfc", "bexel:B0000001,mfc=18b", 1, kUsbFlashPage, 3},
      {"aux", "bexel:B0000001", 0, kUsbAuxData, 0},
      {"log", "bexel:B0000001", 0, kUsbLog, 0},
      {"adc_capture", "bexel:B0000001", 0, kUsbAdcCapture, 0x10},
      {"registers", "bexel:B0000001", 0, kUsbRegisters, 30},
  };
  for (const Case& c : cases) {
    Recorded r = Record(c.bus, c.op, c.arg);
    std::vector<std::uint8_t> seed{c.selector};
    // Each command follows its length, low byte first: 300 bytes are announced as 0x2C 0x01. The
    // prefix can express lengths up to 65535.
    for (const auto& command : r.commands) {
      seed.push_back(static_cast<std::uint8_t>(command.size()));
      seed.push_back(static_cast<std::uint8_t>(command.size() >> 8));
      seed.insert(seed.end(), command.begin(), command.end());
    }
    sink.Add(c.name, std::move(seed));
  }
}

// Strongbox reads recorded after a blob and a time stamp were stored on the
// emulated instrument (through a controller that is not recorded).
VYX_FUZZ_SEEDS(strongbox) {
  // Each operation gets its own instrument with the same stored content, so the seeds differ only
  // through the operation.
  for (const std::uint8_t op : {0, 1, 2}) {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EmulatorConfig::Parse("bexel:B0000001", specs, error);
    auto bus = std::make_shared<EmulatedBus>(specs, std::make_shared<ManualClock>());
    // Shared by the writing controller and the recorded session; this is how the second one finds
    // what the first one stored.
    auto emulator = std::make_shared<EmulatorBackend>(bus);
    {
      // The inner scope destroys the box, the flash device and the controller, in that order,
      // before the recorded session starts to use the same emulator.
      cUSBController usb(nullptr, emulator, vyx::fuzz::NonSleepingClock());
      usb.Open(0);
      FlashDevice flash(FlashDevice::KIND_SYSTEM, &usb, 16, false);
      Strongbox box(&usb, &flash, 16);
      // An array, not a pointer, so sizeof counts the closing NUL as well: 19 characters are
      // stored as 20 bytes.
      const std::uint8_t blob[] = "strongbox seed blob";
      box.UpdateBlob(blob, sizeof blob);
      box.UpdateTimestamp(0x0123456789ABCDEFull);
    }
    // Created after the writes, and the writing controller used the bare emulator, so the script
    // holds the reading session alone.
    auto script = std::make_shared<FuzzScript>();
    vyx::fuzz::RunStrongboxSession(std::make_shared<FuzzBackend>(script, emulator), op);
    std::vector<std::uint8_t> seed{op};
    seed.insert(seed.end(), script->bytes.begin(), script->bytes.end());
    sink.Add("op" + std::to_string(op), std::move(seed));
  }
}

// Mounts recorded after a file system with two files was written onto the
// emulated instrument's flash (not recorded): without a host cache, and with
// the host cache that the writing session left (MRU.bin and CacheIndex).
VYX_FUZZ_SEEDS(flash_fs) {
  // VYX_PROGRAMDATA is pointed at this scratch folder, which each pass deletes first, so that a
  // host cache from an earlier pass or run cannot influence a seed.
  const std::string root = vyx::fuzz::ScratchDir() + "/programdata-flash-fs";
  ::setenv("VYX_PROGRAMDATA", root.c_str(), 1);
  for (const bool withCache : {false, true}) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::vector<InstrumentSpec> specs;
    std::string error;
    EmulatorConfig::Parse("bexel:B0000001", specs, error);
    auto bus = std::make_shared<EmulatedBus>(specs, std::make_shared<ManualClock>());
    auto emulator = std::make_shared<EmulatorBackend>(bus);
    // The writing session runs on the bare emulator and leaves no trace in the script. The session
    // further down wraps the same emulator and therefore mounts what was written here.
    vyx::fuzz::RunFlashFsSession(emulator, 0, true);
    // Without a host cache both stay empty and go into the seed as two zero lengths, so both seeds
    // share one layout: operation, length and MRU bytes, length and index bytes, replies.
    std::vector<std::uint8_t> mru, index;
    CacheSettings cache;
    std::string folder;
    if (withCache) {
      // The cache files are read before the recorded mount, so the seed carries the state which
      // that mount started from.
      mru = vyx::fuzz::ReadFileBytes(cache.Root() + CacheSettings::kMruFile);
      if (cache.CachePath(folder, vyx::fuzz::kFuzzModel, vyx::fuzz::kFuzzSerial, false) == 0)
        index = vyx::fuzz::ReadFileBytes(folder + FlashFileSystem::kCacheIndex);
    } else {
      // The writing session may leave a cache in this pass too; with the folder gone, the recorded
      // mount starts without one.
      std::filesystem::remove_all(root, ec);
    }
    auto script = std::make_shared<FuzzScript>();
    const std::uint8_t op = withCache ? 1 : 0;
    vyx::fuzz::RunFlashFsSession(std::make_shared<FuzzBackend>(script, emulator), op);
    std::vector<std::uint8_t> seed{op};
    for (const auto* block : {&mru, &index}) {
      seed.push_back(static_cast<std::uint8_t>(block->size()));
      seed.push_back(static_cast<std::uint8_t>(block->size() >> 8));
      seed.insert(seed.end(), block->begin(), block->end());
    }
    seed.insert(seed.end(), script->bytes.begin(), script->bytes.end());
    sink.Add(withCache ? "mount_with_host_cache" : "mount", std::move(seed));
  }
}
