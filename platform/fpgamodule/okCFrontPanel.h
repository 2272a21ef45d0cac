#pragma once
// The object form of one module device handle, for the board-control
// library: construction makes the handle (okFrontPanel_Construct), the
// destructor releases it, and every method forwards to the C call of the
// same name with the stored handle, with the same results.
#include "platform/fpgamodule/FpgaModuleApi.h"

#include <cstdint>
#include <vector>

class okCFrontPanel {
public:
    okCFrontPanel();
    ~okCFrontPanel();
    okCFrontPanel(const okCFrontPanel&) = delete;
    okCFrontPanel& operator=(const okCFrontPanel&) = delete;

    // The C handle; null when no module library was loaded at construction.
    okFrontPanel_HANDLE GetHandle() const { return m_handle; }

    int OpenBySerial(const char* serial);
    void Close();
    int GetDeviceInfo(okTDeviceInfo* info);  // the whole 268-byte block
    int LoadDefaultPLLConfiguration();
    int ConfigureFPGA(const char* bitfile);
    bool IsFrontPanelEnabled();
    int WriteRegister(std::uint32_t address, std::uint32_t value);
    int ReadRegister(std::uint32_t address, std::uint32_t* value);
    long WriteToBlockPipeIn(int pipeAddress, int blockSize, long length, const unsigned char* data);
    long ReadFromBlockPipeOut(int pipeAddress, int blockSize, long length, unsigned char* data);
    int EnableAsynchronousTransfers(bool enable);
    int SetBTPipePollingInterval(int intervalMs);
    void SetTimeout(int timeoutMs);
    // The module's sensors; ok_NoError or the failure code.
    int GetDeviceSensors(std::vector<okTDeviceSensor>& sensors);

private:
    okFrontPanel_HANDLE m_handle;
};
