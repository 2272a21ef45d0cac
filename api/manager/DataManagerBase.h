/*
 * Defines an abstract interface without data members, so all state lives in the concrete manager.
 * An operation with a refusing default lets a device family leave out a feature it lacks, while a
 * pure one must be implemented before a manager can be created. Callers test the returned status
 * before they use an output, because the refusing defaults write none. Position matters as much as
 * signature: an operation inserted, removed or moved shifts those behind it, and a library built
 * against the old order would then call the wrong one.
 */
#pragma once
// The device manager as the rest of the device layer sees it: the one object
// through which the exported functions reach an instrument, and which the
// device-family libraries receive by reference and call back for status texts,
// flash-file paths, instrument identity, consumers and settings. The order of
// its operations (slot numbers in the comments) is a contract between the
// libraries. Bodies given here are the base defaults (9901 "Command is not
// supported by this instrument." where noted); every other operation is pure.
//
// Several object getters occupy more than one slot (GetHW twice, GetRFControl
// four times, GetCalibration and GetVNAMeas twice each); the positions are
// kept by const and reference-qualified overloads that all answer the same
// object.

#include <cstdint>
#include <string>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace DSPL {
// Needed only for the pointer parameter of GetVNAResult (slot 103). It has to be declared inside
// DSPL, since the same line in VYX_API would introduce a different, unrelated type.
struct Cplx64;
}

namespace VYX_API {

// The names declared here appear below only as pointers or references, so incomplete types are
// enough and this header stays free of the headers that define them. Code that uses a returned
// object must include its definition first; deleting one through an incomplete type is undefined
// behaviour when its destructor is not trivial.
class AbstractRevisionInfo;
class CalibrationBase;
class DataManagerProduct;
class DiagnosticsBase;
class IQConsumer;
// ApplyWithNewFrameDescriptor (slot 90) takes this and its other eight arguments as pointers to
// non-const, so a caller must expect any of them to be changed by the call.
class IQMeasurementConfig;
class MeasurementManager;
// The object expression picks the GetRFControl overload: a non-const lvalue gets slot 126, a const
// lvalue 127, a non-const rvalue 128 and a const rvalue 129. A call through a pointer is an lvalue
// call, so it reaches 126 or 127. C++ forbids mixing overloads with and without a reference
// qualifier for one parameter list, so dropping the qualifier from one of the four breaks the
// build. An implementation has to override all four.
class RFControlBase;
class SweptConsumer;
class SweptIQAcquisitionList;
class SweptIQClientConfig;
// In AcquireVNAData (slot 100) firstPauseUs has 16 bits but pauseUs has 32. A first pause above
// 65,535 microseconds wraps silently at the call: 70,000 arrives as 4,464.
class VNAAcquisitionList;
class VNAMeas;
class VNARequest;
// The const overload of GetHW hands out a pointer to a non-const object as well, so a const
// manager does not make the hardware object read-only. The same holds for the const getters of RF
// control, calibration and VNA measurement.
class cHW;
class cUSBControlBase;
class cUsbDevice;
struct ExternalCorrectionTable;
struct IQBlkAcqInfo;
struct IQHeader;

// Called on the caller's thread when the tracking-generator enable changes.
using TgEnableChangeCallback = void (*)();

// Some defaults do not refuse. GetErrorString answers null, so test it before printing;
// SetTgEnableChangeCallback answers noError but keeps no callback, so success there does not prove
// that one will be called; the two LO1 setters do nothing and GetLO1Freq answers 0.0. A derived
// class that overrides one overload of SetCenterFreq, GetSerialNumber or GetNomenclature hides the
// others from calls made through the derived type, unless it overrides them too or adds a
// using-declaration. Calls through this base still see them all.
class DataManagerBase {
 public:
  // Slots run from 0 to 143, hence 144. The number is written by hand and not derived from the
  // declarations, so it must follow any change to them. It counts the destructor once, whereas the
  // Itanium C++ ABI gives a virtual destructor two table entries, which puts slot 1 at entry 2
  // there.
  static constexpr int kSlotCount = 144;

  // Has to be spelled out: declaring the copy constructor, even as deleted, suppresses the
  // implicit default constructor that derived managers need.
  DataManagerBase() = default;
  // Libraries hold this object by reference, so a copy would be a second manager they do not know
  // of. Deleting the copy operations also suppresses the implicit moves, and a derived class's
  // implicit copies become deleted too.
  DataManagerBase(const DataManagerBase&) = delete;
  DataManagerBase& operator=(const DataManagerBase&) = delete;

