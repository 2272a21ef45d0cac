// The C calls of the module library: the loader that picks the backend, and
// the handle functions that forward to the backend's device.
#include "platform/fpgamodule/FpgaModuleApi.h"

#include "platform/fpgamodule/FpgaModuleSettings.h"
#include "platform/fpgamodule/ModuleBackend.h"
#include "platform/os/Settings.h"

#include <cstring>
#include <mutex>
#include <string>

// What a device handle points at. The forwarding calls test the handle for null but not impl,
// because okFrontPanel_Construct gives out no handle without a device.
struct okFrontPanelDevice {
    // Declared first so that it outlives the device: a loaded library stays
    // mapped while any handle of it exists, even after FreeLib.
    std::shared_ptr<vyx::fpga::ModuleBackend> backend;
    std::unique_ptr<vyx::fpga::ModuleDevice> impl;
};

// What a sensor handle points at: a copy of the readings, tied to no device, so it stays usable
// after the device handle is destroyed.
struct okDeviceSensorList {
    std::vector<okTDeviceSensor> sensors;
};

namespace {

// The one loaded backend, null while nothing is loaded. The lock guards this pointer only; calls
// on a device run without it.
struct ModuleLibraryState {
    std::mutex lock;
    std::shared_ptr<vyx::fpga::ModuleBackend> backend;
};

// Made once and kept: handles may outlive main's return.
ModuleLibraryState& moduleState() {
    static ModuleLibraryState* state = new ModuleLibraryState;
    return *state;
}

// Returns a shared copy, so the backend stays alive for the caller even if another thread calls
// FreeLib meanwhile.
std::shared_ptr<vyx::fpga::ModuleBackend> currentBackend() {
    ModuleLibraryState& s = moduleState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.backend;
}

}  // namespace

namespace vyx::fpga {

std::string configuredModuleLibrary() {
    std::string path;
    // A failed read counts as no setting, and the clear drops whatever the call may have left in
    // the string.
    if (vyx::os::readSetting(kFpgaModuleSettingsKey, kFpgaModuleLibrarySetting, path) != 0) path.clear();
    return path;
}

}  // namespace vyx::fpga

extern "C" {

int okFrontPanelDLL_LoadLib(const char* path) {
    ModuleLibraryState& s = moduleState();
    // Held for the whole load, so two threads calling at once cannot both load a backend.
    std::lock_guard<std::mutex> guard(s.lock);
    // A repeated call succeeds without looking at its path; changing the library takes a FreeLib
    // first. Loads are not counted, so one FreeLib undoes any number of them.
    if (s.backend) return 1;
    std::string chosen = (path != nullptr) ? path : "";
    if (chosen.empty()) chosen = vyx::fpga::configuredModuleLibrary();
    std::unique_ptr<vyx::fpga::ModuleBackend> backend;
    if (chosen.empty()) {
        backend = vyx::fpga::makeSimulatedBackend();
    } else if (chosen.front() == '/') {
        std::string why;
        backend = vyx::fpga::makeLoadedLibraryBackend(chosen.c_str(), why);
    }
    // A bare or relative name is never handed to the loader's search path.
    if (!backend) return 0;
    s.backend = std::move(backend);
    return 1;
}

void okFrontPanelDLL_GetVersion(char* date, char* time) {
    const auto backend = currentBackend();
    if (backend) {
        backend->GetVersion(date, time);
        return;
    }
    // With nothing loaded, each buffer given becomes an empty string, so the caller can still
    // print it.
    if (date != nullptr) date[0] = '\0';
    if (time != nullptr) time[0] = '\0';
}

void okFrontPanelDLL_FreeLib() {
    ModuleLibraryState& s = moduleState();
    // Declared outside the locked scope so that the last reference is dropped after the lock is
    // released; unloading runs foreign code that should not hold up other callers. If handles
    // still exist, they keep the backend, and destroying the last of them unloads it.
    std::shared_ptr<vyx::fpga::ModuleBackend> old;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        old.swap(s.backend);
    }
}

okFrontPanel_HANDLE okFrontPanel_Construct() {
    auto backend = currentBackend();
    if (!backend) return nullptr;
    auto impl = backend->CreateDevice();
    // A backend that cannot make a device gives the caller the same null handle as no backend at
    // all.
    if (!impl) return nullptr;
    return new okFrontPanelDevice{std::move(backend), std::move(impl)};
}

// A null handle is accepted, since deleting null does nothing. After FreeLib, the last handle
// destroyed here also takes the backend with it.
void okFrontPanel_Destruct(okFrontPanel_HANDLE device) { delete device; }

void okFrontPanel_Close(okFrontPanel_HANDLE device) {
    // Closing leaves the handle itself allocated; it still has to go through
    // okFrontPanel_Destruct.
    if (device != nullptr) device->impl->Close();
}

