/*
 * VYX_API: the C interface of the VYX spectrum analyzers and receivers.
 *
 * Every function acts on the one instrument a process has open at a time (the
 * device manager); there are no device handles.  Functions return a status
 * code (ReturnStatus: 0 success, DEVICE_GetErrorString gives the text of any
 * other) and pass results through pointer arguments.  Most functions first
 * check that an instrument is connected (101 "Not Connected" otherwise);
 * the search, connect, disconnect, reset, simulation, status-text, version,
 * self-test switch and log functions do not.
 *
 * A floating-point setting that is not a number (NaN) is refused with 302
 * and changes nothing.  An infinite one is held at the end of the range where
 * the function holds values out of its range, ignored where it ignores them,
 * and refused with 302 where it stores what it is given; no function reads
 * back a value that is not a finite number.
 *
 * DEVICE_Connect, DEVICE_Disconnect, DEVICE_Reset and SetSimMode create or
 * delete the device manager and must not run at the same time as any other
 * call of this interface; other functions may be called from several threads.
 *
 * Usable from C (C99) and C++; nothing in it needs a C++ compiler.
 */
#ifndef VYX_API_EXPORTS_VYX_API_H
#define VYX_API_EXPORTS_VYX_API_H

#include <stdbool.h>
#include <stdint.h>
#include <wchar.h>

#if defined(VYX_API_BUILDING_LIBRARY)
#define VYX_API_EXPORT __attribute__((visibility("default")))
#else
#define VYX_API_EXPORT
#endif

/* Every 8-byte member of a record is 8-byte aligned, so that 32-bit and
   64-bit builds (and clients) share one layout: 32-bit x86 Linux would
   otherwise place doubles and 64-bit integers on 4-byte boundaries. */
#if defined(__cplusplus)
#define VYX_ALIGN8 alignas(8)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VYX_ALIGN8 _Alignas(8)
#else
#define VYX_ALIGN8 __attribute__((aligned(8)))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status of every call: 0 success, anything else a failure with a fixed text. */
typedef int32_t ReturnStatus;

/* Text of the library's version, as DEVICE_GetAPIVersion reports it. */
#define VYX_API_VERSION_TEXT "3.23.0022.0"

/* Sizes of the search results and text fields. */
#define DEVSRCH_MAX_NUM_DEVICES 20   /* entries a search reports at most */
#define DEVSRCH_SERIAL_MAX_STRLEN 100 /* characters of a serial-number slot */
#define DEVSRCH_TYPE_MAX_STRLEN 20    /* characters of a device-type slot */
#define DEVINFO_MAX_STRLEN 100        /* characters of every DeviceInfo field and version text */

/* Identity of the connected instrument (DEVICE_GetInfo). */
typedef struct {
  char nomenclature[DEVINFO_MAX_STRLEN];
  char serialNum[DEVINFO_MAX_STRLEN];
  char apiVersion[DEVINFO_MAX_STRLEN];
  char fwVersion[DEVINFO_MAX_STRLEN];
  char fpgaVersion[DEVINFO_MAX_STRLEN];
  char hwVersion[DEVINFO_MAX_STRLEN];
} DeviceInfo;

/* The client's data-transfer callbacks: the first member is called on the
   library's data thread when a transfer must be restarted; true asks the
   library to treat it as a reset event rather than a disconnection. */
typedef bool (*DataTransferResetEventCallback)(void);
typedef struct {
  DataTransferResetEventCallback resetEvent;
} DataTransferEventCallbacks;

/* ---- Auxiliary data records (Bexel/Cazmir instruments) ------------------ */
/* What the instrument reports beside the sample data, as the auxiliary-data
   monitor decodes it from the instrument's words (passed through unchanged). */
#define AUX_DATA_GNSS_MESSAGE_CHARS 1024 /* characters of one GNSS receiver text */
#define AUX_DATA_ADC_READINGS 23         /* readings of one ADC diagnostics block */
typedef struct {
  /* Receiver text; NUL-terminated when shorter than the field. */
  char text[AUX_DATA_GNSS_MESSAGE_CHARS];
} AUX_DATA_GNSSMessage;
typedef struct {
  uint16_t powerSource;        /* power-source flags: bits 0, 1 and 2 */
  uint16_t chargePercent;      /* charge level, percent */
  uint16_t batteryStatus;      /* smart-battery status word: bits 5 and 12 */
  uint16_t batteryTemperature; /* as the battery reports it */
  uint16_t batteryWords[3];    /* further battery words */
  uint16_t reserved;
} AUX_DATA_BatteryStatus;
typedef struct {
  uint16_t words[4]; /* the instrument's four temperature words */
} AUX_DATA_Temperature;
typedef struct {
  uint16_t count; /* readings that follow, at most AUX_DATA_ADC_READINGS */
  uint16_t readings[AUX_DATA_ADC_READINGS];
} AUX_DATA_ADCDataBlock;
typedef struct {
  bool valid;
  VYX_ALIGN8 int64_t timestamp; /* the last 1PPS edge, instrument ticks (112 MHz) */
} AUX_DATA_GNSSTimeStamp;

/* ---- Search: at most DEVSRCH_MAX_NUM_DEVICES instruments ---------------- */
/* numFound: required (302 when null).  The arrays are optional (NULL: not
   filled); each has DEVSRCH_MAX_NUM_DEVICES slots.  deviceIDs[i] is what
   DEVICE_Connect takes. */
VYX_API_EXPORT ReturnStatus DEVICE_SearchW(int* numFound, int* deviceIDs, wchar_t serialNums[][DEVSRCH_SERIAL_MAX_STRLEN],
                                           wchar_t deviceTypes[][DEVSRCH_TYPE_MAX_STRLEN]);
VYX_API_EXPORT ReturnStatus DEVICE_Search(int* numFound, int* deviceIDs, char serialNums[][DEVSRCH_SERIAL_MAX_STRLEN],
                                          char deviceTypes[][DEVSRCH_TYPE_MAX_STRLEN]);
/* The same into arrays owned by the library, valid until the next search. */
VYX_API_EXPORT ReturnStatus DEVICE_SearchIntW(int* numFound, int** deviceIDs, wchar_t*** serialNums,
                                              wchar_t*** deviceTypes);
VYX_API_EXPORT ReturnStatus DEVICE_SearchInt(int* numFound, int** deviceIDs, char*** serialNums, char*** deviceTypes);
/* Older form: deviceIDs and serialNums have DEVSRCH_MAX_NUM_DEVICES slots. */
VYX_API_EXPORT ReturnStatus Search(int* deviceIDs, const wchar_t** serialNums, int* numFound);

/* ---- Connection and the device manager ---------------------------------- */
VYX_API_EXPORT ReturnStatus DEVICE_Connect(int deviceID);
VYX_API_EXPORT ReturnStatus Connect(int deviceID);
VYX_API_EXPORT ReturnStatus ConnectAndInitialize(int deviceID, bool initialize);
VYX_API_EXPORT ReturnStatus DEVICE_Disconnect(void);
VYX_API_EXPORT ReturnStatus Disconnect(void);
/* Reboots instrument deviceID (105 when that fails). */
VYX_API_EXPORT ReturnStatus DEVICE_Reset(int deviceID);
VYX_API_EXPORT ReturnStatus ResetDevice(int deviceID);
VYX_API_EXPORT ReturnStatus ResetDeviceOnConnect(int deviceID, bool* done);
/* Simulation: a device manager without hardware (nothing when one exists). */
VYX_API_EXPORT ReturnStatus SetSimMode(void);
VYX_API_EXPORT ReturnStatus DEVICE_SetAllocateConsumerBuffersAtConstruction(bool allocate);
VYX_API_EXPORT ReturnStatus DEVICE_AllowResetOnError(bool* allow);

/* ---- Run control ----------------------------------------------------------- */
VYX_API_EXPORT ReturnStatus DEVICE_Run(void);
VYX_API_EXPORT ReturnStatus Run(void);
VYX_API_EXPORT ReturnStatus IQBLK_AcquireIQData(void);
VYX_API_EXPORT ReturnStatus DEVICE_Stop(void);
VYX_API_EXPORT ReturnStatus Stop(void);
VYX_API_EXPORT ReturnStatus DEVICE_PrepareForRun(void);
VYX_API_EXPORT ReturnStatus PrepareForRun(void);
VYX_API_EXPORT ReturnStatus DEVICE_StartFrameTransfer(void);
VYX_API_EXPORT ReturnStatus StartFrameTransfer(void);
VYX_API_EXPORT ReturnStatus DEVICE_GetEnable(bool* running);
VYX_API_EXPORT ReturnStatus GetRunState(int* state);