  /*   0 */ virtual ~DataManagerBase() = default;
  /*   1 */ virtual const char* GetErrorString(ReturnStatus code) { return nullptr; }
  // fileSystem 0 main flash, 1 the MFC module's; path: pathSize wide characters
  // (the families pass kFlashPathChars).
  static constexpr std::int32_t kFlashPathChars = 260;
  /*   2 */ virtual ReturnStatus RetrievePathToFlashFile(std::int32_t fileSystem, wchar_t* path,
                                                         std::int32_t pathSize, const char* name) = 0;
  /*   3 */ virtual double GetDeviceTemperature() = 0;  // degrees Celsius
  /*   4 */ virtual ReturnStatus GetDeviceFamily(std::int32_t* family) { return errorNotSupported; }
  // out: a buffer of 100 characters.
  /*   5 */ virtual ReturnStatus GetAPIVersion(char* out) = 0;
  /*   6 */ virtual ReturnStatus GetFirmwareVersion(std::uint8_t* major, std::uint8_t* minor) = 0;
  /*   7 */ virtual ReturnStatus GetFPGAVersion(std::uint8_t* major, std::uint8_t* minor) = 0;
  /*   8 */ virtual ReturnStatus GetHWVersion(std::uint8_t* version) = 0;
  /*   9 */ virtual ReturnStatus GetSerialNumber(std::string& out) = 0;
  /*  10 */ virtual ReturnStatus GetSerialNumber(std::u16string& out) = 0;
  /*  11 */ virtual ReturnStatus GetNomenclature(std::string& out) = 0;
  /*  12 */ virtual ReturnStatus GetNomenclature(std::u16string& out) = 0;
  /*  13 */ virtual double GetSampleGainScalingFactor(bool refresh) = 0;
  /*  14 */ virtual ReturnStatus GetIQBandwidth(double* hz) = 0;
  /*  15 */ virtual ReturnStatus SetMFCSerialNumber(std::string serial) = 0;

  // Acquisition.
  /*  16 */ virtual ReturnStatus SetIQBandwidth(double hz) = 0;
  /*  17 */ virtual ReturnStatus SetTriggerMode(std::int32_t mode) = 0;
  /*  18 */ virtual ReturnStatus SetTriggerPositionPercent(double percent) = 0;
  /*  19 */ virtual ReturnStatus SetIQRecordLength(std::int32_t samples) = 0;
  /*  20 */ virtual ReturnStatus Run(bool prepareOnly) = 0;
  /*  21 */ virtual ReturnStatus PrepareForRun() = 0;
  /*  22 */ virtual ReturnStatus StartFrameTransfer() = 0;
  /*  23 */ virtual ReturnStatus Stop() = 0;
  /*  24 */ virtual ReturnStatus GetIQHeader(IQHeader* header) = 0;
  /*  25 */ virtual ReturnStatus GetIQAcqInfo(IQBlkAcqInfo* info) = 0;
  /*  26 */ virtual ReturnStatus GetIQData(DSPL::VecCplx32& out, std::int32_t length) = 0;
  /*  27 */ virtual ReturnStatus WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) = 0;
  /*  28 */ virtual ReturnStatus FinishedIQData() = 0;
  /*  29 */ virtual ReturnStatus GetIFSamples(float* out, std::int32_t startIndex, std::int32_t length) = 0;
  /*  30 */ virtual ReturnStatus WaitForVNADataReady(std::int32_t timeoutMs, bool* ready) = 0;

