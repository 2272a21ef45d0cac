/*
 * Hands every call to the C API on the one handle made at construction, with no locking, retry or
 * result check of its own; only the sensor query does more, gathering a C list into a vector.
 */
#include "platform/fpgamodule/okCFrontPanel.h"

okCFrontPanel::okCFrontPanel() : m_handle(okFrontPanel_Construct()) {}

okCFrontPanel::~okCFrontPanel() {
    // A null handle means construction got no device, so there is nothing to release.
    if (m_handle != nullptr) okFrontPanel_Destruct(m_handle);
}

int okCFrontPanel::OpenBySerial(const char* serial) { return okFrontPanel_OpenBySerial(m_handle, serial); }

void okCFrontPanel::Close() { okFrontPanel_Close(m_handle); }

int okCFrontPanel::GetDeviceInfo(okTDeviceInfo* info) {
    // The size tells the callee how much it may fill, so info must point to a whole okTDeviceInfo.
    return okFrontPanel_GetDeviceInfoWithSize(m_handle, info, sizeof(okTDeviceInfo));
}

int okCFrontPanel::LoadDefaultPLLConfiguration() { return okFrontPanel_LoadDefaultPLLConfiguration(m_handle); }

int okCFrontPanel::ConfigureFPGA(const char* bitfile) { return okFrontPanel_ConfigureFPGA(m_handle, bitfile); }

// Only exactly 1 counts as enabled; 0 and any error code both read as false.
bool okCFrontPanel::IsFrontPanelEnabled() { return okFrontPanel_IsFrontPanelEnabled(m_handle) == 1; }

int okCFrontPanel::WriteRegister(std::uint32_t address, std::uint32_t value) {
    return okFrontPanel_WriteRegister(m_handle, address, value);
}

int okCFrontPanel::ReadRegister(std::uint32_t address, std::uint32_t* value) {
    return okFrontPanel_ReadRegister(m_handle, address, value);
}

long okCFrontPanel::WriteToBlockPipeIn(int pipeAddress, int blockSize, long length, const unsigned char* data) {
    return okFrontPanel_WriteToBlockPipeIn(m_handle, pipeAddress, blockSize, length, data);
}

long okCFrontPanel::ReadFromBlockPipeOut(int pipeAddress, int blockSize, long length, unsigned char* data) {
    return okFrontPanel_ReadFromBlockPipeOut(m_handle, pipeAddress, blockSize, length, data);
}

int okCFrontPanel::EnableAsynchronousTransfers(bool enable) {
    return okFrontPanel_EnableAsynchronousTransfers(m_handle, enable ? 1 : 0);
}

int okCFrontPanel::SetBTPipePollingInterval(int intervalMs) {
    return okFrontPanel_SetBTPipePollingInterval(m_handle, intervalMs);
}

void okCFrontPanel::SetTimeout(int timeoutMs) { okFrontPanel_SetTimeout(m_handle, timeoutMs); }

int okCFrontPanel::GetDeviceSensors(std::vector<okTDeviceSensor>& sensors) {
    okDeviceSensors_HANDLE list = okDeviceSensors_Construct();
    const int rc = okFrontPanel_GetDeviceSensors(m_handle, list);
    // Cleared before the result is checked, so a failed query leaves an empty vector, not earlier
    // readings.
    sensors.clear();
    if (rc == ok_NoError) {
        const int n = okDeviceSensors_GetSensorCount(list);
        // Copied while the list still exists; a count of 3 reads indexes 0 to 2.
        for (int i = 0; i < n; ++i) sensors.push_back(okDeviceSensors_GetSensor(list, i));
    }
    // Reached whether or not the query succeeded, since this method owns the list.
    okDeviceSensors_Destruct(list);
    return rc;
}
