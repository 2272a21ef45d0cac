/*
 * Declares the interface through which one instrument's hardware is tuned, levelled and queried,
 * together with the two pointers the implementations share. Calls are dispatched through the
 * virtual table to the series class, and fall back to the base bodies where the series overrides
 * nothing. The data manager is bound at construction, while the configuration file is attached
 * afterwards, so code running in a constructor cannot count on it. The three non-virtual accessors
 * are inline and occupy no slot. Five operations are pure: the RF control, hardware settings, gain
 * settings, level constants and hardware info have no sensible neutral answer, so a series must
 * provide them.
 */
#pragma once
// The hardware model of one instrument series: band plan and tuning,
// reference-level gain plan, lock checks, tracking generator and VNA frequency
// tables. The interface library keeps one per connected instrument, built by
// the device library's exported constructor (cHWBexel, cHWOrlin), and reaches
// it only through the 96 virtual operations below, whose order (slot numbers
// in the comments) all three libraries share. The bodies here are the series
// defaults: 9901 for status operations, neutral values for queries.

#include <cstdint>

#include "api/hardware/ConfigFileBase.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"
#include "devices/common/HardwareRecords.h"

namespace VYX_API {

// Forward declarations are enough here, because these classes appear only as pointers and
// references. Code that calls into them, or converts them to a base, needs their full definitions.
class CalibrationBaseConstants;
class DataManagerBase;
class RFControlBase;

// Because the libraries are built separately, a caller finds an operation by its position in the
// virtual table, not by its name. Inserting, removing or reordering a virtual function shifts the
// later ones: a new function placed before slot 36 would make a caller built with the old header
// reach SetNarrowFilterSelect's predecessor positions wrongly. Changing a parameter list breaks
// the agreement too. Such changes require all three libraries to be rebuilt together.
class cHW {
 public:
  // Slots run from 0, the destructor, to 95, hence 96. The two SetLO1Freq overloads count
  // separately, as slots 6 and 7; a series class that overrides just one hides the other for calls
  // made through its own type.
  static constexpr int kSlotCount = 96;

  // Explicit, so a DataManagerBase never turns into a hardware model by implicit conversion.
  // Taking a reference rather than a pointer is what lets the rest of the class use the manager
  // without a null test.
  explicit cHW(DataManagerBase& manager);
  // Copying is disabled because one object stands for one instrument. Assignment through cHW
  // references would copy just the two base pointers and leave the series state behind, mixing two
  // instruments.
  cHW(const cHW&) = delete;
  cHW& operator=(const cHW&) = delete;