  // Tuning and levels.
  // digitalIF: Hz, -1.0 for the default.
  /*  31 */ virtual ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) { return errorNotSupported; }
  /*  32 */ virtual ReturnStatus GetCenterFreq(double* cf) { return errorNotSupported; }
  /*  33 */ virtual ReturnStatus SetCenterFreq(double cf) { return errorNotSupported; }
  /*  34 */ virtual ReturnStatus SetCenterFreqInternal(double cf) { return errorNotSupported; }
  /*  35 */ virtual ReturnStatus GetReferenceLevel(double* dBm) { return errorNotSupported; }
  /*  36 */ virtual ReturnStatus SetReferenceLevel(double dBm) { return errorNotSupported; }
  /*  37 */ virtual ReturnStatus GetExternalRefEnable(bool* enabled) { return errorNotSupported; }
  // source: 0 internal, 1 external, 2 GNSS, 3 user.
  /*  38 */ virtual ReturnStatus SetFrequencyReferenceSource(std::int32_t source) { return errorNotSupported; }
  /*  39 */ virtual ReturnStatus GetFrequencyReferenceSource(std::int32_t* source) { return errorNotSupported; }
  /*  40 */ virtual ReturnStatus SetExternalRefEnable(bool enable) { return errorNotSupported; }
  /*  41 */ virtual ReturnStatus SetInternalReferenceOut(bool enable) { return errorNotSupported; }
  /*  42 */ virtual ReturnStatus GetInternalReferenceOut(bool* enabled) { return errorNotSupported; }
  /*  43 */ virtual ReturnStatus GetADCSampleRate(double* hz) { return errorNotSupported; }
  /*  44 */ virtual ReturnStatus SetPreampEnable(bool enable) { return errorNotSupported; }
  /*  45 */ virtual ReturnStatus GetInputEnable(bool* enabled) = 0;
  /*  46 */ virtual ReturnStatus SetInputEnable(bool enable) { return errorNotSupported; }
  /*  47 */ virtual ReturnStatus GetPreampEnable(bool* enabled) = 0;
  /*  48 */ virtual ReturnStatus GetAttenuatorStepSize(float* dB) = 0;
  /*  49 */ virtual ReturnStatus GetRFAttenuator(double* dB) = 0;
  /*  50 */ virtual ReturnStatus SetRFAttenuator(double dB) = 0;
  /*  51 */ virtual ReturnStatus GetAutoAttenuationMode(bool* on) = 0;
  /*  52 */ virtual ReturnStatus SetAutoAttenuationMode(bool on) = 0;
  /*  53 */ virtual ReturnStatus GetSignalPathOptimizationMode(std::int32_t* mode) = 0;
  /*  54 */ virtual ReturnStatus SetSignalPathOptimizationMode(std::int32_t mode) = 0;
  /*  55 */ virtual ReturnStatus GetOverTemperatureStatus(bool* over) = 0;

  // Alignment and flash.
  /*  56 */ virtual ReturnStatus RunAlignment() { return errorNotSupported; }
  /*  57 */ virtual ReturnStatus GetAlignmentNeeded(bool* needed) { return errorNotSupported; }
  /*  58 */ virtual ReturnStatus IsAligned(bool* aligned) { return errorNotSupported; }
  /*  59 */ virtual ReturnStatus SetAlignmentTemperature(double degC) { return errorNotSupported; }
  /*  60 */ virtual ReturnStatus SetAlignmentNeeded(std::int32_t state) { return errorNotSupported; }
  /*  61 */ virtual ReturnStatus GetWarmupStatus(bool* done) { return errorNotSupported; }
  /*  62 */ virtual ReturnStatus GetAlignmentIntervalElapsed(bool* elapsed) { return errorNotSupported; }
  /*  63 */ virtual ReturnStatus GetTemperatureDriftExceeded(bool* exceeded) { return errorNotSupported; }
  // ticks: 100-nanosecond units since 1970-01-01 UTC.
  /*  64 */ virtual ReturnStatus SetLastAlignmentTime(const std::int64_t* ticks) { return errorNotSupported; }
  /*  65 */ virtual ReturnStatus EraseCalConfigBlock(std::int32_t block) { return errorNotSupported; }
  /*  66 */ virtual ReturnStatus SetFlashProductInfoData(const char* nomenclature, const char* product,
                                                         const char* serial, const char* option) {
    // Refuses without reading any of the four texts, so even null pointers are harmless in this
    // default; an override has to set its own rule for them.
    return errorNotSupported;
  }
  /*  67 */ virtual ReturnStatus GetFlashProductInfoData(char* nomenclature, char* product, char* serial,
                                                         char* option, std::int32_t length) {
    // The four buffers stay as the caller left them, without even a terminating zero, so they must
    // not be read as text after this status. One length comes with all four.
    return errorNotSupported;
  }
  /*  68 */ virtual ReturnStatus SetFlashProductInfoItem(std::int32_t item, const char* text) { return errorNotSupported; }
  /*  69 */ virtual ReturnStatus GetFlashProductInfoItem(std::int32_t item, char* buffer, std::int32_t size) {
    // As with the four-text getter, the buffer is left untouched, so a caller that ignores the
    // status would print stale or uninitialised characters.
    return errorNotSupported;
  }
  /*  70 */ virtual ReturnStatus AddFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name,
                                              bool commit) {
    // No file is opened and commit has no effect here. The host path is wide and the flash name
    // narrow, as in RetrievePathToFlashFile, whose size counts characters and not bytes: 260
    // characters take 520 bytes where wchar_t has two bytes and 1,040 where it has four.
    return errorNotSupported;
  }
  /*  71 */ virtual ReturnStatus MountFlash(std::int32_t fileSystem, bool format) { return errorNotSupported; }

  // Tracking generator, swept IQ and VNA.
  /*  72 */ virtual ReturnStatus GetTgBridgeEnable(bool* on) = 0;
  /*  73 */ virtual ReturnStatus SetTgBridgeEnable(bool on) = 0;
  /*  74 */ virtual ReturnStatus SetTgBridgeSelect(std::int32_t path) = 0;
  /*  75 */ virtual ReturnStatus GetTgBridgeSelect(std::int32_t* path) = 0;
  /*  76 */ virtual ReturnStatus SetTgAttenuator(double dB) = 0;
  /*  77 */ virtual ReturnStatus GetTgAttenuator(double* dB) = 0;
  /*  78 */ virtual ReturnStatus GetTgEnable(bool* on) = 0;
  /*  79 */ virtual ReturnStatus SetTgEnable(bool on) = 0;
  /*  80 */ virtual ReturnStatus SetTgEnableChangeCallback(TgEnableChangeCallback callback) { return noError; }
  /*  81 */ virtual ReturnStatus GetTgOutputLevel(double* dBm) = 0;
  /*  82 */ virtual ReturnStatus SetTgOutputLevel(double dBm) = 0;
  /*  83 */ virtual ReturnStatus SetTgOutputLevelInternal(double dBm) = 0;
  /*  84 */ virtual ReturnStatus GetTgFreq(double* hz) = 0;
  /*  85 */ virtual ReturnStatus SetTgFreq(double hz) = 0;
  /*  86 */ virtual ReturnStatus SetTgSweepParams(double start, double stop, std::int32_t points,
                                                  std::int32_t dwellMs) = 0;
  /*  87 */ virtual ReturnStatus TgSweepRun() = 0;
  /*  88 */ virtual ReturnStatus TgSweepStop() = 0;
  /*  89 */ virtual ReturnStatus SweptIQSetConfig(bool enable, SweptIQClientConfig* config) = 0;
  /*  90 */ virtual ReturnStatus ApplyWithNewFrameDescriptor(double* iqBandwidth, double* centerFreq,
                                                             std::uint16_t* changeMask, ReturnStatus* status,
                                                             bool* changed, IQMeasurementConfig* config,
                                                             std::int32_t* recordLength,
                                                             std::int32_t* requiredLength,
                                                             std::int32_t* preTriggerLength) = 0;
  /*  91 */ virtual ReturnStatus SweptIQStartAcquisitions(SweptIQAcquisitionList& acquisitions,
                                                          std::int32_t index) = 0;
  /*  92 */ virtual ReturnStatus GetSweptIQQueueSize(std::int32_t* size) = 0;
  /*  93 */ virtual ReturnStatus SweptIQStop() = 0;
  /*  94 */ virtual ReturnStatus SweptIQGetResult(std::int32_t timeoutMs) = 0;
  /*  95 */ virtual ReturnStatus SetSweptIQMode(std::int32_t mode) = 0;
  /*  96 */ virtual ReturnStatus GetSweptIQMode(std::int32_t* mode) = 0;
  /*  97 */ virtual ReturnStatus SetEnableVnaMode(bool on) = 0;
  /*  98 */ virtual ReturnStatus GetEnableVnaMode(bool* on) = 0;
  /*  99 */ virtual ReturnStatus TuneVNAPoint(double hz, std::int32_t value) = 0;
  /* 100 */ virtual ReturnStatus AcquireVNAData(VNAAcquisitionList& acquisitions, std::uint16_t firstPauseUs,
                                                std::int32_t pauseUs, std::int32_t acquisitionId) = 0;
  /* 101 */ virtual ReturnStatus VNAStartAcquisitions(const VNARequest& request, std::int32_t a, std::int32_t b,
                                                      std::int32_t c) = 0;
  /* 102 */ virtual ReturnStatus VNAStopAcquisitions() = 0;
  /* 103 */ virtual ReturnStatus GetVNAResult(std::uint16_t* flags, double* requestedFreq, double* tgFreq,
                                              DSPL::Cplx64* reflection) = 0;
  /* 104 */ virtual ReturnStatus GetVNAQueueSize(std::int32_t* size) = 0;
  /* 105 */ virtual ReturnStatus GetVNAMinMaxFreq(double* minHz, double* maxHz) = 0;
  /* 106 */ virtual ReturnStatus GetVNAFreqResolution(double* hz) = 0;
  /* 107 */ virtual ReturnStatus SetTgOption(bool on) = 0;
  /* 108 */ virtual ReturnStatus GetTgOption(bool* on) = 0;
  /* 109 */ virtual bool GetSimMode() = 0;

  // GNSS.
  /* 110 */ virtual ReturnStatus GetGnssEnable(bool* on) { return errorNotSupported; }
  /* 111 */ virtual ReturnStatus SetGnssEnable(bool on) { return errorNotSupported; }
  /* 112 */ virtual ReturnStatus GetGnssAntennaPower(bool* on) { return errorNotSupported; }
  /* 113 */ virtual ReturnStatus SetGnssAntennaPower(bool on) { return errorNotSupported; }
  /* 114 */ virtual ReturnStatus SendGnssControlMessage(const char* text, std::uint32_t timeoutUs) {
    // Answers at once, without waiting for the time-out. The unit is microseconds, unlike the
    // millisecond time-outs of the data-ready waits, so half a second is 500,000. The type is
    // unsigned, so -1 would turn into about 71.6 minutes.
    return errorNotSupported;
  }
  /* 115 */ virtual ReturnStatus RetrieveGnssDataMessage(char* buffer, std::int32_t length, std::uint32_t timeoutUs) {
    // Also returns immediately and leaves the buffer alone. A loop that polls for messages must
    // treat this status as final, or it would spin without a pause.
    return errorNotSupported;
  }
  /* 116 */ virtual ReturnStatus ResetGnssIO(bool asserted) { return errorNotSupported; }

  // Maintenance.
  /* 117 */ virtual ReturnStatus ResetCachedValues(double cf, double refLevel) = 0;
  /* 118 */ virtual void SetCalibrationMode(bool on) = 0;
  /* 119 */ virtual bool GetCalibrationMode() = 0;
  /* 120 */ virtual ReturnStatus GetFileFormatVersion(std::int32_t* version) = 0;
  /* 121 */ virtual void SetLO1Freq(double lo1, double cf, bool flag) {}
  /* 122 */ virtual void SetLO1FreqOnly(double lo1) {}
  /* 123 */ virtual double GetLO1Freq() { return 0.0; }

  // Object access: the member, null while it does not exist.
  /* 124 */ virtual cHW* GetHW() = 0;
  /* 125 */ virtual cHW* GetHW() const = 0;
  /* 126 */ virtual RFControlBase* GetRFControl() & = 0;
  /* 127 */ virtual RFControlBase* GetRFControl() const& = 0;
  /* 128 */ virtual RFControlBase* GetRFControl() && = 0;
  /* 129 */ virtual RFControlBase* GetRFControl() const&& = 0;
  /* 130 */ virtual CalibrationBase* GetCalibration() = 0;
  /* 131 */ virtual CalibrationBase* GetCalibration() const = 0;
  /* 132 */ virtual IQConsumer* GetIQConsumer() = 0;
  /* 133 */ virtual SweptConsumer* GetSweptConsumer() = 0;
  /* 134 */ virtual cUsbDevice* GetUsbDevice() = 0;
  /* 135 */ virtual cUSBControlBase* GetUSBController() = 0;
  /* 136 */ virtual MeasurementManager* GetMeasurementManager() = 0;
  /* 137 */ virtual DiagnosticsBase* GetDiagnostics() = 0;
  /* 138 */ virtual DataManagerProduct* GetDataManagerProduct() = 0;
  /* 139 */ virtual AbstractRevisionInfo* GetVersionInfo() = 0;
  /* 140 */ virtual VNAMeas* GetVNAMeas() = 0;
  /* 141 */ virtual VNAMeas* GetVNAMeas() const = 0;

  // External corrections.
  /* 142 */ virtual ReturnStatus SetExternalGainIndB(double dB) { return errorNotSupported; }
  /* 143 */ virtual ReturnStatus SetExternalCorrectionTables(const ExternalCorrectionTable* table1,
                                                             const ExternalCorrectionTable* table2,
                                                             const ExternalCorrectionTable* table3) {
    // None of the tables is looked at or kept, so null and valid pointers get the same answer. The
    // tables are passed as pointers to const, so an override reads them without changing the
    // caller's data.
    return errorNotSupported;
  }
};

}  // namespace VYX_API
