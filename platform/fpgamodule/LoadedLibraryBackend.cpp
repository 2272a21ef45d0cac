// A module library loaded from its configured full path: every C call is
// resolved by name in that library and forwarded with the library's own
// device handle.  The library stays mapped until the last handle of it and
// the backend itself are gone.
#include "platform/fpgamodule/ModuleBackend.h"

#include <dlfcn.h>

#include <cstring>

namespace vyx::fpga {

namespace {

// The library's entry points, resolved once at load.
struct LoadedModuleCalls {
    // The mapping from dlopen. Copies of this struct share it and none closes it by itself:
    // makeLoadedLibraryBackend does so when a symbol is missing, and the backend's destructor does
    // so otherwise.
    void* library = nullptr;
    void (*getVersion)(char*, char*) = nullptr;
    void (*freeLib)() = nullptr;
    // The library's device handles and sensor lists are kept as void pointers, as their layout is
    // its own; they may only be passed back to functions of this same table.
    void* (*construct)() = nullptr;
    void (*destruct)(void*) = nullptr;
    void (*close)(void*) = nullptr;
    int (*openBySerial)(void*, const char*) = nullptr;
    int (*getDeviceInfo)(void*, okTDeviceInfo*, unsigned) = nullptr;
    int (*loadDefaultPll)(void*) = nullptr;
    int (*configureFpga)(void*, const char*) = nullptr;
    int (*isFrontPanelEnabled)(void*) = nullptr;
    int (*writeRegister)(void*, std::uint32_t, std::uint32_t) = nullptr;
    int (*readRegister)(void*, std::uint32_t, std::uint32_t*) = nullptr;
    long (*writePipe)(void*, int, int, long, const unsigned char*) = nullptr;
    long (*readPipe)(void*, int, int, long, unsigned char*) = nullptr;
    int (*enableAsync)(void*, int) = nullptr;
    int (*setPolling)(void*, int) = nullptr;
    void (*setTimeout)(void*, int) = nullptr;
    int (*getSensors)(void*, void*) = nullptr;
    void* (*sensorsConstruct)() = nullptr;
    void (*sensorsDestruct)(void*) = nullptr;
    int (*sensorCount)(void*) = nullptr;
    okTDeviceSensor (*sensorAt)(void*, int) = nullptr;
};

// Fn is deduced from the field passed in, so the symbol is cast to that field's type. Nothing can
// check that the library's function really has this signature, so the fields must match the
// declarations in FpgaModuleApi.h. On failure fn is left as it was and why names the symbol.
template <typename Fn>
bool resolveModuleCall(void* library, const char* name, Fn& fn, std::string& why) {
    void* sym = ::dlsym(library, name);
    if (sym == nullptr) {
        why = std::string("missing ") + name;
        return false;
    }
    fn = reinterpret_cast<Fn>(sym);
    return true;
}

// One device of the loaded library, forwarding each call with the library's handle. It owns that
// handle but not the table of calls, so the backend must outlive it.
class LoadedModuleDevice final : public ModuleDevice {
public:
    LoadedModuleDevice(const LoadedModuleCalls& calls, void* handle) : m_calls(calls), m_handle(handle) {}
    // Runs code inside the library, which therefore must still be mapped at this point.
    ~LoadedModuleDevice() override { m_calls.destruct(m_handle); }
    int OpenBySerial(const char* serial) override { return m_calls.openBySerial(m_handle, serial); }
    void Close() override { m_calls.close(m_handle); }
    int GetDeviceInfo(okTDeviceInfo* info, unsigned size) override {
        return m_calls.getDeviceInfo(m_handle, info, size);
    }
    int LoadDefaultPLLConfiguration() override { return m_calls.loadDefaultPll(m_handle); }
    int ConfigureFPGA(const char* bitfile) override { return m_calls.configureFpga(m_handle, bitfile); }
    int IsFrontPanelEnabled() override { return m_calls.isFrontPanelEnabled(m_handle); }
    int WriteRegister(std::uint32_t address, std::uint32_t value) override {
        return m_calls.writeRegister(m_handle, address, value);
    }
    int ReadRegister(std::uint32_t address, std::uint32_t* value) override {
        return m_calls.readRegister(m_handle, address, value);
    }
    long WriteToBlockPipeIn(int pipe, int blockSize, long length, const unsigned char* data) override {
        return m_calls.writePipe(m_handle, pipe, blockSize, length, data);
    }
    long ReadFromBlockPipeOut(int pipe, int blockSize, long length, unsigned char* data) override {
        return m_calls.readPipe(m_handle, pipe, blockSize, length, data);
    }
    int EnableAsynchronousTransfers(int enable) override { return m_calls.enableAsync(m_handle, enable); }
    int SetBTPipePollingInterval(int intervalMs) override { return m_calls.setPolling(m_handle, intervalMs); }
    void SetTimeout(int timeoutMs) override { m_calls.setTimeout(m_handle, timeoutMs); }
    int GetDeviceSensors(std::vector<okTDeviceSensor>& sensors) override {
        // The library fills only a list of its own making, so a temporary one is created, copied
        // entry by entry and given back to the library to free.
        void* list = m_calls.sensorsConstruct();
        if (list == nullptr) return ok_Failed;
        const int rc = m_calls.getSensors(m_handle, list);
        // Old readings are dropped even when the call failed, so a failure leaves an empty list.
        // Only the early return above leaves the caller's list untouched.
        sensors.clear();
        if (rc == ok_NoError) {
            // A count of zero or less copies nothing.
            const int n = m_calls.sensorCount(list);
            for (int i = 0; i < n; ++i) sensors.push_back(m_calls.sensorAt(list, i));
        }
        m_calls.sensorsDestruct(list);
        return rc;
    }

private:
    // A reference into the backend, not a copy; it dangles once the backend is gone.
    // okFrontPanelDevice holds both and destroys the device first.
    const LoadedModuleCalls& m_calls;
    // Not null, because CreateDevice refuses to wrap a null handle.
    void* m_handle;
};

// Owns the mapped library and makes its devices. Destroying it unmaps the code, so it has to be
// the last user of the library to go.
class LoadedModuleBackend final : public ModuleBackend {
public:
    explicit LoadedModuleBackend(const LoadedModuleCalls& calls) : m_calls(calls) {}
    ~LoadedModuleBackend() override {
        // Must come before dlclose, after which every pointer in the table is invalid.
        m_calls.freeLib();
        ::dlclose(m_calls.library);
    }
    void GetVersion(char* date, char* time) override { m_calls.getVersion(date, time); }
    std::unique_ptr<ModuleDevice> CreateDevice() override {
        void* handle = m_calls.construct();
        // Stopping here keeps a null handle from reaching the library's destruct call later.
        if (handle == nullptr) return nullptr;
        return std::make_unique<LoadedModuleDevice>(m_calls, handle);
    }

private:
    // The backend's own copy, since the table it was built from is a local of
    // makeLoadedLibraryBackend. Devices refer to this member, so it has to stay in place while
    // they exist.
    LoadedModuleCalls m_calls;
};

}  // namespace

std::unique_ptr<ModuleBackend> makeLoadedLibraryBackend(const char* path, std::string& why) {
    // okFrontPanelDLL_LoadLib already filters such names, but the rule holds here for direct
    // callers too: dlopen would look up a name without a slash on its search path.
    if (path == nullptr || path[0] != '/') {
        why = "not a full path";
        return nullptr;
    }
    LoadedModuleCalls c;
    // RTLD_NOW makes unresolved functions fail here and not at some later call. RTLD_LOCAL keeps
    // the library's symbols out of the global scope, which matters because it exports the same
    // names as this program's own C calls.
    c.library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (c.library == nullptr) {
        // The message can be null, which must not be assigned to a string. It is copied at once
        // because a later dl call may overwrite it.
        const char* err = ::dlerror();
        why = err ? err : "not loadable";
        return nullptr;
    }
    // The chain stops at the first missing symbol, so why names that one alone: with Construct and
    // Close both absent it reads "missing okFrontPanel_Construct". Past this check no entry is
    // null, which is why the classes above call them untested.
    const bool all =
        resolveModuleCall(c.library, "okFrontPanelDLL_GetVersion", c.getVersion, why) &&
        resolveModuleCall(c.library, "okFrontPanelDLL_FreeLib", c.freeLib, why) &&
        resolveModuleCall(c.library, "okFrontPanel_Construct", c.construct, why) &&
        resolveModuleCall(c.library, "okFrontPanel_Destruct", c.destruct, why) &&
        resolveModuleCall(c.library, "okFrontPanel_Close", c.close, why) &&
        resolveModuleCall(c.library, "okFrontPanel_OpenBySerial", c.openBySerial, why) &&
        resolveModuleCall(c.library, "okFrontPanel_GetDeviceInfoWithSize", c.getDeviceInfo, why) &&
        resolveModuleCall(c.library, "okFrontPanel_LoadDefaultPLLConfiguration", c.loadDefaultPll, why) &&
        resolveModuleCall(c.library, "okFrontPanel_ConfigureFPGA", c.configureFpga, why) &&
        resolveModuleCall(c.library, "okFrontPanel_IsFrontPanelEnabled", c.isFrontPanelEnabled, why) &&
        resolveModuleCall(c.library, "okFrontPanel_WriteRegister", c.writeRegister, why) &&
        resolveModuleCall(c.library, "okFrontPanel_ReadRegister", c.readRegister, why) &&
        resolveModuleCall(c.library, "okFrontPanel_WriteToBlockPipeIn", c.writePipe, why) &&
        resolveModuleCall(c.library, "okFrontPanel_ReadFromBlockPipeOut", c.readPipe, why) &&
        resolveModuleCall(c.library, "okFrontPanel_EnableAsynchronousTransfers", c.enableAsync, why) &&
        resolveModuleCall(c.library, "okFrontPanel_SetBTPipePollingInterval", c.setPolling, why) &&
        resolveModuleCall(c.library, "okFrontPanel_SetTimeout", c.setTimeout, why) &&
        resolveModuleCall(c.library, "okFrontPanel_GetDeviceSensors", c.getSensors, why) &&
        resolveModuleCall(c.library, "okDeviceSensors_Construct", c.sensorsConstruct, why) &&
        resolveModuleCall(c.library, "okDeviceSensors_Destruct", c.sensorsDestruct, why) &&
        resolveModuleCall(c.library, "okDeviceSensors_GetSensorCount", c.sensorCount, why) &&
        resolveModuleCall(c.library, "okDeviceSensors_GetSensor", c.sensorAt, why);
    // No backend exists yet to unmap the library, so it is done here. The library's FreeLib is not
    // called, as it may be the very symbol that is missing.
    if (!all) {
        ::dlclose(c.library);
        return nullptr;
    }
    // From here on the backend owns the mapping.
    return std::make_unique<LoadedModuleBackend>(c);
}

}  // namespace vyx::fpga