/* ---- Identity, versions and condition ------------------------------------- */
/* text: at least DEVINFO_MAX_STRLEN characters. */
VYX_API_EXPORT ReturnStatus DEVICE_GetAPIVersion(char* text);
VYX_API_EXPORT ReturnStatus GetAPIVersion(char* text);
VYX_API_EXPORT ReturnStatus GetFirmwareVersion(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetFWVersion(char* text);
VYX_API_EXPORT ReturnStatus GetFPGAVersion(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetFPGAVersion(char* text);
VYX_API_EXPORT ReturnStatus GetHWVersion(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetHWVersion(char* text);
VYX_API_EXPORT ReturnStatus GetDeviceSerialNumber(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetSerialNumber(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetNomenclatureW(wchar_t* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetNomenclature(char* text);
VYX_API_EXPORT ReturnStatus GetDeviceNomenclature(char* text);
VYX_API_EXPORT ReturnStatus DEVICE_GetInfo(DeviceInfo* info);
VYX_API_EXPORT ReturnStatus GetMFCFPGAVersion(char* text);
VYX_API_EXPORT ReturnStatus GetMFCHWVersion(char* text);
/* Degrees Celsius; -999.9 when no instrument is connected. */
VYX_API_EXPORT double GetDeviceTemperature(void);
VYX_API_EXPORT ReturnStatus DEVICE_GetOverTemperatureStatus(bool* overTemperature);
/* Text of a status code: a constant string owned by the library. */
VYX_API_EXPORT const char* DEVICE_GetErrorString(ReturnStatus status);
VYX_API_EXPORT const char* GetErrorString(ReturnStatus status);
/* The power-on self test run after a connect: on (low level) or off. */
VYX_API_EXPORT ReturnStatus DEVICE_POST_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus DEVICE_POST_GetEnable(bool* enabled);

/* ---- Data-stream events ----------------------------------------------------- */
/* eventID 0 event 0, 1 trigger, 2 1PPS, 3 event 1; others 302. */
VYX_API_EXPORT ReturnStatus DEVICE_GetEventStatus(int eventID, bool* eventOccurred, uint64_t* eventTimestamp);
VYX_API_EXPORT ReturnStatus DEVICE_GetGnssRxMessageDataFromDataStream(int* length, char** message);
VYX_API_EXPORT ReturnStatus SetDataTransferEventCallbacks(const DataTransferEventCallbacks* callbacks);
VYX_API_EXPORT ReturnStatus ClearDataTransferEventCallbacks(void);

/* ---- The shared log ----------------------------------------------------------- */
VYX_API_EXPORT void SetCurrentLogMask(uint64_t mask);
VYX_API_EXPORT uint64_t GetCurrentLogMask(void);
VYX_API_EXPORT void SetDefaultLogMask(void);
VYX_API_EXPORT void SetCurrentOptionMask(uint64_t mask);
VYX_API_EXPORT uint64_t GetCurrentOptionMask(void);
VYX_API_EXPORT void ResetLog(void);
VYX_API_EXPORT void DumpMemoryLog(void);
/* buffer: size bytes (at least 1000), the newest part of the log. */
VYX_API_EXPORT void DumpLogData(char* buffer, int size);
VYX_API_EXPORT bool GetLogStats(uint32_t* lines, uint32_t* errorLines, char* lastError, int lastErrorSize,
                                uint32_t* tableVersion);
/* buffer: size bytes, at least 100. */
VYX_API_EXPORT ReturnStatus GetLog(char* buffer, int size);
VYX_API_EXPORT ReturnStatus EnableLogging(bool enable);

/* The strongbox: one blob of up to 65,280 bytes and one 64-bit value kept for
   the client in the instrument's flash (stored as given, in clear). */
VYX_API_EXPORT ReturnStatus UpdateStrongbox(const void* data, int size);
VYX_API_EXPORT ReturnStatus UpdateStrongboxTimestamp(uint64_t value);
VYX_API_EXPORT ReturnStatus ReadStrongboxTimestamp(uint64_t* value);
VYX_API_EXPORT ReturnStatus ClearStrongbox(void);
/* size: in, the buffer's capacity (at least 65,280 bytes); out, the blob's length. */
VYX_API_EXPORT ReturnStatus ReadStrongbox(void* buffer, uint32_t* size);

/* The instrument's flash file systems (0 the factory-calibration system, 1 the
   frequency-converter module's).  101 without a device manager; the functions
   that change the instrument (mount with format, add, delete, the flash tests)
   check the connection first.  A name starting with '*' deletes by pattern:
   "*text" every name containing text, "*text~keep" those not containing keep. */
VYX_API_EXPORT ReturnStatus MountFactoryCalFlash(bool format);
VYX_API_EXPORT ReturnStatus MountFlash(int fileSystem, bool format);
VYX_API_EXPORT ReturnStatus AddFactoryCalFlashFile(const wchar_t* hostFile, const char* name, int commit);
VYX_API_EXPORT ReturnStatus AddFlashFile(int fileSystem, const wchar_t* hostFile, const char* name, int commit);
/* path: size wide characters, the cached copy's host path. */
VYX_API_EXPORT ReturnStatus RetrievePathToFactoryCalFlashFile(wchar_t* path, int size, const char* name);
VYX_API_EXPORT ReturnStatus RetrievePathToFlashFile(int fileSystem, wchar_t* path, int size, const char* name);
/* buffer: size bytes (at least 200), the directory listing. */
VYX_API_EXPORT ReturnStatus GetFactoryCalFlashDirectory(char* buffer, int size);
VYX_API_EXPORT ReturnStatus RetrieveFactoryCalFlashFile(const wchar_t* hostPath, const char* name);
VYX_API_EXPORT ReturnStatus DeleteFactoryCalFlashFile(const char* name);
VYX_API_EXPORT ReturnStatus ExistFactoryCalFlashFile(const char* name, bool* exists);
VYX_API_EXPORT ReturnStatus GetFlashDirectory(int fileSystem, char* buffer, int size);
VYX_API_EXPORT ReturnStatus RetrieveFlashFile(int fileSystem, const wchar_t* hostPath, const char* name);
VYX_API_EXPORT ReturnStatus DeleteFlashFile(int fileSystem, const char* name);
VYX_API_EXPORT ReturnStatus ExistFlashFile(int fileSystem, const char* name, bool* exists);
/* Engineering flash test channels 100, 101, 102 and 200. */
VYX_API_EXPORT ReturnStatus TestFactoryCalFlash(int channel);
VYX_API_EXPORT ReturnStatus TestFlash(int unused, int channel);
/* Four outputs of length bytes: model, product serial, board serial, options. */
VYX_API_EXPORT ReturnStatus GetFlashProductInfoData(char* model, char* productSerial, char* boardSerial,
                                                    char* options, int length);

/* The hardware configuration file "qx_hwConfig_n.txt" in the engineering
   folder (n counts the connections of the process from 0): true reads it at
   every tune and level change; false stops that and forgets its settings.
   0; 101 when there is no device manager. */
VYX_API_EXPORT ReturnStatus SetHwConfigFileEnable(bool enable);

/* ---- Engineering: manufacturing, service and diagnostics ---------------- */
/* Unless said otherwise these need the device manager (101 without one) but
   not a connection, and a result pointer that is NULL gives 302. */

/* Self tests of the connected instrument's family.  9901 while the manager has
   no self-test object (in simulation, or before a connect); then
   EST_GetPOSTSuccess answers false and EST_GetTestName "NA", as they do
   without a manager.  text of EST_QueryStatus: room for 299 characters and the
   terminating zero.  folder: the folder of the report or of the limits file
   "EST_Limits.csv" (NULL gives 302). */
VYX_API_EXPORT ReturnStatus EST_RunTest(int testId, int* result);
VYX_API_EXPORT ReturnStatus EST_QueryStatus(int testId, int* status, char* text);
VYX_API_EXPORT ReturnStatus EST_StartNewTestSet(const char* folder);
VYX_API_EXPORT ReturnStatus EST_RunPOST(int level);
VYX_API_EXPORT bool EST_GetPOSTSuccess(void);
VYX_API_EXPORT ReturnStatus EST_SetAllDefaultLimits(void);
VYX_API_EXPORT ReturnStatus EST_SetTestLimit(int testId, int index, double value);
VYX_API_EXPORT ReturnStatus EST_GetTestLimit(int testId, int index, double* value);
VYX_API_EXPORT ReturnStatus EST_SaveTestLimits(const char* folder);
VYX_API_EXPORT ReturnStatus EST_LoadTestLimits(const char* folder);
/* The test's name, owned by the library. */
VYX_API_EXPORT const char* EST_GetTestName(int testId);

/* Calibration engineering: these check the connection first; 9901 when the
   instrument has no calibration engine or the engine not the operation. */
VYX_API_EXPORT ReturnStatus Get_CAL_Warmup(bool* on);
VYX_API_EXPORT ReturnStatus Set_CAL_Warmup(bool on);
VYX_API_EXPORT ReturnStatus CAL_LO1VCO_DeriveTuningTable(void);
/* The calibration tables' names (names: at least 20 fields of 200 characters)
   and versions (versions: at least 20 fields of 100 characters); count: the
   entries filled.  101 while no calibration tables are loaded. */
VYX_API_EXPORT ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, int* count);
/* The descriptions of the calibration tables that are missing or not valid,
   one a line, into text (size bytes, at least 1); "" when all are valid.
   101 while no calibration tables are loaded. */
VYX_API_EXPORT ReturnStatus GetCalibConstantFilesErrorString(char* text, int size);
/* How long the last lock to the external reference took; 9901 for an
   instrument without that measurement. */
VYX_API_EXPORT ReturnStatus GetLastElapsedExtRefLockTimeMilliseconds(int64_t* milliseconds);

/* The 28 V source supply: its power, then its output, switched together; 9901
   without the instrument's RF control. */
VYX_API_EXPORT ReturnStatus Set28VoltSourceEnable(bool enable);
/* Whether the output is on (false without a device manager). */
VYX_API_EXPORT bool Get28VoltSourceEnable(void);
/* Battery charger and battery registers (register & 0xFF); these check the
   connection first.  3601 when the register reads 0xFFFF (no contact; the
   value is still written), 3603 from the battery read when the charger
   reports no battery. */
VYX_API_EXPORT ReturnStatus ReadBatteryChargerRegisterValue(int reg, int* value);
VYX_API_EXPORT ReturnStatus ReadBatteryRegisterValue(int reg, int* value);
/* A capture of raw ADC samples; checks the connection first.  samples: 1,024,
   2,048, 4,096 or 8,192 (302 otherwise, and for a NULL buffer).  Triggered
   (freeRun false): reset arms a new capture; while status has bit 0 set the
   capture waits for its trigger and no samples are written: call again with
   reset false.  status (optional, NULL: not written): the capture's
   acquisition status. */
VYX_API_EXPORT ReturnStatus GetCaptureADCData(int16_t* buffer, int samples, uint16_t* status, bool freeRun,
                                              bool reset);

/* A callback for changes of the RF settings: kept by the device manager
   (NULL: none), never called by this library; 0. */
typedef void (*RF_SettingsChangedCallback)(void);
VYX_API_EXPORT ReturnStatus RF_RegisterSettingsChangedCallback(RF_SettingsChangedCallback callback);

/* Frame statistics of the data stream: frames seen and frame-ID gaps.  A
   process-wide level switches them (0 or below: off; a level containing 2
   also prints the report when a run stops, 4 writes it to a file, 8 or more
   traces the first frames).  FrameStatsEnable resets the counters and sets the
   level (a negative one keeps the level); FrameStatsReset resets them. */
typedef struct {
  uint32_t counters;   /* values in FrameStatsCounters: 7 (0 while off) */
  uint32_t timeStamps; /* values in FrameStatsTimeStamps: 2 */
  uint32_t times;      /* values in FrameStatsTimes: 4 */
} FrameStatsCounts;
typedef struct {
  uint32_t framesSeen;
  uint32_t frameIdErrors;
  uint32_t framesAtPrevReport; /* at the previous FrameStatsGetData or FrameStatsGetString */
  uint32_t errorsAtPrevReport;
  uint32_t framesAtLastError;
  uint32_t actualIdAtLastError;
  uint32_t expectedIdAtLastError;
} FrameStatsCounters;
typedef struct {
  VYX_ALIGN8 uint64_t latest; /* instrument ticks (112 MHz) */
  VYX_ALIGN8 uint64_t atLastError;
} FrameStatsTimeStamps;
typedef struct {
  VYX_ALIGN8 uint64_t startWall; /* seconds since 1970 */
  VYX_ALIGN8 uint64_t stopWall;
  VYX_ALIGN8 uint64_t startClockMs; /* the process clock, milliseconds */
  VYX_ALIGN8 uint64_t stopClockMs;
} FrameStatsTimes;
VYX_API_EXPORT ReturnStatus FrameStatsEnable(int level);
VYX_API_EXPORT ReturnStatus FrameStatsReset(void);
/* While statistics are off only counts is written (all 0). */
VYX_API_EXPORT ReturnStatus FrameStatsGetData(FrameStatsCounts* counts, FrameStatsCounters* counters,
                                              FrameStatsTimeStamps* timeStamps, FrameStatsTimes* times);
/* text: the report (empty while statistics are off) in a buffer owned by the
   library, valid until the next FrameStatsGetString. */
VYX_API_EXPORT ReturnStatus FrameStatsGetString(char** text);

/* Reference time: the point that ties the instrument's time stamps to calendar
   time (seconds since 1970-01-01 00:00:00 UTC and nanoseconds). */
VYX_API_EXPORT ReturnStatus REFTIME_GetReferenceTimeSource(int* source);
VYX_API_EXPORT ReturnStatus REFTIME_SetReferenceTime(int64_t seconds, uint64_t nanoseconds, uint64_t timestamp);
VYX_API_EXPORT ReturnStatus REFTIME_GetReferenceTime(int64_t* seconds, uint64_t* nanoseconds, uint64_t* timestamp);
VYX_API_EXPORT ReturnStatus REFTIME_GetTimestampRate(uint64_t* rate);
VYX_API_EXPORT ReturnStatus REFTIME_GetCurrentTime(int64_t* seconds, uint64_t* nanoseconds, uint64_t* timestamp);
VYX_API_EXPORT ReturnStatus REFTIME_GetTimeFromTimestamp(uint64_t timestamp, int64_t* seconds, uint64_t* nanoseconds);
VYX_API_EXPORT ReturnStatus REFTIME_GetTimestampFromTime(int64_t seconds, uint64_t nanoseconds, uint64_t* timestamp);
VYX_API_EXPORT ReturnStatus REFTIME_GetIntervalSinceRefTimeSet(double* seconds);

/* ---- GNSS receiver (Bexel/Cazmir instruments) ----------------------------
   Each checks the connection first (101).  106 when the instrument has no
   receiver (the Orlin family); 107 while it is disabled for the functions
   that need it on, and for the handler's functions (lock, external text,
   debug output) when there is no GNSS handler.  3004 when the receiver
   refuses a setting.  Result pointers must not be NULL (302).  Time-outs
   in microseconds. */
VYX_API_EXPORT ReturnStatus GNSS_GetHwInstalled(bool* installed);
/* Enabling also clears the receiver text kept so far and selects GPS. */
VYX_API_EXPORT ReturnStatus GNSS_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus GNSS_GetEnable(bool* enable);
VYX_API_EXPORT ReturnStatus GNSS_SetAntennaPower(bool powered);
VYX_API_EXPORT ReturnStatus GNSS_GetAntennaPower(bool* powered);
/* The receiver's reset line. */
VYX_API_EXPORT ReturnStatus GNSS_ResetIO(bool asserted);
/* One NMEA sentence to the receiver; 3001 when it could not be sent in time. */
VYX_API_EXPORT ReturnStatus GNSS_SendControlMessage(const char* message, int timeout);
/* One line from the receiver into buffer (length bytes, at most length - 1
   characters and a terminating zero; empty when none came in time). */
VYX_API_EXPORT ReturnStatus GNSS_RetrieveDataMessage(char* buffer, int length, int timeout);
/* selection 1 to 5. */
VYX_API_EXPORT ReturnStatus GNSS_SetSatSystem(int selection);
VYX_API_EXPORT ReturnStatus GNSS_GetSatSystem(int* selection);
VYX_API_EXPORT ReturnStatus GNSS_SetEnableOutputNavMessages(int mask);
VYX_API_EXPORT ReturnStatus GNSS_GetEnableOutputNavMessages(int* mask);
VYX_API_EXPORT ReturnStatus GNSS_SetEnableAllNavMessagesInDataStream(bool enable);
VYX_API_EXPORT ReturnStatus GNSS_GetEnableAllNavMessagesInDataStream(bool* enable);
VYX_API_EXPORT ReturnStatus GNSS_QueryRxFirmwareVersion(void);
VYX_API_EXPORT ReturnStatus GNSS_SetSyncPPSNMEA(bool enable);
/* Pulses the receiver's reset line and forgets the text kept so far; 3501
   without an auxiliary-data monitor. */
VYX_API_EXPORT ReturnStatus GNSS_ClearNavMessageData(void);
/* The receiver text that arrived since the last call: length characters at
   message, a library-owned text valid until the next call (length 0 and an
   empty text when nothing new arrived); 3501 without a monitor. */
VYX_API_EXPORT ReturnStatus GNSS_GetNavMessageData(int* length, char** message);
/* The newest 1PPS edge (instrument ticks); valid false and 0 when none. */
VYX_API_EXPORT ReturnStatus GNSS_Get1PPSTimestamp(bool* valid, uint64_t* timestamp);
/* The GNSS handler follows a valid fix of the receiver. */
VYX_API_EXPORT ReturnStatus GNSS_GetStatusRxLock(bool* locked);
/* NMEA text of an outside receiver for the GNSS handler (instruments without
   a receiver of their own); kept only while the handler runs, its newest
   characters when it outruns the handler. */
VYX_API_EXPORT ReturnStatus GNSS_SetDataExternalNavMessage(const char* text);
/* The handler's debug trace: flags 0 off; output a file name, NULL or empty
   for standard output. */
VYX_API_EXPORT ReturnStatus GNSS_SetEnableDebugOutput(int flags, const char* output);

/* ---- Auxiliary data (Bexel/Cazmir instruments) ---------------------------
   The newest records of the auxiliary-data monitor, which polls the
   instrument every 100 ms.  Each checks the connection first, except the two
   on-connect functions; 3501 without a monitor (the Orlin family), 3502
   when no record of the kind arrived since the last read; records must not
   be NULL (302). */
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadBattery(AUX_DATA_BatteryStatus* battery);
/* An empty text (and 0) when none arrived. */
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadGNSSMessage(AUX_DATA_GNSSMessage* message);
/* Zeroed fields (and 0) when none arrived. */
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadGNSSTimeStamp(AUX_DATA_GNSSTimeStamp* timestamp);
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadTemperature(AUX_DATA_Temperature* temperature);
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadADC(AUX_DATA_ADCDataBlock* adc);
/* All five: the battery read's failure is returned; the others are copied
   when there is a record and left as they were otherwise. */
VYX_API_EXPORT ReturnStatus AUX_DATA_ReadAllItems(AUX_DATA_BatteryStatus* battery, AUX_DATA_GNSSMessage* message,
                                                  AUX_DATA_GNSSTimeStamp* timestamp,
                                                  AUX_DATA_Temperature* temperature, AUX_DATA_ADCDataBlock* adc);
/* Whether a connect starts the monitor (true when the library is loaded). */
VYX_API_EXPORT ReturnStatus AUX_DATA_SetEnableOnConnect(bool enable);
VYX_API_EXPORT ReturnStatus AUX_DATA_GetEnableOnConnect(bool* enable);
VYX_API_EXPORT ReturnStatus AUX_DATA_StartMonitoring(void);
VYX_API_EXPORT ReturnStatus AUX_DATA_StopMonitoring(void);

/* ---- Acquisition settings ---------------------------------------------------
   Frequencies in Hz, levels in dBm, attenuation and gain in dB.  Result
   pointers must not be NULL (302).  The centre frequency and the reference
   level are written to the instrument only when they change; a centre
   frequency whose first local oscillator does not lock returns 3009 and is
   tuned again by the next run. */
VYX_API_EXPORT ReturnStatus CONFIG_Preset(void);
VYX_API_EXPORT ReturnStatus Preset(void);
VYX_API_EXPORT ReturnStatus CONFIG_SetCenterFreq(double cf);
VYX_API_EXPORT ReturnStatus SetCenterFreq(double cf);
/* Stored for the next run only: nothing is written now. */
VYX_API_EXPORT ReturnStatus SetCenterFreqInternal(double cf);
VYX_API_EXPORT ReturnStatus CONFIG_GetCenterFreq(double* cf);
VYX_API_EXPORT ReturnStatus GetCenterFreq(double* cf);
VYX_API_EXPORT ReturnStatus CONFIG_GetMaxCenterFreq(double* cf);
VYX_API_EXPORT ReturnStatus GetMaxCenterFreq(double* cf);
VYX_API_EXPORT ReturnStatus CONFIG_GetMinCenterFreq(double* cf);
VYX_API_EXPORT ReturnStatus GetMinCenterFreq(double* cf);
/* The centre frequency the instrument is actually tuned to. */
VYX_API_EXPORT ReturnStatus GetTunedCenterFreq(double* cf);
/* The frequency at which the centre frequency lies in the sampled IF. */
VYX_API_EXPORT ReturnStatus GetCenterFrequencyAtSampledIF(double* f);
VYX_API_EXPORT ReturnStatus CONFIG_SetReferenceLevel(double dBm);
VYX_API_EXPORT ReturnStatus SetReferenceLevel(double dBm);
VYX_API_EXPORT ReturnStatus CONFIG_GetReferenceLevel(double* dBm);
VYX_API_EXPORT ReturnStatus GetReferenceLevel(double* dBm);
VYX_API_EXPORT ReturnStatus CONFIG_SetRFAttenuator(double dB);
VYX_API_EXPORT ReturnStatus SetRFAttenuator(double dB);
VYX_API_EXPORT ReturnStatus CONFIG_GetRFAttenuator(double* dB);
VYX_API_EXPORT ReturnStatus GetRFAttenuator(double* dB);
VYX_API_EXPORT ReturnStatus CONFIG_GetRFAttenuatorStepSize(double* dB);
VYX_API_EXPORT ReturnStatus GetRFAttenuatorStepSize(double* dB);
VYX_API_EXPORT ReturnStatus CONFIG_SetAutoAttenuationEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetAutoAttenuationMode(bool enable);
VYX_API_EXPORT ReturnStatus CONFIG_GetAutoAttenuationEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetAutoAttenuationMode(bool* enabled);
VYX_API_EXPORT ReturnStatus CONFIG_SetRFPreampEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetPreampEnable(bool enable);
VYX_API_EXPORT ReturnStatus CONFIG_GetRFPreampEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetPreampEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus CONFIG_SetRFInputEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetInputEnable(bool enable);
VYX_API_EXPORT ReturnStatus CONFIG_GetRFInputEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetInputEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus CONFIG_SetNarrowFilterEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetNarrowFilterSelect(bool enable);
VYX_API_EXPORT ReturnStatus CONFIG_GetNarrowFilterEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetNarrowFilterSelect(bool* enabled);
VYX_API_EXPORT ReturnStatus SetSignalPathOptimizationMode(int mode);
VYX_API_EXPORT ReturnStatus GetSignalPathOptimizationMode(int* mode);
/* 3010 when no external reference is detected. */
VYX_API_EXPORT ReturnStatus CONFIG_GetExternalRefFrequency(double* hz);
VYX_API_EXPORT ReturnStatus GetExternalRefFrequency(double* hz);
/* The reference output connector. */
VYX_API_EXPORT ReturnStatus SetInternalReferenceOut(bool enable);
VYX_API_EXPORT ReturnStatus GetInternalReferenceOut(bool* enabled);
/* Gain of the client's external path, applied by the channel corrections. */
VYX_API_EXPORT ReturnStatus SetExternalGainIndB(double dB);
/* One table of the client's external path (a cable, an antenna, an external
   amplifier or attenuator): gain versus frequency.  The arrays are copied. */
typedef struct {
  bool enabled;
  int32_t numPoints;
  const double* frequencies; /* Hz, strictly increasing [numPoints] */
  const double* gains;       /* dB [numPoints] */
} ExternalCorrectionTableDescriptor;
/* Three tables whose gains add up; 302 (nothing changed) for a NULL or unusable one. */
VYX_API_EXPORT ReturnStatus SetExternalCorrectionTables(const ExternalCorrectionTableDescriptor* table1,
                                                        const ExternalCorrectionTableDescriptor* table2,
                                                        const ExternalCorrectionTableDescriptor* table3);
/* No connection needed; always 0. */
VYX_API_EXPORT ReturnStatus POST_QueryStatus(void);
VYX_API_EXPORT ReturnStatus SetExternalCorrections(void);

/* ---- Frequency reference ----------------------------------------------------
   Sources: 0 internal, 1 external (the reference input), 2 disciplined by the
   GNSS receiver, 3 the user's stored reference-oscillator DAC setting.
   Selecting 1 without a usable external reference answers the instrument's
   failure and keeps the user setting (internal without one).  The GNSS
   functions answer 107 "GNSS Not Enabled" when the instrument has no GNSS
   handling; so does the source selection of the other sources (after it has
   selected them) and the source query unless the external reference is on.
   Result pointers must not be NULL (302) unless a function says so. */
#define FREQREF_SOURCE_INTERNAL 0
#define FREQREF_SOURCE_EXTERNAL 1
#define FREQREF_SOURCE_GNSS 2
#define FREQREF_SOURCE_USER 3
/* What CONFIG_GetFrequencyReferenceSource reports after the DAC was set by hand. */
#define FREQREF_SOURCE_UNKNOWN 999
/* Characters of a user-setting text, the terminating zero included: the
   buffer CONFIG_GetFreqRefUserSetting writes into must hold this many. */
#define FREQREF_USER_SETTING_MAX_STRLEN 256
#define FREQREF_DATETIME_MAX_STRLEN 100 /* characters of FreqRefUserInfo.dateTime */
/* A decoded user-setting text ("$FRU,<model>,<serial>,<DAC>,<date-time>,<degC>*<checksum>"). */
typedef struct FreqRefUserInfo {
  int32_t valid;     /* non-zero: the text is well formed and belongs to this instrument */
  uint32_t dacValue; /* reference-oscillator DAC code */
  char dateTime[FREQREF_DATETIME_MAX_STRLEN]; /* when it was stored, as the text has it */
  VYX_ALIGN8 double temperature;                         /* instrument temperature then, degrees Celsius */
} FreqRefUserInfo;
VYX_API_EXPORT ReturnStatus CONFIG_SetFrequencyReferenceSource(int source);
/* FREQREF_SOURCE_UNKNOWN when the DAC no longer holds the selected source's code. */
VYX_API_EXPORT ReturnStatus CONFIG_GetFrequencyReferenceSource(int* source);
/* true selects the external reference (source 1), false the user setting (3). */
VYX_API_EXPORT ReturnStatus CONFIG_SetExternalRefEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetExternalRefEnable(bool enable);
/* true exactly when the source query succeeds with source 1. */
VYX_API_EXPORT ReturnStatus CONFIG_GetExternalRefEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetExternalRefEnable(bool* enabled);
/* Always 0; info->valid tells whether text is a setting of this instrument.
   A text whose checksum is negative is taken without that check. */
VYX_API_EXPORT ReturnStatus CONFIG_DecodeFreqRefUserSettingString(const char* text, FreqRefUserInfo* info);
/* Stores a user setting from text, or, for NULL or "", from the current DAC
   code, the local time and the instrument temperature; 302 for a text that is
   not valid.  Neither the DAC nor the source changes. */
VYX_API_EXPORT ReturnStatus CONFIG_SetFreqRefUserSetting(const char* text);
/* The stored setting as text (at most FREQREF_USER_SETTING_MAX_STRLEN
   characters with the terminator), "Invalid User Setting" without one. */
VYX_API_EXPORT ReturnStatus CONFIG_GetFreqRefUserSetting(char* text);
/* Writes the DAC code now; the selected source stays as it is. */
VYX_API_EXPORT ReturnStatus CONFIG_SetValueRefOscDac(uint32_t value);
VYX_API_EXPORT ReturnStatus CONFIG_GetValueRefOscDac(uint32_t* value);
/* The current code plus or minus 1 (kept within 0 .. 0xFFFFFFFF), written now. */
VYX_API_EXPORT ReturnStatus CONFIG_IncDecValueRefOscDac(bool up);
/* GNSS discipline of the reference oscillator while source 2 is selected
   (302 otherwise): mode 2 run, 3 run with phase tracking, 4 hold. */
VYX_API_EXPORT ReturnStatus CONFIG_SetModeGnssFreqRefCorrection(int mode);
/* 0 off, 2, 3 or 4 as set. */
VYX_API_EXPORT ReturnStatus CONFIG_GetModeGnssFreqRefCorrection(int* mode);
/* state: 0 off, 1 acquiring, 2 tracking, 3 tracking the phase, 4 holding;
   value: the tracking quality (1 to 3, the best 3) while tracking, else 0. */
VYX_API_EXPORT ReturnStatus CONFIG_GetStatusGnssFreqRefCorrection(int* state, int* value);
/* The estimated fractional frequency error and phase drift (seconds), -1e13
   while there is none; either pointer may be NULL. */
VYX_API_EXPORT ReturnStatus CONFIG_GetStatusGnssFreqRefCorrectionOffset(double* frequencyError, double* phaseDrift);
/* Aligns the reference time to the receiver's time at its 1PPS edges while on. */
VYX_API_EXPORT ReturnStatus CONFIG_SetEnableGnssTimeRefAlign(bool enable);
VYX_API_EXPORT ReturnStatus CONFIG_GetEnableGnssTimeRefAlign(bool* enabled);
/* true once the reference time was set from a 1PPS edge. */
VYX_API_EXPORT ReturnStatus CONFIG_GetStatusGnssTimeRefAlign(bool* aligned);

/* ---- Triggers ------------------------------------------------------------------
   mode 0 free run, 1 triggered; source 0 external, 1 IF power, 2 time;
   level in dBm; position in percent of the record before the trigger. */
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerMode(int mode);
VYX_API_EXPORT ReturnStatus SetTriggerMode(int mode);
VYX_API_EXPORT ReturnStatus TRIG_GetTriggerMode(int* mode);
VYX_API_EXPORT ReturnStatus GetTriggerMode(int* mode);
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerSource(int source);
VYX_API_EXPORT ReturnStatus SetTriggerSource(int source);
VYX_API_EXPORT ReturnStatus TRIG_GetTriggerSource(int* source);
VYX_API_EXPORT ReturnStatus GetTriggerSource(int* source);
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerTransition(int transition);
VYX_API_EXPORT ReturnStatus SetTriggerTransition(int transition);
VYX_API_EXPORT ReturnStatus TRIG_GetTriggerTransition(int* transition);
VYX_API_EXPORT ReturnStatus GetTriggerTransition(int* transition);
/* Stored as given (a finite number); the next run programs it. */
VYX_API_EXPORT ReturnStatus TRIG_SetIFPowerTriggerLevel(double dBm);
VYX_API_EXPORT ReturnStatus SetIFPowerTriggerLevel(double dBm);
VYX_API_EXPORT ReturnStatus TRIG_GetIFPowerTriggerLevel(double* dBm);
VYX_API_EXPORT ReturnStatus GetIFPowerTriggerLevel(double* dBm);
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerPositionPercent(double percent);
VYX_API_EXPORT ReturnStatus SetTriggerPositionPercent(double percent);
VYX_API_EXPORT ReturnStatus TRIG_GetTriggerPositionPercent(double* percent);
VYX_API_EXPORT ReturnStatus GetTriggerPositionPercent(double* percent);
/* The next group of frames starts with a trigger at its first sample. */
VYX_API_EXPORT ReturnStatus TRIG_ForceTrigger(void);
VYX_API_EXPORT ReturnStatus ForceTrigger(void);
/* Time trigger: start (seconds since 1970, nanoseconds; seconds 0: the
   current second) and repeat interval in nanoseconds. */
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerTime(int64_t startSeconds, uint64_t startNanoseconds, uint64_t repeat);
/* Each pointer may be NULL. */
VYX_API_EXPORT ReturnStatus TRIG_GetTriggerTime(int64_t* startSeconds, uint64_t* startNanoseconds, uint64_t* repeat);
VYX_API_EXPORT ReturnStatus TRIG_SetTriggerEachStitch(void);

/* ---- Alignment ------------------------------------------------------------------
   The instrument aligns itself against its internal sources; a client aligns
   once it has warmed up and again when the alignment falls due (the board
   temperature moved away from the alignment's, or the interval passed).
   Each checks the connection first (101); result pointers must not be NULL
   (302).  A simulated or played-back instrument does not align (1207) and
   never needs to. */
VYX_API_EXPORT ReturnStatus ALIGN_RunAlignment(void);
VYX_API_EXPORT ReturnStatus RunAlignment(void);
VYX_API_EXPORT ReturnStatus ALIGN_GetAlignmentNeeded(bool* needed);
VYX_API_EXPORT ReturnStatus IsAlignmentNeeded(bool* needed);
VYX_API_EXPORT ReturnStatus ALIGN_GetWarmupStatus(bool* warmedUp);
VYX_API_EXPORT ReturnStatus IsWarmedUp(bool* warmedUp);
/* The last alignment succeeded. */
VYX_API_EXPORT ReturnStatus IsAligned(bool* aligned);
/* Minutes from the connect to the first alignment, and between alignments;
   302 while the instrument has no calibration. */
VYX_API_EXPORT ReturnStatus GetMinutesForFirstAlignment(int* minutes);
VYX_API_EXPORT ReturnStatus GetMinutesForOtherAlignment(int* minutes);

/* ---- Power (Bexel/Cazmir instruments) ------------------------------------------
   The newest battery record of the auxiliary-data monitor.  Without battery
   reporting the charge is 0 and the charging and over-temperature flags are
   false. */
typedef struct {
  bool externalPower;          /* power-source flag bit 0 */
  bool batteryReporting;       /* power-source flag bit 1: a battery reports its state */
  VYX_ALIGN8 double batteryChargePercent; /* the battery's charge level */
  bool batteryCharging;        /* external power, and the battery not fully charged */
  bool batteryOverTemperature; /* the battery's over-temperature alarm */
  bool powerSourceFlag2;       /* power-source flag bit 2, as the instrument reports it */
} PowerStatus;
/* 3501 without a monitor (the Orlin family); a failed read of the record
   (3502: none arrived since the last read) is returned with every field
   cleared. */
VYX_API_EXPORT ReturnStatus POWER_GetStatus(PowerStatus* status);

/* ---- IQ blocks -------------------------------------------------------------
   One block of IQ samples per acquisition: IQBLK_AcquireIQData (DEVICE_Run)
   starts it, IQBLK_WaitForIQDataReady waits for it, the getters read it.  A
   block can be read once.  Only one retrieval call runs at a time: a second
   one (another thread, or any call while DEVICE_Disconnect runs) gets 303
   "Data Not Ready" at once.  Result pointers must not be NULL (302). */
typedef struct {
  float i;
  float q;
} Cplx32;
/* The block's header: centre frequency and IQ bandwidth (Hz); the OR of the
   status words of the block's frames; the time stamp of its first sample and
   the id of its first frame; the trigger, second-trigger and 1PPS positions
   in ADC samples from the first frame's start (0: none, 65,535: beyond). */
typedef struct {
  VYX_ALIGN8 double centerFrequency;
  VYX_ALIGN8 double iqBandwidth;
  uint16_t acqStatus;
  VYX_ALIGN8 uint64_t timestamp;
  uint32_t frameID;
  uint16_t triggerIndex;
  uint16_t secondTriggerIndex;
  uint16_t ppsIndex;
} IQHeader;
/* The block's times (112 MHz sample clocks) and trigger: time stamp of sample
   0, the trigger's index among the IQ samples and its time stamp, and status
   bits (0x1 ADC overrange, 0x2, 0x4 and 0x8 the instrument's unlock flags). */
typedef struct {
  VYX_ALIGN8 uint64_t sample0Timestamp;
  VYX_ALIGN8 uint64_t triggerSampleIndex;
  VYX_ALIGN8 uint64_t triggerTimestamp;
  uint32_t acqStatus;
} IQBlkAcqInfo;
/* Held to the instrument's range: 302 when the value had to be held (the held
   value is applied). */
VYX_API_EXPORT ReturnStatus IQBLK_SetIQBandwidth(double bw);
/* Stored as given (a finite number). */
VYX_API_EXPORT ReturnStatus SetIQBandwidth(double bw);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus GetIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus IQBLK_GetMaxIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus GetMaxIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus IQBLK_GetMinIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus GetMinIQBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQSampleRate(double* rate);
VYX_API_EXPORT ReturnStatus GetIQSampleRate(double* rate);
/* IQ samples of a block. */
VYX_API_EXPORT ReturnStatus IQBLK_SetIQRecordLength(int samples);
VYX_API_EXPORT ReturnStatus SetIQRecordLength(int samples);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQRecordLength(int* samples);
VYX_API_EXPORT ReturnStatus GetIQRecordLength(int* samples);
VYX_API_EXPORT ReturnStatus GetMaxAcquisitionSamples(int* samples);
/* 0 is written when no instrument is connected. */
VYX_API_EXPORT ReturnStatus IQBLK_GetMaxIQRecordLength(int* samples);
/* The longest block in seconds, for every connection made afterwards: 1 to 9
   (2.25 at load); a value outside is held to the range and answered with 302.
   No connection needed. */
VYX_API_EXPORT ReturnStatus IQBLK_SetIQRecordMaximumTimeLength(double seconds);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQRecordMaximumTimeLength(double* seconds);
VYX_API_EXPORT ReturnStatus GetIQHeader(IQHeader* header);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQAcqInfo(IQBlkAcqInfo* info);
VYX_API_EXPORT ReturnStatus GetIQAcqInfo(IQBlkAcqInfo* info);
/* ready is set false first; a time-out is no error (0, ready false); 0 ms
   looks once.  A lost instrument answers its status (3101 when removed). */
VYX_API_EXPORT ReturnStatus IQBLK_WaitForIQDataReady(int timeoutMs, bool* ready);
VYX_API_EXPORT ReturnStatus WaitForIQDataReady(int timeoutMs, bool* ready);
/* At most `requested` samples of the block (never more than the record
   length): iq holds 2 x requested floats (I, Q, I, Q, ...), i and q requested
   floats each, the complex form requested pairs; length receives the count
   delivered (0 first). */
VYX_API_EXPORT ReturnStatus IQBLK_GetIQData(float* iq, int* length, int requested);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQDataDeinterleaved(float* i, float* q, int* length, int requested);
VYX_API_EXPORT ReturnStatus IQBLK_GetIQDataCplx(Cplx32* iq, int* length, int requested);
/* Older forms: exactly `length` samples from startIndex 0 (302 for any other
   start, and when fewer samples are delivered). */
VYX_API_EXPORT ReturnStatus GetIQData(float* iq, int startIndex, int length);
VYX_API_EXPORT ReturnStatus GetIQDataDeinterleaved(float* i, float* q, int startIndex, int length);
VYX_API_EXPORT ReturnStatus GetIQDataCplx(Cplx32* iq, int startIndex, int length);
VYX_API_EXPORT ReturnStatus IQBLK_FinishedIQData(void);
/* Blocks through IQ streaming (records longer than the frame memory): not
   available in this build, enabling answers 9901; disabling is 0. */
VYX_API_EXPORT ReturnStatus IQBLK_IQStreamEnable(bool enable);

/* ---- Swept IQ (auto-stepping) ----------------------------------------------
   A list of steps, each a centre frequency and an IQ bandwidth: DEVICE_Run
   then takes one IQ block per step, step after step and round the list again,
   at the record length set when the list was given.  The IQ block calls
   (IQBLK_WaitForIQDataReady, GetIQHeader, IQBLK_GetIQAcqInfo, IQBLK_GetIQData
   and its other forms) read the block of the current step, first step first;
   IQBLK_FinishedIQData after IQBLK_GetIQData moves on to the next step.  A
   block that comes for another step than the current one (its own step
   failed) reads as NaN samples, a header of zeros with the current step's
   centre frequency, and status 0; a failure of the block itself is answered
   with its status.  The client's centre frequency and IQ bandwidth stay as
   set; the first plain DEVICE_Run after the sweep stopped tunes back to them.
   The spectrum traces wider than one acquisition (SPECTRUM_) run on it. */
typedef struct {
  /* false: the steps stay as they are, only the record length is taken anew. */
  bool newConfig;
  int count;                        /* steps */
  const double* centerFrequencies;  /* count values, Hz */
  const double* spans;              /* count IQ bandwidths, Hz, above 0 */
} SweptIQConfig;
/* enable false, or a null config: auto-stepping off (the sweep stops).
   302 for no steps (auto-stepping is then off) and, the old list kept, for
   missing lists or values that are not finite (a span not above 0). */
VYX_API_EXPORT ReturnStatus UseAutoStepping(bool enable, const SweptIQConfig* config);
/* 0 (after a connect): DEVICE_Stop stops the sweep, and each DEVICE_Run after
   it starts at the current step.  1: lists given from now on run
   continuously, free run only: DEVICE_Stop pauses the sweep while the
   frames keep flowing, and DEVICE_Run resumes it where it paused. */
VYX_API_EXPORT ReturnStatus SetSweptIQMode(int mode);
VYX_API_EXPORT ReturnStatus GetSweptIQMode(int* mode);

/* ---- Spectrum traces -------------------------------------------------------
   Swept spectrum traces around the centre frequency (CONFIG_SetCenterFreq):
   SPECTRUM_SetEnable(true), the settings, then SPECTRUM_AcquireTrace (or
   DEVICE_Run) starts a trace, SPECTRUM_WaitForTraceReady waits for it and
   SPECTRUM_GetTrace reads it.  A trace re-tunes the instrument to its own
   steps; the client's centre frequency, IQ bandwidth and record length are
   reported throughout and restored by the next plain IQ block run. */
/* Window numbers: 0 Kaiser, 1 -6 dB (Mil), 2 Blackman-Harris, 3 rectangle,
   4 flat top, 5 Hann.  Vertical units: 0 dBm, 1 W, 2 V, 3 A, 4 dBmV.
   Detector numbers: 0 positive peak, 1 negative peak, 2 RMS, 3 sample. */
typedef struct {
  VYX_ALIGN8 double span;                /* Hz */
  VYX_ALIGN8 double rbw;                 /* Hz */
  bool enableVBW;
  VYX_ALIGN8 double vbw;                 /* Hz */
  int traceLength;            /* points: odd, 801 to 64,001 */
  int window;
  int verticalUnit;
  /* Filled by SPECTRUM_GetSettings from the plan: */
  VYX_ALIGN8 double actualStartFreq;     /* Hz */
  VYX_ALIGN8 double actualStopFreq;      /* Hz */
  VYX_ALIGN8 double actualFreqStepSize;  /* Hz between trace points */
  VYX_ALIGN8 double actualRBW;           /* Hz */
  VYX_ALIGN8 double actualVBW;           /* Hz */
  int actualNumIQSamples;     /* IQ samples per acquisition */
} SpectrumSettings;
typedef struct {
  VYX_ALIGN8 double maxSpan;
  VYX_ALIGN8 double minSpan;
  VYX_ALIGN8 double maxRBW;
  VYX_ALIGN8 double minRBW;
  VYX_ALIGN8 double maxVBW;
  VYX_ALIGN8 double minVBW;
  int maxTraceLength;
  int minTraceLength;
} SpectrumLimits;
/* The last trace: time stamp of its first acquisition (112 MHz sample
   clocks) and the OR of its acquisitions' status words. */
typedef struct {
  VYX_ALIGN8 uint64_t timestamp;
  uint16_t acqDataStatus;
} SpectrumTraceInfo;
#define SPECTRUM_TRACES 3 /* trace numbers 0 to 2 */
VYX_API_EXPORT ReturnStatus SPECTRUM_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus SPECTRUM_GetEnable(bool* enable);
/* The default settings, and the measurement disabled. */
VYX_API_EXPORT ReturnStatus SPECTRUM_SetDefault(void);
/* 302 out of the limits, 1101 trace length even or out of its limits, 1103
   RBW above the span, 1104 span beyond the instrument's frequency range. */
VYX_API_EXPORT ReturnStatus SPECTRUM_SetSettings(const SpectrumSettings* settings);
VYX_API_EXPORT ReturnStatus SPECTRUM_GetSettings(SpectrumSettings* settings);
/* trace: 0 to 2 (302 otherwise). */
VYX_API_EXPORT ReturnStatus SPECTRUM_SetTraceType(int trace, bool enable, int detector);
VYX_API_EXPORT ReturnStatus SPECTRUM_GetTraceType(int trace, bool* enable, int* detector);
VYX_API_EXPORT ReturnStatus SPECTRUM_GetLimits(SpectrumLimits* limits);
/* 1102 with ready false while the spectrum is disabled; 0 ms looks once. */
VYX_API_EXPORT ReturnStatus SPECTRUM_WaitForTraceReady(int timeoutMs, bool* ready);
VYX_API_EXPORT ReturnStatus SPECTRUM_WaitForDataReady(int timeoutMs, bool* ready);
/* Several acquisition steps (a span wider than the IQ bandwidth) need the
   auto-step mode, which this build lacks: such a trace answers -1. */
VYX_API_EXPORT ReturnStatus SPECTRUM_AcquireTrace(void);
/* points: the count written, at most maxPoints and the trace length. */
VYX_API_EXPORT ReturnStatus SPECTRUM_GetTrace(int trace, int maxPoints, float* data, int* points);
VYX_API_EXPORT ReturnStatus SPECTRUM_GetTraceInfo(SpectrumTraceInfo* info);

/* ---- Lumo: persistence spectrum and spectrogram ----
   LUMO_SetParameters and LUMO_Configure set the display up, LUMO_SetEnable
   starts the processing (frames flow once DEVICE_Run runs), the frame is
   read with LUMO_WaitForDataReady, LUMO_GetFrameBuffer and released with
   LUMO_FinishFrameBuffer.  The sample rate behind every setting is the
   instrument's 112 MHz.  Frequencies and spans in Hz, times in seconds, time
   stamps in ticks of 112 MHz.  Null result pointers give 302.
   Vertical units (yUnit): 0 dBm, 1 W, 2 V, 3 A.  Trace types: 0 average,
   1 max, 2 max hold, 3 min, 4 min hold (the spectrogram takes 0, 1 and 3). */
typedef struct {
  bool enableSpectrum;
  bool enableSpectrogram;
  int bitmapWidth;     /* columns */
  int bitmapHeight;    /* rows (power levels) */
  int traceLength;     /* points per trace */
  float decayFactor;   /* persistence factor per frame */
  VYX_ALIGN8 double actualRBW;    /* Hz */
} LumoSettings;
typedef struct {
  int bitmapWidth;       /* pixels per spectrogram line */
  int bitmapHeight;      /* spectrogram bitmap lines at most */
  VYX_ALIGN8 double hiResLineTime;  /* seconds per hi-res line */
  VYX_ALIGN8 double bitmapLineTime; /* seconds per bitmap line */
} LumoSogramSettings;
/* One frame; the pointers point into the library's frame buffer and stay
   valid until LUMO_FinishFrameBuffer.  The spectrogram fields are written
   only for a frame with the spectrogram enabled. */
typedef struct {
  int32_t fftPerFrame;
  VYX_ALIGN8 int64_t fftCount;              /* FFTs since the last reset */
  VYX_ALIGN8 int64_t frameCount;            /* frames since the last reset, this one included */
  VYX_ALIGN8 double timestamp;              /* the frame's first FFT */
  uint32_t acqDataStatus;        /* OR of the frames' status words */
  VYX_ALIGN8 double minSignalDuration;      /* seconds: the shortest signal the frame surely caught */
  bool minSignalDurationOutOfRange;
  int32_t spectrumBitmapWidth;
  int32_t spectrumBitmapHeight;
  int32_t spectrumBitmapSize;    /* width x height */
  int32_t spectrumTraceLength;
  int32_t numSpectrumTraces;     /* 3 */
  bool spectrumEnabled;
  bool spectrogramEnabled;
  float* spectrumBitmap;         /* row-major, top row first: hits per column, 0 .. 1 */
  float** spectrumTraces;        /* numSpectrumTraces arrays of watts */
  int32_t sogramBitmapWidth;
  int32_t sogramBitmapHeight;
  int32_t sogramBitmapSize;
  int32_t sogramBitmapNumValidLines;
  uint8_t* sogramBitmap;         /* newest line first; 255 marks a line without data */
  double* sogramBitmapTimestampArray;        /* one per line */
  int16_t* sogramBitmapContainTriggerArray;  /* one per line, 1: triggered */
} LumoFrameBuffer;
VYX_API_EXPORT ReturnStatus LUMO_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetLUMOEnabled(bool enable);
VYX_API_EXPORT ReturnStatus LUMO_GetEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus GetLUMOEnabled(bool* enabled);
/* Either flag set re-tunes to the current centre frequency first; 302 when
   the set-up is refused. */
VYX_API_EXPORT ReturnStatus LUMO_Configure(bool enableSpectrum, bool enableSpectrogram);
/* tracePtsPerPixel 1 to 13; 302 for a set-up the processing refuses. */
VYX_API_EXPORT ReturnStatus LUMO_SetParameters(double fspan, double rbw, int bitmapWidth, int tracePtsPerPixel,
                                               int yUnit, double yTop, double yBottom, bool infinitePersistence,
                                               double persistenceTimeSec, bool showOnlyTrigFrame);
/* traceIndex 0 to 2. */
VYX_API_EXPORT ReturnStatus LUMO_SetSpectrumTraceType(int traceIndex, int traceType);
VYX_API_EXPORT ReturnStatus LUMO_GetSettings(LumoSettings* settings);
/* The RBW range for the span; the maximum is at most 5 MHz. */
VYX_API_EXPORT ReturnStatus LUMO_FindRBWRange(double span, double* minRBW, double* maxRBW);
VYX_API_EXPORT ReturnStatus LUMO_GetRBWRange(double span, double* minRBW, double* maxRBW);
VYX_API_EXPORT ReturnStatus LUMO_GetFrameInfo(int64_t* frameCount, int64_t* fftCount);
/* Bitmap, traces, spectrogram and counters cleared. */
VYX_API_EXPORT ReturnStatus LUMO_Reset(void);
VYX_API_EXPORT ReturnStatus LUMO_ResetLumo(void);
VYX_API_EXPORT ReturnStatus LUMO_SetSogramParameters(double timePerBitmapLine, double timeResolution, double maxPower,
                                                     double minPower);
VYX_API_EXPORT ReturnStatus LUMO_SetSogramTraceType(int traceType);
VYX_API_EXPORT ReturnStatus LUMO_GetSogramSettings(LumoSogramSettings* settings);
/* Hi-res lines, counted from the oldest kept line, up to the end of the
   frame released last. */
VYX_API_EXPORT ReturnStatus LUMO_GetSogramHiResLineCountLatest(int* count);
VYX_API_EXPORT ReturnStatus LUMO_GetSogramHiResLineTriggered(bool* triggered, int lineIndex);
VYX_API_EXPORT ReturnStatus LUMO_GetSogramHiResLineTimestamp(double* timestamp, int lineIndex);
/* tracePoints values of line lineIndex from point firstValidPoint on, in
   counts of scaleFactor dB (dBm x 163.835); data holds tracePoints values.
   302 for a line that is not kept or a range outside the trace. */
VYX_API_EXPORT ReturnStatus LUMO_GetSogramHiResLine(int16_t* data, int* dataSize, int lineIndex, double* scaleFactor,
                                                    int tracePoints, int firstValidPoint);
VYX_API_EXPORT ReturnStatus LUMO_GetFrameBuffer(LumoFrameBuffer* frameBuffer);
VYX_API_EXPORT ReturnStatus LUMO_FinishFrameBuffer(void);
VYX_API_EXPORT ReturnStatus LUMO_IsFrameBufferAvailable(bool* available);
/* Polls every 100 us; timeoutMs 0 checks once. */
VYX_API_EXPORT ReturnStatus LUMO_WaitForDataReady(int timeoutMs, bool* ready);
VYX_API_EXPORT ReturnStatus WaitForLUMODataReady(int timeoutMs, bool* ready);

/* ---- IQ streaming -----------------------------------------------------------
   A continuous stream of IQ samples at the bandwidth set here, to the client
   (IQSTREAM_GetIQData) or to files.  IQSTREAM_Start hands the stream the
   current tuning and starts it; frames flow once DEVICE_Run runs;
   IQSTREAM_Stop ends it.  Result pointers must not be NULL (302). */
/* What IQSTREAM_GetIQData tells about the samples it returned. */
typedef struct {
  VYX_ALIGN8 uint64_t timestamp;           /* first sample, 112 MHz clocks */
  int32_t triggerCount;         /* at most 100 */
  int32_t* triggerIndices;      /* from the first sample; valid until the next call */
  VYX_ALIGN8 double scaleFactor;           /* integer samples to volts */
  uint32_t acqStatus;           /* low half: these samples; high half: sticky since start or clear */
} IQStreamIQInfo;
/* The counters of the current or last run to files. */
typedef struct {
  VYX_ALIGN8 uint64_t numberSamples;
  VYX_ALIGN8 uint64_t sample0Timestamp;
  VYX_ALIGN8 uint64_t triggerSampleIndex;
  VYX_ALIGN8 uint64_t triggerTimestamp;
  uint32_t acqStatus;
  const wchar_t* const* filenames; /* data file, then header file */
} IQStreamFileInfo;
/* Called on the file writer: true when it starts writing, false when it ends. */
typedef void (*IQStreamWriteStatusCallback)(bool writing);
/* The stream's processing statistics (IQSTREAM_GetAcqInfo, kind 1): stage
   loads in percent of the time one processing block lasts (first stage, I
   and Q cascades, final stage), the rings' highest fills in percent, and the
   output counters. */
typedef struct {
  VYX_ALIGN8 double averageLoad[4];
  VYX_ALIGN8 double maximumLoad[4];
  VYX_ALIGN8 double inputFillMax;
  VYX_ALIGN8 double outputFillMax;
  int32_t outputWriteTries;
  int32_t outputWriteFailures;
  int32_t overrangeFileBlocks;
} IQStreamAcqInfo;
VYX_API_EXPORT ReturnStatus IQSTREAM_GetMaxAcqBandwidth(double* bw);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetMinAcqBandwidth(double* bw);
/* Below the minimum the minimum is used (no error); above the maximum the
   maximum is used and 1303 answered. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetAcqBandwidth(double bw);
/* Either pointer may be NULL. */
VYX_API_EXPORT ReturnStatus IQSTREAM_GetAcqParameters(double* bwActual, double* sampleRate);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetEnableEQ(bool enable);
/* The taps stay the library's, valid until the next call. */
VYX_API_EXPORT ReturnStatus IQSTREAM_GetEQCoefficients(int* count, Cplx32** coefficients);
/* Equalises count samples of data in place with the equaliser of the last
   start, for samples streamed with it disabled (with it enabled they pass
   unchanged); reset non-zero clears the filter first; delay (may be NULL)
   receives the equaliser's delay in samples. */
VYX_API_EXPORT ReturnStatus IQSTREAM_ApplyEQ_ExternalData(int count, Cplx32* data, int reset, double* delay);
/* destination: 0 client, 1 ".jiq", 2 ".siq", 3 split ".siq", 11 MIDAS, 12
   split MIDAS; dataType: 0 float, 1 int32, 2 int16, 3 float scaled as integers. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetOutputConfiguration(int destination, int dataType);
/* The base name of the files (at most 1,000 characters; 499 for the narrow form). */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetDiskFilenameBaseW(const wchar_t* base);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetDiskFilenameBase(const char* base);
/* Below -1 no suffix, -1 the time stamp, 0 or more a running number from it. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetDiskFilenameSuffix(int suffixMode);
/* Per file; 0: no limit. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetDiskFileLength(int milliseconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetDiskFileWriteStatusCallback(IQStreamWriteStatusCallback callback);
/* Fitted to the processing grid of the current bandwidth. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetIQDataBufferSize(int samples);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetIQDataBufferSize(int* samples);
/* Seconds of the stream's input and output buffers, for every later start:
   0.1 to 10 (0.25 and 0.5 at load); outside, the value is held to the range
   and 302 answered; a negative value restores the load value.  No connection
   needed. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetInputBufferTimeLength(double seconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetInputBufferTimeLength(double* seconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetOutputBufferTimeLength(double seconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetOutputBufferTimeLength(double* seconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_Start(void);
VYX_API_EXPORT ReturnStatus IQSTREAM_Stop(void);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetEnable(bool* enabled);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetEnabled(bool* enabled);
/* false while streaming drops the blocks waiting and restarts the processing. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetEnableProcessing(bool enable);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetEnableProcessing(bool* enabled);
VYX_API_EXPORT ReturnStatus IQSTREAM_ClearAllBuffers(void);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetEnableOutput(bool enable);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetEnableOutput(bool* enabled);
VYX_API_EXPORT ReturnStatus IQSTREAM_ClearOutputBuffer(void);
/* Client output ends by itself after this many milliseconds: a positive
   length for the next start only, a negative one for every start, 0 never
   ... */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetClientOutputLength(int milliseconds);
/* ... or after *samples samples at every start (read at the call; 0:
   never).  Each replaces the other. */
VYX_API_EXPORT ReturnStatus IQSTREAM_SetClientOutputSamples(const uint64_t* samples);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetProcessingReady(bool* ready);
/* 1304 while not streaming; 0 ms looks once. */
VYX_API_EXPORT ReturnStatus IQSTREAM_WaitForIQDataReady(int timeoutMs, bool* ready);
/* One client block (IQSTREAM_GetIQDataBufferSize samples at most) into
   iqData; numSamples receives the count (0: none waiting); info (may be
   NULL) describes them when the count is positive. */
VYX_API_EXPORT ReturnStatus IQSTREAM_GetIQData(void* iqData, int* numSamples, IQStreamIQInfo* info);
/* Either pointer may be NULL. */
VYX_API_EXPORT ReturnStatus IQSTREAM_GetDiskFileWriteStatus(bool* complete, bool* writing);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetFileInfo(IQStreamFileInfo* info);
VYX_API_EXPORT ReturnStatus IQSTREAM_GetDiskFileInfo(IQStreamFileInfo* info);
VYX_API_EXPORT ReturnStatus IQSTREAM_ClearAcqStatus(void);
/* kind 1 only (else 302); no connection needed. */
VYX_API_EXPORT ReturnStatus IQSTREAM_GetAcqInfo(int kind, IQStreamAcqInfo* info);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetThreadSleepControl(int milliseconds);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetThreadSleepEnable(bool enable);
VYX_API_EXPORT ReturnStatus IQSTREAM_SetFileWriteFirstBlockSkip(int blocks);

/* ---- Playback of recordings -------------------------------------------------
   A raw-frame recording (".k7f") replayed as if an instrument were attached:
   PLAYBACK_OpenDiskFile replaces the process's device manager by a playback
   one set up from the recording's header; runs then deliver its frames.  A
   split recording is opened by its ".k7h" and plays the ".k7a" beside it, its
   frames stamped from the recorded first time stamp on, back to back. */
typedef void (*PlaybackPositionCallback)(int percent);
typedef void (*PlaybackCompletedCallback)(void);
/* startPercent 0..99 below stopPercent (at most 100), else 1209 and the current
   manager stays; a null name 302.  skipTimeBetweenFullAcquisitions: seconds of
   the file skipped after each complete acquisition of fast playback;
   emulateRealTime: frames at the instrument's rate.  1206 when the file cannot
   be opened, 1205 when it is no recording (the playback manager stays). */
VYX_API_EXPORT ReturnStatus PLAYBACK_OpenDiskFile(const wchar_t* fileName, int startPercent, int stopPercent,
                                                  double skipTimeBetweenFullAcquisitions, bool loopAtEndOfFile,
                                                  bool emulateRealTime);
/* Set once playback has reached the end of its range (without looping). */
VYX_API_EXPORT ReturnStatus PLAYBACK_GetReplayComplete(bool* complete);
VYX_API_EXPORT ReturnStatus PLAYBACK_HasReplayCompleted(bool* complete);
/* The position in percent of the file, at most every 100 ms and only when it
   changed (on a library thread); null removes the callback. */
VYX_API_EXPORT ReturnStatus PLAYBACK_RegisterPositionCallback(PlaybackPositionCallback callback);
/* Once when playback reaches the end (on the library's data thread). */
VYX_API_EXPORT ReturnStatus PLAYBACK_RegisterCompletedCallback(PlaybackCompletedCallback callback);

/* ---- IF streaming -----------------------------------------------------------
   The instrument's raw 16,384-byte frames (8,178 IF samples at 112 MHz and a
   footer each) recorded to files or handed to the client in blocks of 16.
   The settings answer 1202 while IF streaming is active and change nothing;
   a null text or result pointer is 302.  The older StreamADCToDisk names are
   the same functions. */
/* What IFSTREAM_GetIFData tells about the block it returned. */
typedef struct {
  VYX_ALIGN8 uint64_t timestamp;         /* first sample, 112 MHz clocks */
  int32_t triggerCount;       /* entries of triggerIndices, at most 32 */
  int32_t* triggerIndices;    /* sample indices in the block; valid until the next call */
  uint32_t acqStatus;         /* 0x1 over-range, 0x102 time-stamp gap, 0x202 frame gap, 0x402 marked frame */
} IFStreamDataInfo;
/* Called on the file writer: true when the first block of a run is written,
   false when the run ends. */
typedef void (*IFStreamStateChangeCallback)(bool active);
/* true: starts the stream (3105 without a live instrument: simulation or
   playback; 1201 when the first file cannot be opened); false: ends it. */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskEnabled(bool enable);
VYX_API_EXPORT ReturnStatus IFSTREAM_GetActiveStatus(bool* active);
VYX_API_EXPORT ReturnStatus GetStreamADCToDiskActive(bool* active);
/* 1 ".k7f" (header block and whole frames), 3 ".k7h" header and ".k7a"
   samples, 11 MIDAS ".cdif", 12 MIDAS header and ".det" samples, 0 the
   client (IFSTREAM_GetIFData, IFSTREAM_GetIFFrames); other values select the
   client and answer 302. */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetOutputConfiguration(int configuration);
/* 1: ".k7f", any other mode ".k7h" with ".k7a". */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFileMode(int mode);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskMode(int mode);
/* UTF-8 texts. */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFilePath(const char* path);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskPath(const char* path);
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFilenameBase(const char* base);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskFilenameBase(const char* base);
/* -2 no suffix, -1 the instrument's time, 0 or more a running number from it. */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFilenameSuffix(int suffixMode);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskFilenameSuffix(int suffixMode);
/* Files one run may open (10 at load). */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFileCount(int count);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskMaxFileCount(int count);
/* Milliseconds of frames per file (0 or less: one file without limit). */
VYX_API_EXPORT ReturnStatus IFSTREAM_SetDiskFileLength(int milliseconds);
VYX_API_EXPORT ReturnStatus SetStreamADCToDiskMaxTime(int milliseconds);
VYX_API_EXPORT ReturnStatus RegisterStreamADCStateChangeCallback(IFStreamStateChangeCallback callback);
/* Bytes and samples of one client block; either pointer may be NULL. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetIFDataBufferSize(int* bufferSize, int* numSamples);
/* One client block of samples (numSamples receives 130,848) into data;
   1212 while not streaming to the client, 1211 when no block came within
   100 ms. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetIFData(int16_t* data, int* numSamples, IFStreamDataInfo* info);
/* One client block of whole frames in the library's buffer (valid until the
   next call); the same statuses. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetIFFrames(uint8_t** data, int* numBytes, int* numFrames);
/* 40 MHz, 112 MHz and the IF centre of the current tuning. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetAcqParameters(double* bandwidth, double* sampleRate, double* ifCenter);
/* Integer samples to volts, and the IF centre the samples are to be read at. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetScalingParameters(double* scale, double* ifCenter);
/* The channel equalisation (library-owned arrays, valid until the next call);
   303 without one. */
VYX_API_EXPORT ReturnStatus IFSTREAM_GetEQParameters(int* count, float** freq, float** ampl, float** phase);

/* ---- Audio ------------------------------------------------------------------
   One narrow channel of the IF (the IF centre plus the frequency offset)
   demodulated to 16-bit audio at 32,000 samples per second, for the client
   (AUDIO_GetData, the data callback) and the computer's audio output.
   Result pointers must not be NULL (302). */
/* Called on a library thread with each block of audio (128 samples). */
typedef void (*AudioDataCallback)(int16_t* samples, uint16_t count);
/* Called every millisecond on a library thread while audio runs.  The gap
   sum counts the frame-id jumps since the start and, for every input block
   dropped (AUDIO_GetOverflow), the frames of IF it held: a gap in the audio
   always shows in it. */
typedef void (*AudioDebugCallback)(uint64_t framesCopied, uint64_t frameIdGapSum);
/* Hands the audio the current tuning and starts it (0 also when it runs). */
VYX_API_EXPORT ReturnStatus AUDIO_Start(void);
VYX_API_EXPORT ReturnStatus AUDIO_StartAudio(void);
VYX_API_EXPORT ReturnStatus AUDIO_Stop(void);
VYX_API_EXPORT ReturnStatus AUDIO_StopAudio(void);
VYX_API_EXPORT ReturnStatus AUDIO_Running(bool* running);
VYX_API_EXPORT ReturnStatus AUDIO_GetEnable(bool* enabled);
/* Up to inSize (at most 65,535) of the oldest samples into data; outSize
   receives the count.  Never waits. */
VYX_API_EXPORT ReturnStatus AUDIO_GetData(int16_t* data, int inSize, uint16_t* outSize);
/* NULL removes the callback. */
VYX_API_EXPORT ReturnStatus AUDIO_RegisterDataCallback(AudioDataCallback callback);
VYX_API_EXPORT ReturnStatus AUDIO_RegisterDebugCallback(AudioDebugCallback callback);
/* The demodulation; a new mode takes effect at the next input block. */
VYX_API_EXPORT ReturnStatus AUDIO_SetMode(int mode);
VYX_API_EXPORT ReturnStatus AUDIO_GetMode(int* mode);
VYX_API_EXPORT ReturnStatus AUDIO_SetVolume(float volume);
VYX_API_EXPORT ReturnStatus AUDIO_GetVolume(float* volume);
/* Whether the audio has lost input since the start: a chain that falls
   behind its input by more than about 100 ms drops whole 4 ms input blocks
   (128 audio samples each, the audio then goes on in step); droppedBlocks
   receives their number.  Kept after AUDIO_Stop until the next start. */
VYX_API_EXPORT ReturnStatus AUDIO_GetOverflow(bool* overflow, uint64_t* droppedBlocks);
/* Muted audio still reaches AUDIO_GetData and the data callback. */
VYX_API_EXPORT ReturnStatus AUDIO_SetMute(bool mute);
VYX_API_EXPORT ReturnStatus AUDIO_GetMute(bool* mute);
/* Hertz from the IF centre; 302 (unchanged) above 20 MHz in magnitude. */
VYX_API_EXPORT ReturnStatus AUDIO_SetFrequencyOffset(double hertz);
VYX_API_EXPORT ReturnStatus AUDIO_GetFrequencyOffset(double* hertz);

/* ---- Tracking generator (Bexel/Cazmir instruments with the option) ------- */
/* Called on the thread of the TRKGEN_SetEnable that changed the state. */
typedef void (*TRKGEN_EnableChangeCallback)(void);
VYX_API_EXPORT ReturnStatus TRKGEN_GetHwInstalled(bool* installed);
VYX_API_EXPORT ReturnStatus GetTgInstalled(bool* installed);
/* 9901 without a tracking generator; the state already set: 0, no callback. */
VYX_API_EXPORT ReturnStatus TRKGEN_SetEnable(bool enable);
VYX_API_EXPORT ReturnStatus SetTgEnable(bool enable);
VYX_API_EXPORT ReturnStatus TRKGEN_GetEnable(bool* enable);
VYX_API_EXPORT ReturnStatus GetTgEnable(bool* enable);
/* The level, bridge, attenuator and frequency calls answer 3004 while the
   generator is off. */
VYX_API_EXPORT ReturnStatus TRKGEN_SetOutputLevel(double dBm);
VYX_API_EXPORT ReturnStatus SetTgOutputLevel(double dBm);
VYX_API_EXPORT ReturnStatus TRKGEN_GetOutputLevel(double* dBm);
VYX_API_EXPORT ReturnStatus GetTgOutputLevel(double* dBm);
VYX_API_EXPORT ReturnStatus SetTgOutputLevelInternal(double dBm);
VYX_API_EXPORT ReturnStatus TRKGEN_SetBridgeSelect(int path);
VYX_API_EXPORT ReturnStatus SetTgBridgeSelect(int path);
VYX_API_EXPORT ReturnStatus TRKGEN_GetBridgeSelect(int* path);
VYX_API_EXPORT ReturnStatus GetTgBridgeSelect(int* path);
VYX_API_EXPORT ReturnStatus SetTgBridgeEnable(bool enable);
VYX_API_EXPORT ReturnStatus GetTgBridgeEnable(bool* enable);
VYX_API_EXPORT ReturnStatus SetTgAttenuator(double dB);
VYX_API_EXPORT ReturnStatus GetTgAttenuator(double* dB);
/* Tunes the generator and waits for its lock: 3009 when it does not lock. */
VYX_API_EXPORT ReturnStatus SetTgFreq(double hertz);
VYX_API_EXPORT ReturnStatus GetTgFreq(double* hertz);
VYX_API_EXPORT ReturnStatus GetTgLoLocked(bool* locked);
VYX_API_EXPORT ReturnStatus SetTgEnableChangeCallback(TRKGEN_EnableChangeCallback callback);
/* A sweep of the receiver from start to stop in points steps (at least 2,
   else TgSweepRun answers 302), dwellMs at each. */
VYX_API_EXPORT ReturnStatus SetTgSweepParams(double start, double stop, int points, int dwellMs);
/* 0 also when a sweep runs already; TgSweepStop waits for the sweep to end. */
VYX_API_EXPORT ReturnStatus TgSweepRun(void);
VYX_API_EXPORT ReturnStatus TgSweepStop(void);
/* Without a tracking generator these four do nothing and answer 0. */
VYX_API_EXPORT ReturnStatus SetTGVNASelect(bool enable);
/* The selection, also written through enable when it is not NULL. */
VYX_API_EXPORT ReturnStatus GetTGVNASelect(bool* enable);
VYX_API_EXPORT ReturnStatus SetEnableVnaMode(bool enable);
/* The mode (0 or 1). */
VYX_API_EXPORT ReturnStatus GetEnableVnaMode(void);

/* ---- VNA one-port measurements ------------------------------------------ */
/* Text limits of a calibration's fields on reading (characters, without the
   terminator the copy always adds). */
#define VNA_CAL_TEXT_MAX_STRLEN 99    /* software version, nomenclature, serial number */
#define VNA_CAL_USER_MAX_STRLEN 31
#define VNA_CAL_NOTES_MAX_STRLEN 1279
/* A client calibration: created, read and destroyed by the library; stale
   after DEVICE_Disconnect. */
typedef struct VNA_CalibrationObject* VNA_CalibrationHandle;
/* The calibration kit (1,144 bytes): the short standard's offset delay (ps),
   Z0 (ohm), loss and L0..L3 (pH, 1e-24 H/Hz, 1e-33 H/Hz^2, 1e-42 H/Hz^3),
   then the open's offset delay, Z0, loss and C0..C3 (fF, 1e-27 F/Hz,
   1e-36 F/Hz^2, 1e-45 F/Hz^3), then a value and a block the library stores
   without reading them. */
typedef struct {
  VYX_ALIGN8 double kit[14];
  uint8_t opaqueValue[8];
  uint8_t opaqueBlock[1024];
} VNA_CalKitData;
/* The frequency settings of a calibration or measurement; the library may
   rewrite numPoints and freqs in place to fit the instrument's grid. */
typedef struct {
  int32_t srcPowerLevelId;
  VYX_ALIGN8 double ifBandwidth;   /* Hz */
  int32_t numPoints;
  double* freqs;        /* numPoints frequencies, Hz, ascending */
  int32_t calType;      /* calibration only: 0 full range, 1 custom list */
} VNA_Settings;
/* In (velocity factor, cable loss, window) and out record of a measurement set-up. */
typedef struct {
  VYX_ALIGN8 int64_t reserved;
  VYX_ALIGN8 double vp;
  VYX_ALIGN8 double clPer100MeterAt1GHz;
  int32_t winType;
  int32_t calStatus;   /* 0 none, 1 factory, 2 user */
  bool interpolated;
  bool calOutOfTemp;
  VYX_ALIGN8 double temperature;  /* degrees C */
  VYX_ALIGN8 double fStart;       /* Hz */
  VYX_ALIGN8 double fStop;        /* Hz */
  VYX_ALIGN8 double minDistance;  /* m */
  VYX_ALIGN8 double maxDistance;  /* m */
} VNA_MeasurementInfo;
typedef void (*VNA_CalibrationStatusCallback)(int32_t zero, uint16_t status, float percent);
typedef void (*VNA_CalibrationCompleteCallback)(void);
typedef void (*VNA_MeasurementFrequencyCallback)(int32_t zero, uint16_t status, float percent, int32_t count,
                                                 double* freqs, double* re, double* im);
typedef void (*VNA_MeasurementDistanceCallback)(int32_t zero, int32_t count, double* distances, double* magnitudes,
                                                double* third);
typedef void (*VNA_MeasurementCompleteCallback)(bool calTempOk);
VYX_API_EXPORT ReturnStatus VNA_RegisterCalibrationStatusCallback(VNA_CalibrationStatusCallback callback);
VYX_API_EXPORT ReturnStatus VNA_RegisterCalibrationCompleteCallback(VNA_CalibrationCompleteCallback callback);
VYX_API_EXPORT ReturnStatus VNA_RegisterMeasurementFrequencyCallback(VNA_MeasurementFrequencyCallback callback);
VYX_API_EXPORT ReturnStatus VNA_RegisterMeasurementDistanceCallback(VNA_MeasurementDistanceCallback callback);
VYX_API_EXPORT ReturnStatus VNA_RegisterMeasurementCompleteCallback(VNA_MeasurementCompleteCallback callback);
VYX_API_EXPORT ReturnStatus VNA_GetFreqResolution(double* hertz);
VYX_API_EXPORT ReturnStatus VNA_GetMinMaxFreq(double* minHz, double* maxHz);
VYX_API_EXPORT ReturnStatus VNA_GetCalDeltaTempLimit(double* degrees);
/* selection: the number of standards, 1 to 3. */
VYX_API_EXPORT ReturnStatus VNA_InitializeCalibration(VNA_CalibrationHandle cal, VNA_Settings* settings,
                                                     const VNA_CalKitData* kit, int selection);
/* standard: 0 open, 1 short, 2 load; context must not be NULL. */
VYX_API_EXPORT ReturnStatus VNA_CalibrateStandard(void* context, int standard);
VYX_API_EXPORT ReturnStatus VNA_CancelCalibration(void);
/* cal NULL: the instrument's factory calibration. */
VYX_API_EXPORT ReturnStatus VNA_InitializeMeasurement(VNA_CalibrationHandle cal, VNA_Settings* settings,
                                                     VNA_MeasurementInfo* info);
VYX_API_EXPORT ReturnStatus VNA_StartMeasureReflectionCoef(void);
VYX_API_EXPORT ReturnStatus VNA_StopMeasurement(void);
/* *freqs: a new array of *count frequencies (NULL when none), released with
   VNA_Calibration_FreeCalFreqs. */
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetCalFreqs(double** freqs, int* count);
VYX_API_EXPORT ReturnStatus VNA_Calibration_FreeCalFreqs(double* freqs);
VYX_API_EXPORT ReturnStatus VNA_DTFSetup_GetResultsByDistanceReq(double wantedDistance, double centerFreq, double vp,
                                                                double check, int option, int* outOption,
                                                                double* outFixed, double* outResolution,
                                                                double* outMaxDistance, double* outStart,
                                                                double* outStop, int* outNumPoints, int* outNumOptions);
VYX_API_EXPORT ReturnStatus VNA_DTFSetup_GetResultsByBandwidthLimit(float unused, double centerFreq, double vp,
                                                                   double spanLimit, int option, int* outOption,
                                                                   double* outFixed, double* outResolution,
                                                                   double* outMaxDistance, double* outStart,
                                                                   double* outStop, int* outNumPoints,
                                                                   int* outNumOptions);
VYX_API_EXPORT ReturnStatus VNA_DTFSetup_GetMinMaxValuesReq(double* minDistance, double* maxDistance, double* minSpan,
                                                           double* maxSpan, double* minCenter, double* maxCenter);
VYX_API_EXPORT ReturnStatus VNA_DTFSetup_SetMinMaxDistValues(double minDistance, double maxDistance);
VYX_API_EXPORT ReturnStatus VNA_DTFSetup_SetMinMaxBandwidthValues(double minBandwidth, double maxBandwidth);
VYX_API_EXPORT ReturnStatus VNA_FactoryCalibration_Exists(int index, bool* exists);
/* The time text of the instrument's factory calibration file; 302 without one. */
VYX_API_EXPORT ReturnStatus VNA_FactoryCalibration_GetDateTime(int index, char* text);
/* Calibration handles: an unknown, stale or NULL handle is 302 and never freed. */
VYX_API_EXPORT ReturnStatus VNA_CreateCalibration(VNA_CalibrationHandle* handle);
VYX_API_EXPORT ReturnStatus VNA_DestroyCalibration(VNA_CalibrationHandle* handle);
/* The read's failure (3003, 3004) leaves *handle NULL. */
VYX_API_EXPORT ReturnStatus VNA_ReadCalibration(VNA_CalibrationHandle* handle, const char* fileName);
VYX_API_EXPORT ReturnStatus VNA_WriteCalibration(VNA_CalibrationHandle cal, const char* fileName);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetSoftwareVersion(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetNomenclature(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetSerialNumber(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetUser(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_SetUser(VNA_CalibrationHandle cal, const char* user);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetNotes(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_SetNotes(VNA_CalibrationHandle cal, const char* notes);
/* "Full", "Custom", or an empty text. */
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetType(VNA_CalibrationHandle cal, char* text);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetDateTime(VNA_CalibrationHandle cal, char* text);
/* Written only when the calibration holds a temperature. */
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetTemperature(VNA_CalibrationHandle cal, double* degrees);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetSourcePowerLevel(VNA_CalibrationHandle cal, int* level);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetFrequencyInfo(VNA_CalibrationHandle cal, double* start, double* stop,
                                                            int* count);
VYX_API_EXPORT ReturnStatus VNA_Calibration_GetCalKitData(VNA_CalibrationHandle cal, VNA_CalKitData* kit);
VYX_API_EXPORT ReturnStatus VNA_Calibration_SetCalKitData(VNA_CalibrationHandle cal, const VNA_CalKitData* kit);

#ifdef __cplusplus
}
#endif

#endif /* VYX_API_EXPORTS_VYX_API_H */
