/*
 * Picks a USB backend from the environment and turns a failed choice into an UnavailableBackend
 * that carries the reason. SelectBackend goes either to libusb or to the emulator loader, which
 * finds a library, checks its entry points and interface version, and only then lets
 * WireEmulatorBackend call into it. ProcessBackend caches the first choice and CreateDevice draws
 * on that cache, so changing the variable later has no effect on either.
 */
#include "platform/usbkit/UsbKit.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/usbkit/LibusbBackend.h"
#include "platform/usbkit/UnavailableBackend.h"

#ifndef VYX_EMULATOR_SOVERSION
#error "VYX_EMULATOR_SOVERSION must name the emulator library's major version"
#endif

namespace VYX_API {

namespace {

// The folder of the shared object (or executable) that holds this code.
std::string OwnFolder() {
  Dl_info info{};
  // dladdr maps this function's own address to the file it was loaded from. On failure the empty
  // result makes the loader skip the folder candidates.
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  // "/opt/kit/libx.so" gives "/opt/kit"; a bare file name gives an empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::shared_ptr<UsbKitBackend> UsbKit::ProcessBackend() {
  // Never destroyed: the data path's threads may still use the backend's devices while
  // the process exits.
  static const std::shared_ptr<UsbKitBackend>* const backend = new std::shared_ptr<UsbKitBackend>(SelectBackend());
  return *backend;
}

std::unique_ptr<UsbKitDevice> UsbKit::CreateDevice() { return ProcessBackend()->CreateDevice(); }

std::shared_ptr<UsbKitBackend> UsbKit::SelectBackend() {
  const char* description = std::getenv("VYX_EMULATOR");
  // Presence decides, not content: any value that is set selects the emulator, and a bad one never
  // falls back to libusb.
  if (description != nullptr) return LoadEmulatorBackend(description);
  return CreateLibusbBackend();
}

std::shared_ptr<UsbKitBackend> UsbKit::CreateLibusbBackend() {
  auto backend = LibusbBackend::Create();
  if (!backend->IsAvailable()) {
    return std::make_shared<UnavailableBackend>("libusb", backend->StatusText());
  }
  return backend;
}

std::shared_ptr<UsbKitBackend> UsbKit::LoadEmulatorBackend(const std::string& description) {
  // The macro must be a quoted string, since it is joined to the literal here: "3" gives
  // libVyxEmulator.so.3.
  const std::string versioned = "libVyxEmulator.so." VYX_EMULATOR_SOVERSION;
  const std::string plain = "libVyxEmulator.so";
  std::vector<std::string> candidates;
  const std::string folder = OwnFolder();
  if (!folder.empty()) {
    candidates.push_back(folder + "/" + versioned);
    candidates.push_back(folder + "/" + plain);
  }
  candidates.push_back(versioned);  // the loader's search path
  candidates.push_back(plain);

  // The library stays loaded for the life of the process: objects it made may outlive any
  // one backend.
  void* library = nullptr;
  std::string errors;
  for (const std::string& name : candidates) {
    // RTLD_NOW resolves the library's functions here, so a missing symbol fails this load instead
    // of a later call.
    library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
    // Read straight after the failed dlopen, because dlerror reports the latest error and then
    // clears it.
    const char* why = dlerror();
    if (name == versioned || name == plain) {
      if (!errors.empty()) errors += "; ";
      errors += why != nullptr ? why : name;
    }
  }
  if (library == nullptr) {
    return std::make_shared<UnavailableBackend>(
        "emulator", "VYX_EMULATOR is set but " + versioned + " cannot be loaded (" + errors + ")");
  }
  using VersionFn = int (*)();
  auto version = reinterpret_cast<VersionFn>(dlsym(library, USBKIT_EMULATOR_VERSION_ENTRY));
  auto entry = reinterpret_cast<EmulatorEntry>(dlsym(library, USBKIT_EMULATOR_ENTRY));
  if (version == nullptr || entry == nullptr) {
    return std::make_shared<UnavailableBackend>(
        "emulator", versioned + " lacks its entry points " + USBKIT_EMULATOR_ENTRY + "/" +
                        USBKIT_EMULATOR_VERSION_ENTRY);
  }
  // Checked before entry is called: the version function returns a plain int, whereas entry
  // returns an object whose class layout must match.
  if (version() != USBKIT_INTERFACE_VERSION) {
    return std::make_shared<UnavailableBackend>(
        "emulator", versioned + " was built for USB kit interface " + std::to_string(version()) +
                        ", this library uses " + std::to_string(USBKIT_INTERFACE_VERSION));
  }
  return WireEmulatorBackend(entry, description);
}

std::shared_ptr<UsbKitBackend> UsbKit::WireEmulatorBackend(EmulatorEntry entry,
                                                           const std::string& description) {
  char error[512] = {};
  UsbKitBackend* backend = entry(description.c_str(), error, sizeof error);
  if (backend == nullptr) {
    // Ends the text inside the buffer even if the entry point filled all 512 bytes.
    error[sizeof error - 1] = '\0';
    return std::make_shared<UnavailableBackend>(
        "emulator", std::string("VYX_EMULATOR=\"") + description + "\" refused: " + error);
  }
  // Takes ownership; the last reference deletes the backend through its virtual destructor.
  return std::shared_ptr<UsbKitBackend>(backend);
}

}  // namespace VYX_API