  /*  0 */ virtual ~cHW();
  /*  1 */ virtual ReturnStatus Initialize();
  /*  2 */ virtual ReturnStatus LoadCalibrationOverrides();
  /*  3 */ virtual void SetCalibrationConstants(CalibrationBaseConstants* constants);
  /*  4 */ virtual void GetInstrumentLimits(InstrumentLimits* out);
  // digitalIF: Hz, -1 for none.
  /*  5 */ virtual ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF);
  /*  6 */ virtual ReturnStatus SetLO1Freq(double lo1);
  /*  7 */ virtual ReturnStatus SetLO1Freq(double lo1, double cf, bool flag);
  // The lock checks report *locked = 1 in the base (a null pointer is left alone).
  /*  8 */ virtual ReturnStatus CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec);
  /*  9 */ virtual ReturnStatus CheckLo2LockStatus(bool* locked, std::int32_t timeoutUsec);
  /* 10 */ virtual ReturnStatus CheckLo1ClockLockStatus(bool* locked, std::int32_t timeoutUsec);
  /* 11 */ virtual ReturnStatus SetReferenceLevel(double dBm);
  /* 12 */ virtual ReturnStatus GetCenterFreq(double* out);
  /* 13 */ virtual ReturnStatus GetTunedCenterFreq(double* out);
  /* 14 */ virtual double GetTuningConstant();
  /* 15 */ virtual double GetTuningOffset();
  /* 16 */ virtual double GetReferenceFrequencyOverride();
  /* 17 */ virtual void SetReferenceFrequencyOverride(double hz);
  /* 18 */ virtual double GetDigitalIFFreq();
  /* 19 */ virtual double GetLFPathCrossoverFreq();
  /* 20 */ virtual bool GetLFPathSelected();
  /* 21 */ virtual void GetFreqGridTable(std::int32_t* count, FreqGridRecord** table);
  /* 22 */ virtual void GetBandTable(std::int32_t* count, BandRecord** table);
  /* 23 */ virtual void SetFreqGridTable(const FreqGridRecord* table, std::int32_t count);
  /* 24 */ virtual void SetBandTable(const BandRecord* table, std::int32_t count);
  /* 25 */ virtual ReturnStatus GetCenterFreqSettings(double cf, FreqSettings* out);
  /* 26 */ virtual void SetSignalPathMode(std::int32_t mode);
  /* 27 */ virtual std::int32_t GetSignalPathMode();
  /* 28 */ virtual void SetFrameDescriptor(std::uint16_t descriptor);
  /* 29 */ virtual bool IsRFPathDeselected();
  /* 30 */ virtual void SetLoRfOutput(std::uint8_t value);
  /* 31 */ virtual std::uint8_t GetLoRfOutput();
  /* 32 */ virtual ReturnStatus InitVNAFreqTable();
  /* 33 */ virtual bool IsHighBandIndex(std::int32_t band);
  /* 34 */ virtual void SetSweepTuningMode(bool on);
  /* 35 */ virtual bool GetSweepTuningMode();
  /* 36 */ virtual bool GetPreampEnable();
  /* 37 */ virtual void SetPreampEnable(bool on);
  /* 38 */ virtual bool GetNarrowFilterSelect();
  /* 39 */ virtual void SetNarrowFilterSelect(bool on);
  /* 40 */ virtual float GetAttenuatorStepSize();
  /* 41 */ virtual double GetRFAttenuator();
  /* 42 */ virtual double GetRFAttenuatorSetting();
  /* 43 */ virtual void SetRFAttenuator(double dB);
  /* 44 */ virtual bool GetAutoAttenuationMode();
  /* 45 */ virtual void SetAutoAttenuationMode(bool on);
  /* 46 */ virtual std::int32_t GetSignalPathOptimizationMode();
  /* 47 */ virtual void SetSignalPathOptimizationMode(std::int32_t mode);
  /* 48 */ virtual ReturnStatus SetTgEnable(bool on);
  /* 49 */ virtual bool GetTgEnable();
  /* 50 */ virtual const TgSettings* GetTgSettings();
  /* 51 */ virtual ReturnStatus SetTgOutputLevelInternal(double dBm);
  /* 52 */ virtual ReturnStatus SetTgOutputLevel(double dBm);
  /* 53 */ virtual ReturnStatus GetTgOutputLevel(double* out);
  /* 54 */ virtual ReturnStatus SetTgFreq(double hz);
  /* 55 */ virtual ReturnStatus GetTgFreq(double* out);
  /* 56 */ virtual double GetTgFreqResolution();
  /* 57 */ virtual void SetTgFreqResolution(double hz);
  /* 58 */ virtual ReturnStatus CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec);
  /* 59 */ virtual ReturnStatus GetTgAttenuator(double* out);
  /* 60 */ virtual ReturnStatus SetTgAttenuator(double dB);
  /* 61 */ virtual ReturnStatus GetTgBridgeEnable(bool* out);
  /* 62 */ virtual ReturnStatus SetTgBridgeEnable(bool on);
  /* 63 */ virtual ReturnStatus SetTgBridgeSelect(TgBridgePath path);
  /* 64 */ virtual ReturnStatus GetTgBridgeSelect(TgBridgePath* out);
  /* 65 */ virtual void SetTgLevelCorrectionEnable(bool on);
  /* 66 */ virtual bool GetTgLevelCorrectionEnable();
  /* 67 */ virtual RFControlBase* GetRFControl() = 0;
  /* 68 */ virtual const FreqSettings* GetHWSettings() = 0;
  /* 69 */ virtual std::int32_t GetBandIndex(double hz);
  /* 70 */ virtual void GetBandRange(double hz, double* start, double* stop);
  /* 71 */ virtual const GainSettings* GetGainSettings() = 0;
  /* 72 */ virtual LevelConstants* GetLevelConstants(LevelConstants* out) = 0;
  /* 73 */ virtual const HardwareInfo* GetHardwareInfo() = 0;
  /* 74 */ virtual bool Is3GHzBoard();
  /* 75 */ virtual bool GetTgInstalled();
  /* 76 */ virtual bool GetMFCInstalled();
  /* 77 */ virtual bool IsMFC18GHzModule();
  /* 78 */ virtual bool GetGNSSInstalled();
  /* 79 */ virtual double GetPathDelay(const FreqSettings* settings);
  /* 80 */ virtual double GetPathDelayWithOffset(const FreqSettings* settings);
  /* 81 */ virtual double GetPathDelayCorrected(const FreqSettings* settings);
  /* 82 */ virtual double GetTriggerPathDelay(const FreqSettings* settings);
  /* 83 */ virtual void SelectSpurFixBandPlan();
  /* 84 */ virtual void SelectDefaultBandPlan();
  /* 85 */ virtual ReturnStatus GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs);
  /* 86 */ virtual ReturnStatus ValidateVNAFreqBandRange(DSPL::MatReal64& bands);
  /* 87 */ virtual std::int32_t GetVNABandIndex(double hz);
  /* 88 */ virtual void SetForceSettingsUpdate(bool force);
  /* 89 */ virtual ReturnStatus SetTgSweepPoint(double hz, TgBridgePath path);
  /* 90 */ virtual ReturnStatus SetTgBridgeSequence(TgBridgePath path);
  /* 91 */ virtual ReturnStatus GetTgLevelLimits(std::int32_t mode, TgLevelLimits* out);
  /* 92 */ virtual bool GetVNAIFBandwidth(double hz, double* out);
  /* 93 */ virtual ReturnStatus GetVNAFreqList(std::int32_t index, double* value, DSPL::VecReal64& freqs);
  /* 94 */ virtual ReturnStatus GetVNABandEdgesInRange(double start, double stop, DSPL::VecReal64& edges);
  /* 95 */ virtual double RoundToTgFreqResolution(double hz);

  // The engineering hardware-configuration file of the interface library:
  // owned by it, stored here before the first tune (null until then).
  void SetConfigFile(ConfigFileBase* configFile) { m_configFile = configFile; }
  // The result can be null, so test it when the call may come before the first tune. It stays
  // usable only as long as the interface library keeps the file object alive.
  ConfigFileBase* GetConfigFile() const { return m_configFile; }
  // Hands out a mutable reference even from a const object, since the constness covers the stored
  // pointer and not the manager behind it.
  DataManagerBase& GetDataManager() const { return *m_manager; }

 protected:
  // Set from the constructor's reference and not owned, so the manager must live at least as long
  // as this object. Series classes reach it directly, being protected. The inline accessors
  // compile the positions of both members into their callers, so adding or reordering members here
  // also calls for rebuilding all the libraries.
  DataManagerBase* m_manager;  // never null
  // Null from construction until SetConfigFile stores a pointer. Storing another one does not
  // release the previous file, which remains its owner's job.
  ConfigFileBase* m_configFile;  // not owned
};

}  // namespace VYX_API