int okFrontPanel_OpenBySerial(okFrontPanel_HANDLE device, const char* serial) {
    // A null serial is passed on as an empty string, so the device never receives a null pointer.
    return device ? device->impl->OpenBySerial(serial ? serial : "") : ok_DeviceNotOpen;
}

int okFrontPanel_GetDeviceInfoWithSize(okFrontPanel_HANDLE device, okTDeviceInfo* info, unsigned size) {
    // The handle is tested before the arguments, so a null handle with a null info reports
    // ok_DeviceNotOpen.
    if (device == nullptr) return ok_DeviceNotOpen;
    if (info == nullptr) return ok_InvalidParameter;
    return device->impl->GetDeviceInfo(info, size);
}

int okFrontPanel_LoadDefaultPLLConfiguration(okFrontPanel_HANDLE device) {
    return device ? device->impl->LoadDefaultPLLConfiguration() : ok_DeviceNotOpen;
}

int okFrontPanel_ConfigureFPGA(okFrontPanel_HANDLE device, const char* bitfile) {
    if (device == nullptr) return ok_DeviceNotOpen;
    return bitfile ? device->impl->ConfigureFPGA(bitfile) : ok_InvalidParameter;
}

int okFrontPanel_IsFrontPanelEnabled(okFrontPanel_HANDLE device) {
    // A null handle answers 0 and not a negative code, which a caller testing for non-zero would
    // take as yes.
    return device ? device->impl->IsFrontPanelEnabled() : 0;
}

int okFrontPanel_WriteRegister(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value) {
    return device ? device->impl->WriteRegister(address, value) : ok_DeviceNotOpen;
}

int okFrontPanel_ReadRegister(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t* value) {
    if (device == nullptr) return ok_DeviceNotOpen;
    if (value == nullptr) return ok_InvalidParameter;
    return device->impl->ReadRegister(address, value);
}

long okFrontPanel_WriteToBlockPipeIn(okFrontPanel_HANDLE device, int pipeAddress, int blockSize, long length,
                                     const unsigned char* data) {
    if (device == nullptr) return ok_DeviceNotOpen;
    // A null buffer is refused unless the length is 0; an empty transfer goes on to the device,
    // which decides its result.
    if (data == nullptr && length != 0) return ok_InvalidParameter;
    return device->impl->WriteToBlockPipeIn(pipeAddress, blockSize, length, data);
}

long okFrontPanel_ReadFromBlockPipeOut(okFrontPanel_HANDLE device, int pipeAddress, int blockSize, long length,
                                       unsigned char* data) {
    if (device == nullptr) return ok_DeviceNotOpen;
    if (data == nullptr && length != 0) return ok_InvalidParameter;
    return device->impl->ReadFromBlockPipeOut(pipeAddress, blockSize, length, data);
}

int okFrontPanel_EnableAsynchronousTransfers(okFrontPanel_HANDLE device, int enable) {
    return device ? device->impl->EnableAsynchronousTransfers(enable) : ok_DeviceNotOpen;
}

int okFrontPanel_SetBTPipePollingInterval(okFrontPanel_HANDLE device, int intervalMs) {
    return device ? device->impl->SetBTPipePollingInterval(intervalMs) : ok_DeviceNotOpen;
}

void okFrontPanel_SetTimeout(okFrontPanel_HANDLE device, int timeoutMs) {
    if (device != nullptr) device->impl->SetTimeout(timeoutMs);
}

int okFrontPanel_GetDeviceSensors(okFrontPanel_HANDLE device, okDeviceSensors_HANDLE sensors) {
    if (device == nullptr) return ok_DeviceNotOpen;
    if (sensors == nullptr) return ok_InvalidParameter;
    // The device fills the caller's list in place, so one list can be reused for repeated
    // readings.
    return device->impl->GetDeviceSensors(sensors->sensors);
}

// Needs no loaded library; the list stays empty until okFrontPanel_GetDeviceSensors fills it.
okDeviceSensors_HANDLE okDeviceSensors_Construct() { return new okDeviceSensorList; }

void okDeviceSensors_Destruct(okDeviceSensors_HANDLE sensors) { delete sensors; }

int okDeviceSensors_GetSensorCount(okDeviceSensors_HANDLE sensors) {
    return sensors ? static_cast<int>(sensors->sensors.size()) : 0;
}

okTDeviceSensor okDeviceSensors_GetSensor(okDeviceSensors_HANDLE sensors, int index) {
    okTDeviceSensor none{};
    if (sensors == nullptr || index < 0 || static_cast<std::size_t>(index) >= sensors->sensors.size()) return none;
    // Returned by value, so the result stays valid after the list is refilled or destroyed.
    return sensors->sensors[static_cast<std::size_t>(index)];
}

}  // extern "C"
