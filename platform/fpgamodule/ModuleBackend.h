#pragma once
// The seam below the C calls of FpgaModuleApi.h: one loaded library is a
// ModuleBackend, each constructed device handle owns a ModuleDevice of it.
// Nothing above the seam knows which backend answers.
#include "platform/fpgamodule/FpgaModuleApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vyx::fpga {

class ModuleDevice {
public:
    virtual ~ModuleDevice() = default;
    virtual int OpenBySerial(const char* serial) = 0;
    virtual void Close() = 0;
    // size: the caller's buffer size; at most sizeof(okTDeviceInfo) is written.
    virtual int GetDeviceInfo(okTDeviceInfo* info, unsigned size) = 0;
    virtual int LoadDefaultPLLConfiguration() = 0;
    virtual int ConfigureFPGA(const char* bitfile) = 0;
    virtual int IsFrontPanelEnabled() = 0;
    virtual int WriteRegister(std::uint32_t address, std::uint32_t value) = 0;
    virtual int ReadRegister(std::uint32_t address, std::uint32_t* value) = 0;
    virtual long WriteToBlockPipeIn(int pipe, int blockSize, long length, const unsigned char* data) = 0;
    virtual long ReadFromBlockPipeOut(int pipe, int blockSize, long length, unsigned char* data) = 0;
    virtual int EnableAsynchronousTransfers(int enable) = 0;
    virtual int SetBTPipePollingInterval(int intervalMs) = 0;
    virtual void SetTimeout(int timeoutMs) = 0;
    virtual int GetDeviceSensors(std::vector<okTDeviceSensor>& sensors) = 0;
};

class ModuleBackend {
public:
    virtual ~ModuleBackend() = default;
    virtual void GetVersion(char* date, char* time) = 0;
    virtual std::unique_ptr<ModuleDevice> CreateDevice() = 0;
};

// The backend of the simulated board (SimulatedBoard.cpp); null when the
// board is set to be not loadable.
std::unique_ptr<ModuleBackend> makeSimulatedBackend();

// The backend of a module library at an absolute path that exports the C
// calls of FpgaModuleApi.h; null (with errno-style detail in `why`) when it
// does not load or lacks a call.
std::unique_ptr<ModuleBackend> makeLoadedLibraryBackend(const char* path, std::string& why);

}  // namespace vyx::fpga
