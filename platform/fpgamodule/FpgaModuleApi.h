#pragma once
// The C interface of the FPGA module's host library as the bench tools call
// it: library load and version, device open by serial, FPGA configuration,
// the 32-bit register bridge, the block pipes, the transfer settings and the
// sensor list.  Results: register calls and the configuration return 0 on
// success and a negative code otherwise; block-pipe calls return the bytes
// moved or a negative code; okFrontPanel_IsFrontPanelEnabled returns 1 when
// the configured design carries the host interface.
//
// Which module answers is decided by okFrontPanelDLL_LoadLib (see there):
// the simulated board of SimulatedBoard.h, or a library at a configured full
// path that exports these same calls.
#include <cstdint>

extern "C" {

typedef struct okFrontPanelDevice* okFrontPanel_HANDLE;
typedef struct okDeviceSensorList* okDeviceSensors_HANDLE;

// Result codes.  0 is success; every failure is negative, so a block-pipe
// result is either a byte count or one of these.
enum okModuleResult {
  ok_NoError = 0,
  ok_Failed = -1,
  ok_DeviceNotOpen = -2,
  ok_DeviceNotFound = -3,
  ok_InvalidAddress = -4,
  ok_InvalidBlockSize = -5,
  ok_InvalidParameter = -6,
  ok_FileError = -7,
  ok_ConfigurationFailed = -8,
  ok_TransferError = -9,
  ok_NotLoaded = -10,
};

// The device information block: 268 bytes, filled by
// okFrontPanel_GetDeviceInfoWithSize up to the size the caller gives.
struct okTDeviceInfo {
  char productName[128];   // e.g. "XEM7350-K160T"
  char serialNumber[12];   // terminated
  char deviceID[32];       // the user-settable device name, terminated
  std::int32_t productID;  // the module's product identifier
  std::int32_t firmwareMajor;
  std::int32_t firmwareMinor;
  std::int32_t usbSpeed;   // 0 unknown, 1 full, 2 high, 3 super speed
  std::int32_t reserved[20];
};
static_assert(sizeof(okTDeviceInfo) == 268, "the device information block is 268 bytes");

// One sensor of the module (voltages, currents, temperatures).
struct okTDeviceSensor {
  std::int32_t id;
  std::int32_t type;  // 1 voltage (V), 2 current (A), 3 temperature (deg C)
  char name[64];
  char description[128];
  double min;
  double max;
  double step;
  double value;
};

// Library.  path null or empty: the configured library, else the simulated
// board; a path must be absolute (nothing is looked up on the loader's search
// path).  Non-zero when loaded.
int okFrontPanelDLL_LoadLib(const char* path);
// The library's build date and time into two buffers of at least 32 bytes.
void okFrontPanelDLL_GetVersion(char* date, char* time);
void okFrontPanelDLL_FreeLib();

// Devices.  Construct returns null when no library is loaded.
okFrontPanel_HANDLE okFrontPanel_Construct();
void okFrontPanel_Destruct(okFrontPanel_HANDLE device);
void okFrontPanel_Close(okFrontPanel_HANDLE device);
// serial null or empty opens the first module.
int okFrontPanel_OpenBySerial(okFrontPanel_HANDLE device, const char* serial);
int okFrontPanel_GetDeviceInfoWithSize(okFrontPanel_HANDLE device, okTDeviceInfo* info, unsigned size);
int okFrontPanel_LoadDefaultPLLConfiguration(okFrontPanel_HANDLE device);
int okFrontPanel_ConfigureFPGA(okFrontPanel_HANDLE device, const char* bitfile);
int okFrontPanel_IsFrontPanelEnabled(okFrontPanel_HANDLE device);
int okFrontPanel_WriteRegister(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t value);
int okFrontPanel_ReadRegister(okFrontPanel_HANDLE device, std::uint32_t address, std::uint32_t* value);
// blockSize: a power of two from 16 to 16384; length: a multiple of it.
long okFrontPanel_WriteToBlockPipeIn(okFrontPanel_HANDLE device, int pipeAddress, int blockSize, long length,
                                     const unsigned char* data);
long okFrontPanel_ReadFromBlockPipeOut(okFrontPanel_HANDLE device, int pipeAddress, int blockSize, long length,
                                       unsigned char* data);
int okFrontPanel_EnableAsynchronousTransfers(okFrontPanel_HANDLE device, int enable);
int okFrontPanel_SetBTPipePollingInterval(okFrontPanel_HANDLE device, int intervalMs);
void okFrontPanel_SetTimeout(okFrontPanel_HANDLE device, int timeoutMs);
int okFrontPanel_GetDeviceSensors(okFrontPanel_HANDLE device, okDeviceSensors_HANDLE sensors);

// Sensor lists.
okDeviceSensors_HANDLE okDeviceSensors_Construct();
void okDeviceSensors_Destruct(okDeviceSensors_HANDLE sensors);
int okDeviceSensors_GetSensorCount(okDeviceSensors_HANDLE sensors);
// The sensor at index; all zero for an index out of range.
okTDeviceSensor okDeviceSensors_GetSensor(okDeviceSensors_HANDLE sensors, int index);

}  // extern "C"
