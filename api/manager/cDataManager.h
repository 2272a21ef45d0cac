#pragma once
// The device manager: the one object through which the exported functions
// reach an instrument (live, simulated or played back), and which the device
// libraries call back through DataManagerBase.  It owns the USB controller,
// the RF control and the device-family objects of its instrument.
//
// One manager exists per process at most (Current()); the exported functions
// create, replace and delete it: DEVICE_Connect (a live instrument),
// SetSimMode (simulation), DEVICE_Reset without a manager (an unconnected
// live manager, only to send the reboot), DEVICE_Disconnect (deletes it).
// A manager is constructed, then connected by Connect (or usable at once in
// simulation), then disconnected and deleted; it is never reconnected.
//
// Threads: construction, Connect, PostConnectSetup, Disconnect and
// destruction run on the calling thread, and none of them may overlap any
// other call into the manager.  Nothing throws out of the manager.
//
// The run path (Run, PrepareForRun, StartFrameTransfer, Stop) takes an
// acquisition from the stored settings to flowing frames: the pending tune
// and the trigger, gain-scaling and path-delay set-up go to the hardware
// under a new frame descriptor (FrameDescriptorSequencer) inside one
// register transaction, the IQ block is planned with a DigitalSource (frames
// to collect, pre-trigger samples) and the USB frame transfer starts.  It
// runs on the caller's thread (client, measurement manager, swept
// controllers) without a manager-wide lock: the sequencer's mutex, RF
// control's transaction lock and the USB mutex serialise it.
//
// The tuning and level settings are held in cached values: an unchanged
// setting is not written again, and one made while stopped (or one whose
// tune did not lock) is applied by the next run preparation.
//
// IQ block retrieval (WaitForIQDataReady, GetIQHeader, GetIQAcqInfo,
// GetIQData, GetIFSamples) goes through the IQ-retrieval gate: a second
// caller while one runs, or any caller from the start of a disconnect on,
// gets 303 at once instead of waiting.  The records come from the IQ block
// consumer that the factory puts into the IQ slot; without one nothing is
// ever ready.
//
// Swept IQ (auto-step mode, cDataManagerSwept.cpp): a list of step
// frequencies and spans that the embedded IQ swept controller steps the
// instrument through, one IQ block per step, on threads that start with the
// manager and are joined before the objects they call go.  While a swept
// configuration is present the run starts the controller and the IQ block
// retrievals hand out its results, one per step, FinishedIQData moving to
// the next step.  The steps tune the instrument to their own frequencies
// without taking over the client's centre frequency and IQ bandwidth: the
// manager goes on answering the client's settings, and the first plain run
// after the sweep stopped tunes back to them.
//
// Tracking generator and VNA (cDataManagerTgVna.cpp): the generator's
// settings answer 3004 while it is off; the TG sweep runs on a thread the
// manager owns and joins (TgSweepStop, Disconnect, the destructor).  The
// embedded VNA engine is linked at post-connect on Bexel/Cazmir instruments
// only and joined at disconnect; the embedded VNA swept controller steps its
// points through TuneVNAPoint/AcquireVNAData.
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/AbstractRevisionInfo.h"
#include "api/consumers/RecordingHeaderSource.h"
#include "api/exports/VYX_API.h"
#include "api/manager/CachedValue.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/FrameDescriptorSequencer.h"
#include "api/manager/RefTime.h"
#include "api/manager/IConsumer.h"
#include "api/manager/LumoFrameRecord.h"
#include "api/manager/MeasurementManager.h"
#include "api/swept/IQResult.h"
#include "api/swept/IQSweptController.h"
#include "api/swept/VNAMeas.h"
#include "api/swept/VNASweptController.h"
#include "api/usb/IPlaybackListener.h"
#include "api/usb/StreamingParameters.h"
#include "api/usb/UsbSearchEntry.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"

namespace DSPL {
class LumoProcessing;
}

struct FreqRefUserInfo;

namespace VYX_API {

class AudioConsumer;
class AudioProcessing;
class AuxMonitor;
class ChannelCorrectionFilterBase;
class ConfigFile;
class DataManagerGNSSHost;
class FileConsumer;
class GNSSHandler;
class LUMOConsumer;
class ExternalCorrection;
class IQStreamConsumer;
struct RecordingFileSource;
class FlashDevice;
class FlashFileSystem;
class Strongbox;
class VersionedHeaderFile;
class cDefinitions;
class cUSBController;
class iGPS;

class DEVICE_EXPORT cDataManager : public DataManagerBase, public RecordingHeaderSource, public IPlaybackListener {
 public:
  static constexpr const char* kAPIVersion = "3.23.0022.0";
  // Characters GetAPIVersion writes at most (plus the terminating zero).
  static constexpr std::size_t kAPIVersionChars = 99;
  static constexpr ReturnStatus kIncompatibleFirmware = 102;
  static constexpr ReturnStatus kUsb3Refused = 205;
  static constexpr ReturnStatus kTransferError = 3002;
  static constexpr ReturnStatus kLo1NotLocked = 3009;
  static constexpr ReturnStatus kVersionReadFailed = 3801;
  static constexpr ReturnStatus kDisconnectFailed = 9999;
  // IQ samples of the priming acquisition at connect, and how long it waits for them.
  static constexpr std::int32_t kPrimingRecordLength = 122670;
  static constexpr std::int32_t kPrimingWaitMs = 10000;
  // Self-test codes read at connect, at most.
  static constexpr std::int32_t kMaxPOSTCodes = 256;
  // The file format of recordings this library writes.
  static constexpr std::int32_t kFileFormatVersion = 513;
  // Alignment state after construction and connect: never aligned, failed.
  static constexpr double kNeverAligned = 1e10;
  // ADC samples per 16,384-byte frame, and the ADC's time-stamp rate (ticks per second).
  static constexpr std::int64_t kSamplesPerFrame = 8178;
  static constexpr double kTicksPerSecond = 112e6;
  // Re-tunes while LO1 does not lock, and the wait of each lock check (us).
  static constexpr int kLo1LockRetries = 5;
  static constexpr std::int32_t kLo1LockTimeoutUs = 20000;
  // IF-power trigger: thresholds this far either side of the level (dB), and
  // the detector's scale.
  static constexpr double kIFPowerHysteresisDb = 2.0;
  static constexpr double kIFPowerDetectorFactor = 0.228237044531852;
  // Trigger sources.
  static constexpr std::int32_t TRIGGER_SOURCE_EXTERNAL = 0;
  static constexpr std::int32_t TRIGGER_SOURCE_IF_POWER = 1;
  static constexpr std::int32_t TRIGGER_SOURCE_TIME = 2;

  // What the last run preparation planned for the IQ block (the IQ block
  // consumer collects it).
  struct IQBlockPlan {
    double sampleRate = 0.0;              // IQ sample rate (the digital source's output), Hz
    std::int32_t decimation = 0;          // ADC rate / IQ sample rate, rounded
    std::int32_t recordLength = 0;        // IQ samples asked for
    std::int64_t totalSamples = 0;        // ADC samples to collect
    std::int64_t preTriggerSamples = 0;   // ADC samples kept before the trigger
    std::int32_t blockFrames = 0;         // frames to collect: ceil(totalSamples / 8178)
  };

  // The comparator code of an IF-power trigger level: (dBm2Volt(levelDbm) /
  // scale x 8192)^2 x 0.228237044531852, limited to 0 .. limit and truncated.
  // scale: the sample gain scaling; limit: the series' detector limit.
  static std::uint32_t IFPowerTriggerCode(double levelDbm, double scale, std::int32_t limit);

  // A live-instrument manager (stream mode live).
  cDataManager();
  // A simulation (params null, stream mode simulation) or playback manager
  // (params copied).
  explicit cDataManager(const StreamingParameters* params);
  ~cDataManager() override;

  // --- process-wide ---
  // The process's manager, null when there is none.  Set by the exported
  // functions only; the destructor clears it when it points at the manager
  // being deleted.
  static cDataManager* Current() { return s_current.load(std::memory_order_acquire); }
  static void SetCurrent(cDataManager* manager) { s_current.store(manager, std::memory_order_release); }
  // 101 without a manager or when a live manager's controller is not
  // connected; 0 otherwise (simulation and playback always pass).
  static ReturnStatus CheckConnection();
  // The instruments on the bus, at most 20, through a temporary controller
  // (a simulated one when asked); 0.
  static ReturnStatus Search(bool simulated, std::vector<UsbSearchEntry>& out);
  // The factory of every manager made from now on and of the search's
  // controller; null restores the default (the process's USB backend, the
  // device libraries).
  static void SetFactory(std::shared_ptr<DeviceLayerFactory> factory);
  static std::shared_ptr<DeviceLayerFactory> Factory();

  // --- lifecycle ---
  // usbId: the device index of a search entry.  0 connected; 101 open failed,
  // 205 not USB 3, 9901 the family's device library is missing, 3002 the
  // self-test result unreadable, 201-208 or 302 a failed self test, the
  // status of a failing version read, 102 firmware too old.
  ReturnStatus Connect(std::uint32_t usbId, bool initialize);
  // 0, or 9999 when the controller stays open.
  ReturnStatus Disconnect();
  ReturnStatus PostConnectSetup(bool singleCorrection, bool initialize);
  void CreateProductObjects(std::uint32_t family);
  // Detaches the configuration file from the hardware model and the IQ block
  // consumer and deletes it.
  void DeleteConfigFile();
  // Stops the GNSS handler and the auxiliary-data monitor (when they run).
  void StopGnssObjects();
  // Deletes the GNSS handler, its side of the manager and the monitor, in that order.
  void DeleteGnssObjects();
  void CreateCalibration(std::uint32_t family);
  // The flash file systems of a Bexel/Cazmir product (family 1); the system one mounted.
  void CreateFlashFileSystems(std::int32_t family);
  // Free run, and centre frequency, IQ bandwidth and reference level back to
  // the limits record's defaults (written even when unchanged), record length
  // 0; every step runs, the first failure among them is returned.
  ReturnStatus Preset();

  // --- read and written by the exported functions ---
  cUSBController* USBController() { return _usb.get(); }
  ConsumerSharedState& SharedState() { return m_shared; }
  // Set by a connect that found the instrument's data interface already in use.
  bool HardwareInUse() const { return m_hardwareInUse; }
  // Set by Disconnect, cleared by the post-connect set-up.
  bool IsBusy() const { return m_busy.load(std::memory_order_acquire) != 0; }
  void EnableLogging(bool on) { m_loggingEnabled = on; }
  bool LoggingEnabled() const { return m_loggingEnabled; }
  // The client's callback for changes of the RF settings (null: none): kept
  // for the client, called by nothing in this library.
  void RegisterSettingsChangedCallback(RF_SettingsChangedCallback callback) { m_settingsChangedCallback.store(callback); }
  RF_SettingsChangedCallback SettingsChangedCallback() const { return m_settingsChangedCallback.load(); }
  // The series constants the RF control's family set-up made, or null.
  cDefinitions* SeriesDefinitions() const;
  const StreamingParameters& StreamParameters() const { return m_streamParams; }
  const InstrumentLimits& Limits() const { return m_limits; }
  // The instrument's system flash (null in simulation and before a connect).
  FlashDevice* SystemFlash() const { return m_systemFlash.get(); }
  // The module's flash (null without a frequency-converter module).
  FlashDevice* MfcFlash() const { return m_mfcFlash.get(); }
  // File system 1 is the module's, any other value the system flash's; null when absent.
  FlashFileSystem* FileSystem(std::int32_t fileSystem) const;
  // Runs op on the file system inside the flash-mode bracket: 3006 when flash mode cannot
  // be entered (op does not run), 3402 for an absent file system, 3007 when run mode
  // cannot be restored, else op's status.
  ReturnStatus WithFlashFileSystem(std::int32_t fileSystem, const std::function<ReturnStatus(FlashFileSystem&)>& op);
  Strongbox* GetStrongbox() const { return m_strongbox.get(); }

  // --- flash file systems, product information and flash tests (cDataManagerFlash.cpp) ---
  // File-system operations run inside WithFlashFileSystem.  302 for a missing buffer.
  ReturnStatus GetFlashDirectory(std::int32_t fileSystem, char* buffer, std::int32_t length);
  ReturnStatus RetrieveFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name);
  // A name starting with '*' is a removal pattern (FlashFileSystem::RemoveFiles).
  ReturnStatus DeleteFlashFile(std::int32_t fileSystem, const char* name);
  ReturnStatus ExistFlashFile(std::int32_t fileSystem, const char* name, bool* exists);
  // The system file system with the whole flash zipped into folder; missing receives
  // the expected calibration files that are not listed.  9901 unless platform type 1.
  ReturnStatus ArchiveFactoryCal(const std::string& folder, std::string& missing);
  // Engineering test channels 100, 101, 102 and 200; others do nothing (0).
  ReturnStatus TestFlash(std::int32_t channel);
  // A test channel's report goes to a buffer of 1,000 characters with its NUL:
  // 0 when it fits, else 3211.
  static ReturnStatus TestReportStatus(const std::string& report);
  // The expected calibration files of this instrument's hardware.
  std::vector<std::string> ExpectedFactoryCalFiles();
  ReturnStatus EraseCalConfigBlock(std::int32_t block) override;
  ReturnStatus SetFlashProductInfoData(const char* nomenclature, const char* product, const char* serial,
                                       const char* option) override;
  ReturnStatus GetFlashProductInfoData(char* nomenclature, char* product, char* serial, char* option,
                                       std::int32_t length) override;
  ReturnStatus SetFlashProductInfoItem(std::int32_t item, const char* text) override;
  ReturnStatus GetFlashProductInfoItem(std::int32_t item, char* buffer, std::int32_t size) override;

  // --- the client's strongbox: 9901 in simulation and playback, else its status ---
  ReturnStatus UpdateStrongbox(const void* data, std::uint32_t size);
  ReturnStatus UpdateStrongboxTimestamp(std::uint64_t value);
  ReturnStatus ReadStrongboxTimestamp(std::uint64_t* value);
  ReturnStatus ClearStrongbox();
  // size: in, the buffer's capacity; out, the blob's length.
  ReturnStatus ReadStrongbox(void* buffer, std::uint32_t* size);

  // --- run path and triggers ---
  // out: 1 while the USB controller (its producer) runs, else 0; 302 for a null out.
  ReturnStatus GetRunState(std::int32_t* out);
  const IQBlockPlan& BlockPlan() const { return m_plan; }
  double IQSampleRate() const { return m_iqSampleRate; }
  double CorrectedPathDelay() const { return m_pathDelayCorrected; }
  std::uint16_t CurrentFrameDescriptor() { return m_sequencer.Counter(); }
  // Runs step (a tune, a level) under a new frame descriptor inside one
  // register transaction; the step's status.
  ReturnStatus ApplySetting(const std::function<ReturnStatus()>& step);
  // Locked at once in simulation; otherwise the hardware's LO1 lock check,
  // and up to 5 re-tunes to cf while it fails.
  bool WaitForLo1Lock(double cf);
  // Applies the level to the hardware when it differs from the cached one or
  // is marked changed (the caller is inside a sequencer step); the hardware's status.
  ReturnStatus SetReferenceLevelInternal(double dBm);
  // source: TRIGGER_SOURCE_*; always 0.
  ReturnStatus SetTriggerSource(std::int32_t source);
  // transition: 2 puts the IF-power hysteresis above the level, others below; always 0.
  ReturnStatus SetTriggerTransition(std::int32_t transition);
  // Stored without a range check; the next run programs it (dBm).
  void SetIFPowerTriggerLevel(double dBm) { m_ifPowerTriggerLevel = dBm; }
  double GetIFPowerTriggerLevel() const override { return m_ifPowerTriggerLevel; }
  std::int32_t GetTriggerMode() const override { return m_triggerMode; }
  std::int32_t GetTriggerSource() const override { return m_triggerSource; }
  std::int32_t GetTriggerTransition() const override { return m_triggerTransition; }
  // Kept in the IQ block consumer (here while there is none).
  double GetTriggerPositionPercent() const;
  // seconds since 1970, nanoseconds, repeat interval (ns); 302 when the
  // producer refuses them (no reference time, or seconds and repeat both 0).
  ReturnStatus SetTriggerTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t repeat);
  // Each output may be null.
  ReturnStatus GetTriggerTime(std::int64_t* seconds, std::uint64_t* nanoseconds, std::uint64_t* repeat);

  // --- tuning and levels ---
  static constexpr ReturnStatus kExternalReferenceNotEnabled = 3010;
  // The longest IQ record GetMaxIQRecordLength allows for, in seconds: the
  // process-wide limit the IQ block consumer sizes its ring from
  // (IQRecordTimeLimit, 2.25 s at load, 1 .. 9 s).
  static double MaxIQRecordSeconds();
  // Stores cf for the next run preparation without writing to the instrument.
  ReturnStatus SetCenterFreqInternal(double cf) override;
  ReturnStatus GetCenterFreq(double* cf) override;
  ReturnStatus SetReferenceLevel(double dBm) override;
  ReturnStatus GetReferenceLevel(double* dBm) override;
  // The digital source's output rate for the IQ bandwidth, as a run plans it (Hz).
  ReturnStatus GetIQSampleRate(double* hz);
  // Samples of the longest record (MaxIQRecordSeconds at the IQ sample rate),
  // rounded to 10, 100 or 1000; 0xFFFFFFFF when it does not fit 32 bits.
  ReturnStatus GetMaxIQRecordLength(std::int32_t* samples);
  std::int32_t GetIQRecordLength() const { return m_recordLength; }
  ReturnStatus GetADCSampleRate(double* hz) override;
  ReturnStatus SetInputEnable(bool enable) override;
  ReturnStatus SetPreampEnable(bool enable) override;
  ReturnStatus SetNarrowFilterSelect(bool on);
  ReturnStatus GetNarrowFilterSelect(bool* on);
  ReturnStatus SetInternalReferenceOut(bool enable) override;
  ReturnStatus GetInternalReferenceOut(bool* enabled) override;
  // The frequency on the reference input (Hz); 3010 when none is detected
  // (or there is no clock generator to measure it).
  ReturnStatus GetExternalRefFrequency(double* hz);
  // The calibration's channel corrections take the gain; 0.
  ReturnStatus SetExternalGainIndB(double dB) override;
  // The client's three tables into the external correction (copied); its
  // status (302 for a table it refuses), 9901 without one (simulation).
  ReturnStatus SetExternalCorrectionTables(const ExternalCorrectionTable* table1, const ExternalCorrectionTable* table2,
                                           const ExternalCorrectionTable* table3) override;
  ExternalCorrection* GetExternalCorrection() const { return m_externalCorrection.get(); }
  // The hardware configuration file made with the family objects (null
  // before the first connect and after a disconnect).
  ConfigFile* GetConfigFile() const { return m_configFile.get(); }
  // true enables the configuration file; false disables it and resets its
  // record.  Nothing without one; 0.
  ReturnStatus SetHwConfigFileEnable(bool enable);
  MeasurementManager& Measurement() { return m_measurementManager; }
  // The next group of frames the producer hands out starts with a trigger.
  void ForceTrigger();

  // --- Lumo (cDataManagerLumo.cpp) ---
  // The Lumo engine, made with the manager (time stamps of 112e6 ticks per
  // second), and the lock that serialises the client's calls into it against
  // the Lumo consumer's Apply: hold it for every use of the engine except
  // the frame-buffer availability test.
  DSPL::LumoProcessing& Lumo() { return *m_lumo; }
  std::mutex& LumoLock() { return m_lumoLock; }
  // The Lumo slot's consumer when it is the Lumo consumer, else null.
  LUMOConsumer* GetLumoConsumer();
  // Starts the Lumo consumer with the engine, or stops it when it runs; 0.
  ReturnStatus SetLUMOEnabled(bool enable);
  // The Lumo consumer runs; 302 for a null out.
  ReturnStatus GetLUMOEnabled(bool* enabled);
  // Either flag set: re-tunes to the current centre frequency first.  Then
  // the engine's Configure and the flags stored for the run preparation; 302
  // (flags unchanged) when the engine refuses its set-up.
  ReturnStatus LumoConfigure(bool spectrum, bool spectrogram);
  bool LumoSpectrumEnabled() const { return m_lumoSpectrum; }
  bool LumoSpectrogramEnabled() const { return m_lumoSpectrogram; }
  // In simulation and playback a new sample scaling of the controller first
  // rebuilds the engine's gain; then whether a frame waits; 302 for a null out.
  ReturnStatus IsLumoFrameBufferAvailable(bool* available);
  // Polls every 100 us until a frame waits or timeoutMs has passed (one
  // check for 0 or less); the Lumo consumer's status code (0 without one);
  // 302 for a null ready.
  ReturnStatus WaitForLUMODataReady(std::int32_t timeoutMs, bool* ready);
  // The engine's frame buffer into record (see LumoFrameRecord); the
  // spectrogram fields only for a frame with the spectrogram; 302 for null.
  ReturnStatus GetFrameBuffer(LumoFrameRecord* record);
  // The signal-path gain and the channel correction's flatness over the
  // engine's grid (inside the run preparation).
  void SetupLumoBeforeRun();

  // --- frequency reference (cDataManagerFreqRef.cpp) ---
  // The sources (FREQREF_SOURCE_* of the C interface) and what the query
  // answers once the DAC was set by hand.
  static constexpr std::int32_t FREQREF_INTERNAL = 0;
  static constexpr std::int32_t FREQREF_EXTERNAL = 1;
  static constexpr std::int32_t FREQREF_GNSS = 2;
  static constexpr std::int32_t FREQREF_USER = 3;
  static constexpr std::int32_t kFreqRefUnknown = 999;
  static constexpr ReturnStatus kGnssNotEnabled = 107;
  // Text of CONFIG_GetFreqRefUserSetting while no user setting is stored.
  static constexpr const char* kInvalidUserSetting = "Invalid User Setting";
  // 302 above 3 (or negative).  The external reference on for 1 (its failure:
  // off again, the user setting instead, the failure returned), off for the
  // others; the GNSS discipline on for 2, off for the others; for 0 and 3 the
  // factory or user DAC code written (internal without a valid user setting).
  // 107 without GNSS handling (2 then takes the user setting), else 0.
  ReturnStatus SetFrequencyReferenceSource(std::int32_t source) override;
  // 1 while the external reference is on; else, with GNSS handling, 2 while
  // disciplined, the selected 0 or 3 while the DAC holds its code, otherwise
  // kFreqRefUnknown; 107 (kFreqRefUnknown) without GNSS handling; 302 for null.
  ReturnStatus GetFrequencyReferenceSource(std::int32_t* source) override;
  // Source 1 (true) or 3 (false).
  ReturnStatus SetExternalRefEnable(bool enable) override;
  // True exactly when the source query succeeds with 1; the query's status.
  ReturnStatus GetExternalRefEnable(bool* enabled) override;
  // The user-setting text against the instrument's nomenclature and serial
  // number: info always filled, valid or not (never fails).
  static void DecodeFreqRefUserSetting(const char* text, const char* nomenclature, const char* serial,
                                       FreqRefUserInfo* info);
  // Stores the user setting decoded from text (302 when it is not valid), or
  // for a null or empty text the current DAC code with the local time and the
  // instrument temperature; neither the DAC nor the source changes.
  ReturnStatus SetFreqRefUserSetting(const char* text, const char* nomenclature, const char* serial);
  // The stored setting as text into out (FREQREF_USER_SETTING_MAX_STRLEN
  // characters), kInvalidUserSetting without one; 302 for a null out.
  ReturnStatus GetFreqRefUserSetting(char* out, const char* nomenclature, const char* serial);
  // Writes code to the reference-oscillator DAC (nothing, logged, without a
  // DAC driver) and keeps it as the current code.
  void WriteRefOscDAC(std::uint32_t code);
  ReturnStatus SetValueRefOscDac(std::uint32_t code);
  ReturnStatus GetValueRefOscDac(std::uint32_t* code);
  // The current code plus or minus 1, held at 0 and 0xFFFFFFFF.
  ReturnStatus IncDecValueRefOscDac(bool up);

  // --- reference time ---
  RefTime& ReferenceTime() { return *m_refTime; }
  // The instrument's time stamp now: in simulation and playback rate x process
  // milliseconds / 1,000; live, the newest frame's while the producer runs, else the
  // instrument's time-stamp register.
  std::uint64_t GetCurrentTimestamp();
  // Rate 112,000,000 and the cleared point (1 s, 1 ns, time stamp 1, source none).
  void ResetReferenceTime();
  // seconds 0: the system clock's second (the next whole second when nanoseconds and
  // timestamp are 0 as well) with source system; timestamp 0: the current time stamp;
  // nanoseconds beyond a second carry into the seconds.  0.
  ReturnStatus SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                                std::int32_t source);
  // 302 for a null out.
  ReturnStatus GetTimestampRate(std::uint64_t* rate);
  ReturnStatus GetReferenceTimeSource(std::int32_t* source);

  // --- GNSS and auxiliary data (cDataManagerGnss.cpp) ---
  // The auxiliary-data monitor (Bexel/Cazmir only) and the GNSS handler (both
  // families), made with the family objects, started by the post-connect
  // set-up and stopped by Disconnect; null before the first connect (and the
  // monitor on any other family).
  AuxMonitor* GetAuxMonitor() const { return m_auxMonitor.get(); }
  GNSSHandler* GetGNSSHandler() const { return m_gnssHandler.get(); }
  static constexpr ReturnStatus kGnssNotInstalled = 106;
  static constexpr ReturnStatus kAuxMonitorMissing = 3501;
  static constexpr ReturnStatus kAuxDataMissing = 3502;
  // RF control's GNSS receiver driver, null without one (the Orlin family).
  iGPS* GnssReceiver() const;
  // The library-owned text GNSS_GetNavMessageData hands out (valid until
  // its next call): one receiver text and its terminating zero.
  char* GnssNavMessageBuffer() { return m_gnssNavText; }
  // The receiver's enable from RF control's receiver driver (false without
  // one); 302 for a null out, else 0.
  ReturnStatus GetGnssEnable(bool* on) override;
  // The operations below act on the receiver driver: 106 without one, 302
  // for a null pointer, else 0 unless said otherwise.  Enabling also selects
  // the satellite system 1 (GPS).
  ReturnStatus SetGnssEnable(bool on) override;
  ReturnStatus GetGnssAntennaPower(bool* on) override;
  ReturnStatus SetGnssAntennaPower(bool on) override;
  // 3001 when the sentence was not sent.
  ReturnStatus SendGnssControlMessage(const char* text, std::uint32_t timeoutUs) override;
  // One received line into buffer, cut to length - 1 characters and
  // terminated (empty when none came in time); 302 for length below 1.
  ReturnStatus RetrieveGnssDataMessage(char* buffer, std::int32_t length, std::uint32_t timeoutUs) override;
  // The receiver's reset line.
  ReturnStatus ResetGnssIO(bool asserted) override;
  // 3501 without a monitor; the battery read's failure; else the newest GNSS
  // text (kind 0), time stamp (kind 4), temperatures and ADC block, each
  // copied when there is one (their failures are ignored), and 0.
  ReturnStatus ReadAllAuxDataItems(AUX_DATA_BatteryStatus* battery, AUX_DATA_GNSSMessage* message,
                                   AUX_DATA_GNSSTimeStamp* timestamp, AUX_DATA_Temperature* temperature,
                                   AUX_DATA_ADCDataBlock* adc);
  // The oldest item of key's queue of monitor copied into out (T: one of the
  // five AUX_DATA_ records, the key's kind) and deleted: 3501 without a
  // monitor, 3502 when none is queued or it holds another kind (both logged
  // under LOG_AUX_DATA), 302 for a null out, else 0.
  template <class T>
  static ReturnStatus ReadAuxData(AuxMonitor* monitor, int key, T* out);
  // The reference oscillator's current DAC code: set at connect from the
  // calibration, then by whoever writes the DAC (the GNSS handler's
  // discipline among them, from its own thread).
  std::int32_t GetRefOscDACCode() const { return m_refOscDAC.load(std::memory_order_acquire); }
  void SetRefOscDACCode(std::int32_t code) { m_refOscDAC.store(code, std::memory_order_release); }

  // --- device status, alignment and register reads (cDataManagerStatus.cpp) ---
  static constexpr ReturnStatus kStreamingNotSupported = 1207;
  static constexpr ReturnStatus kBatteryNoContact = 3601;
  static constexpr ReturnStatus kBatteryNotPresent = 3603;
  static constexpr ReturnStatus kMfcNotPresent = 4200;
  // The status line needs a buffer of kMinStatusLineBytes at least, and the
  // log dump leaves the last kStatusLineReserveBytes of it to the status.
  static constexpr std::int32_t kMinStatusLineBytes = 200;
  static constexpr std::int32_t kStatusLineReserveBytes = 100;
  // The battery's and the charger's registers (register r at base + r, r 0 to
  // 255), and the charger register whose bit 0x4000 reports a battery fitted.
  static constexpr std::int32_t kBatteryRegisters = 0x2400;
  static constexpr std::int32_t kChargerRegisters = 0x2500;
  static constexpr std::int32_t kChargerStatusRegister = 19;
  static constexpr std::int32_t kChargerBatteryPresent = 0x4000;
  // What a battery or charger register reads while the host cannot reach it.
  static constexpr std::int32_t kBatteryNoContactValue = 0xFFFF;
  // The simulated temperature of the "/temptest" switch: one process-wide
  // value that starts here, rises by kTemperatureRampStepC at every read and
  // restarts at kTemperatureRampRestartC once it passed kTemperatureRampTopC.
  static constexpr double kTemperatureRampStartC = 40.0;
  static constexpr double kTemperatureRampStepC = 5.0;
  static constexpr double kTemperatureRampTopC = 80.0;
  static constexpr double kTemperatureRampRestartC = 20.0;
  // What the board temperature reads without a sensor: a failed reading, as the
  // sensors report one (beyond +-1,000 degrees).
  static constexpr double kNoBoardTemperature = -9999.0;
  // Whether a value of register 0 names one of the supported instruments
  // (the model identity of either series).
  static bool IsModelIdentity(std::int32_t value);
  // The shared log's newest lines into buffer (size bytes: the log fills at
  // most size - kStatusLineReserveBytes of them), then the instrument's
  // condition in brackets: "[Playback mode]" in simulation and playback, else
  // "[Error reading system temperature]" when register 0 cannot be read or
  // holds no model identity, "[Unable to retrieve system temperature]" when
  // the board sensor is missing or fails, "[System temperature: 41.5 degC]"
  // otherwise.  302 for a null buffer or size below kMinStatusLineBytes; else 0.
  ReturnStatus GetSystemStatusLine(char* buffer, std::int32_t size);
  // One instrument register (the low 16 bits of address) into value: 0; 3002
  // when the transfer fails (value untouched); 101 without a controller; 302
  // for a null value.
  ReturnStatus ReadRegister(std::int32_t address, std::int32_t* value);
  // Charger register reg & 0xFF: 3601 when it reads 0xFFFF (no contact; the
  // value still written), else ReadRegister's status.  Logged under LOG_BATT_ADC.
  ReturnStatus ReadBatteryChargerRegisterValue(std::int32_t reg, std::int32_t* value);
  // Battery register reg & 0xFF, once the charger reports a battery: 3603
  // when its status register cannot be reached (3601) or shows none, a
  // transfer failure of that read as it is; then as the charger's register
  // (3601 for 0xFFFF).  Logged under LOG_BATT_ADC.
  ReturnStatus ReadBatteryRegisterValue(std::int32_t reg, std::int32_t* value);
  // The monitor's newest battery record into out: 3501 without a monitor,
  // else ReadAuxData's status, a failure logged under LOG_BATT_ADC.
  ReturnStatus ReadBatteryAuxData(AUX_DATA_BatteryStatus* out);
  // The connect time and the last alignment's time: calendar time of the
  // reference clock, 100-nanosecond units since 1970.
  std::int64_t ConnectTime() const { return m_connectTimeTicks; }
  std::int64_t LastAlignmentTime() const { return m_alignmentTimeTicks; }
  // Set by the "/temptest" switch when the manager was made.
  bool TemperatureTestEnabled() const { return m_temperatureTest; }

  // --- swept IQ (auto-step mode, cDataManagerSwept.cpp) ---
  // Points prepared as one batch (their register writes leave together)
  // where the instrument's sequencer takes batches.
  static constexpr std::uint32_t kSweptBatchPoints = 12;
  // The result queue holds about this much acquisition time (us).
  static constexpr double kSweptAcquisitionTimeBudgetUs = 2000.0;
  // Bits of a step's retry status that make a Bexel/Cazmir step check LO1
  // lock again (the other platforms always check it).
  static constexpr std::uint16_t kSweptLockCheckBits = 0x0404;
  // Pause after each step on platform 0 (us).
  static constexpr unsigned kSweptOrlinStepPauseUs = 73;
  // The swept consumer's status of an ADC overrange: the result is good.
  static constexpr ReturnStatus kADCOverrange = 9000;
  // The auto-step configuration: the steps' centre frequencies and spans
  // (Hz), the record length of every step (IQ samples), the step whose
  // result the client reads next, and whether the first acquisition of a
  // pass waits for a trigger.
  struct SweptIQConfiguration {
    std::vector<double> frequencies;
    std::vector<double> spans;
    std::int32_t recordLength = 0;
    std::int32_t index = 0;
    bool firstAcquisitionTriggered = false;
  };
  // The configuration (null while auto-step mode is off), the result held
  // for the client's current step (null: none) and the controller.
  const SweptIQConfiguration* SweptIQConfig() const { return m_swept ? &*m_swept : nullptr; }
  const IQResult* SweptIQHeldResult() const { return m_sweptResult.get(); }
  IQSweptController& IQSwept() { return m_iqSwept; }

  // --- DataManagerBase ---
  const char* GetErrorString(ReturnStatus code) override;
  ReturnStatus RetrievePathToFlashFile(std::int32_t fileSystem, wchar_t* path, std::int32_t pathSize,
                                       const char* name) override;
  ReturnStatus AddFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name,
                            bool commit) override;
  ReturnStatus MountFlash(std::int32_t fileSystem, bool format) override;
  double GetDeviceTemperature() override;
  ReturnStatus GetDeviceFamily(std::int32_t* family) override;
  ReturnStatus GetAPIVersion(char* out) override;
  // FX3 firmware from the controller, FPGA firmware from the RF control.
  ReturnStatus GetFirmwareVersion(std::uint8_t* major, std::uint8_t* minor) override;
  ReturnStatus GetFPGAVersion(std::uint8_t* major, std::uint8_t* minor) override;
  ReturnStatus GetHWVersion(std::uint8_t* version) override;
  ReturnStatus GetSerialNumber(std::string& out) override;
  ReturnStatus GetSerialNumber(std::u16string& out) override;
  ReturnStatus GetNomenclature(std::string& out) override;
  ReturnStatus GetNomenclature(std::u16string& out) override;
  double GetSampleGainScalingFactor(bool refresh) override;
  ReturnStatus GetIQBandwidth(double* hz) override;
  // 4200 without the frequency-converter module; 0 with nothing written for
  // the module's board revision 0; else the controller's serial-number write
  // inside the flash-mode bracket (3006, 3007 as WithFlashMode).
  ReturnStatus SetMFCSerialNumber(std::string serial) override;
  ReturnStatus SetIQBandwidth(double hz) override;
  // Tunes (under a new frame descriptor) when cf differs or is pending, then
  // checks LO1 lock: 3009 leaves the change pending for the next run.
  ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override;
  // As above with the series' own IF; the next run re-applies the level.
  ReturnStatus SetCenterFreq(double cf) override;
  ReturnStatus SetTriggerMode(std::int32_t mode) override;
  ReturnStatus SetTriggerPositionPercent(double percent) override;
  ReturnStatus SetIQRecordLength(std::int32_t samples) override;
  ReturnStatus Run(bool prepareOnly) override;
  ReturnStatus PrepareForRun() override;
  ReturnStatus StartFrameTransfer() override;
  ReturnStatus Stop() override;
  ReturnStatus GetIQHeader(IQHeader* header) override;
  ReturnStatus GetIQAcqInfo(IQBlkAcqInfo* info) override;
  ReturnStatus GetIQData(DSPL::VecCplx32& out, std::int32_t length) override;
  // The same straight into the client's array of length samples, *delivered of them.
  ReturnStatus GetIQData(DSPL::Cplx32* out, std::int32_t length, std::int32_t* delivered);
  ReturnStatus WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) override;
  ReturnStatus FinishedIQData() override;
  ReturnStatus GetIFSamples(float* out, std::int32_t startIndex, std::int32_t length) override;
  ReturnStatus WaitForVNADataReady(std::int32_t timeoutMs, bool* ready) override;
  ReturnStatus GetInputEnable(bool* enabled) override;
  ReturnStatus GetPreampEnable(bool* enabled) override;
  ReturnStatus GetAttenuatorStepSize(float* dB) override;
  ReturnStatus GetRFAttenuator(double* dB) override;
  ReturnStatus SetRFAttenuator(double dB) override;
  ReturnStatus GetAutoAttenuationMode(bool* on) override;
  ReturnStatus SetAutoAttenuationMode(bool on) override;
  ReturnStatus GetSignalPathOptimizationMode(std::int32_t* mode) override;
  ReturnStatus SetSignalPathOptimizationMode(std::int32_t mode) override;
  ReturnStatus GetOverTemperatureStatus(bool* over) override;
  // 1207 in simulation and playback (9901 without a calibration); else the
  // calibration's alignment, its status kept.  A successful one takes the
  // board temperature (handed to the RF-path gain normalisation table) and the
  // time, and notes whether the instrument was warm; a failed one leaves them.
  // The IQ record length is the same afterwards, and so are a sweep's
  // configuration, the client's step in it and the result held for it (the
  // sweep itself stops: the alignment takes plain IQ blocks).
  ReturnStatus RunAlignment() override;
  // false in simulation and playback; else the drift exceeded, or (warm at the
  // last alignment ? the interval elapsed : warmed up), or the last alignment
  // failed.  302 for null.
  ReturnStatus GetAlignmentNeeded(bool* needed) override;
  // The last alignment succeeded; 302 for null.
  ReturnStatus IsAligned(bool* aligned) override;
  // 302 (nothing stored) for a value that is not a finite number.
  ReturnStatus SetAlignmentTemperature(double degC) override;
  // state: the alignment status kept (0 aligned).
  ReturnStatus SetAlignmentNeeded(std::int32_t state) override;
  // Minutes since the connect (rounded to the nearest) at least the
  // calibration's warm-up minutes: 9901 without a calibration, its failure as
  // it is, 302 for null.
  ReturnStatus GetWarmupStatus(bool* done) override;
  // The same for the minutes since the last alignment and the alignment interval.
  ReturnStatus GetAlignmentIntervalElapsed(bool* elapsed) override;
  // The board temperature (read twice when the first read fails) above the
  // alignment temperature plus the calibration's upper limit, or below it less
  // the lower limit (both degrees); never aligned: exceeded.  9901 without a
  // calibration, a limit's failure as it is (nothing written), 302 for null.
  ReturnStatus GetTemperatureDriftExceeded(bool* exceeded) override;
  // ticks: calendar time, 100-nanosecond units since 1970; 302 for null.
  ReturnStatus SetLastAlignmentTime(const std::int64_t* ticks) override;
  ReturnStatus GetTgBridgeEnable(bool* on) override;
  ReturnStatus SetTgBridgeEnable(bool on) override;
  ReturnStatus SetTgBridgeSelect(std::int32_t path) override;
  ReturnStatus GetTgBridgeSelect(std::int32_t* path) override;
  ReturnStatus SetTgAttenuator(double dB) override;
  ReturnStatus GetTgAttenuator(double* dB) override;
  ReturnStatus GetTgEnable(bool* on) override;
  ReturnStatus SetTgEnable(bool on) override;
  ReturnStatus GetTgOutputLevel(double* dBm) override;
  ReturnStatus SetTgOutputLevel(double dBm) override;
  ReturnStatus SetTgOutputLevelInternal(double dBm) override;
  ReturnStatus GetTgFreq(double* hz) override;
  ReturnStatus SetTgFreq(double hz) override;
  ReturnStatus SetTgSweepParams(double start, double stop, std::int32_t points, std::int32_t dwellMs) override;
  ReturnStatus TgSweepRun() override;
  // Clears the running flag and joins the sweep thread.
  ReturnStatus TgSweepStop() override;
  ReturnStatus SetTgEnableChangeCallback(TgEnableChangeCallback callback) override;
  ReturnStatus SweptIQSetConfig(bool enable, SweptIQClientConfig* config) override;
  ReturnStatus ApplyWithNewFrameDescriptor(double* iqBandwidth, double* centerFreq, std::uint16_t* changeMask,
                                           ReturnStatus* status, bool* changed, IQMeasurementConfig* config,
                                           std::int32_t* recordLength, std::int32_t* requiredLength,
                                           std::int32_t* preTriggerLength) override;
  ReturnStatus SweptIQStartAcquisitions(SweptIQAcquisitionList& acquisitions, std::int32_t index) override;
  ReturnStatus GetSweptIQQueueSize(std::int32_t* size) override;
  ReturnStatus SweptIQStop() override;
  ReturnStatus SweptIQGetResult(std::int32_t timeoutMs) override;
  ReturnStatus SetSweptIQMode(std::int32_t mode) override;
  ReturnStatus GetSweptIQMode(std::int32_t* mode) override;
  ReturnStatus SetEnableVnaMode(bool on) override;
  ReturnStatus GetEnableVnaMode(bool* on) override;
  ReturnStatus TuneVNAPoint(double hz, std::int32_t value) override;
  ReturnStatus AcquireVNAData(VNAAcquisitionList& acquisitions, std::uint16_t firstPauseUs, std::int32_t pauseUs,
                              std::int32_t acquisitionId) override;
  ReturnStatus VNAStartAcquisitions(const VNARequest& request, std::int32_t a, std::int32_t b,
                                    std::int32_t c) override;
  ReturnStatus VNAStopAcquisitions() override;
  ReturnStatus GetVNAResult(std::uint16_t* flags, double* requestedFreq, double* tgFreq,
                            DSPL::Cplx64* reflection) override;
  ReturnStatus GetVNAQueueSize(std::int32_t* size) override;
  ReturnStatus GetVNAMinMaxFreq(double* minHz, double* maxHz) override;
  ReturnStatus GetVNAFreqResolution(double* hz) override;
  ReturnStatus SetTgOption(bool on) override;
  ReturnStatus GetTgOption(bool* on) override;
  bool GetSimMode() override { return _simMode; }
  ReturnStatus ResetCachedValues(double cf, double refLevel) override;
  void SetCalibrationMode(bool on) override { m_calibrationMode = on; }
  bool GetCalibrationMode() override { return m_calibrationMode; }
  ReturnStatus GetFileFormatVersion(std::int32_t* version) override;
  void SetLO1Freq(double lo1, double cf, bool flag) override;
  void SetLO1FreqOnly(double lo1) override;
  double GetLO1Freq() override;
  cHW* GetHW() override { return m_hw.get(); }
  cHW* GetHW() const override { return m_hw.get(); }
  RFControlBase* GetRFControl() & override { return m_rfControl.get(); }
  RFControlBase* GetRFControl() const& override { return m_rfControl.get(); }
  RFControlBase* GetRFControl() && override { return m_rfControl.get(); }
  RFControlBase* GetRFControl() const&& override { return m_rfControl.get(); }
  CalibrationBase* GetCalibration() override { return m_calibration.get(); }
  CalibrationBase* GetCalibration() const override { return m_calibration.get(); }
  IQConsumer* GetIQConsumer() override { return m_iqConsumer; }
  // The IQ streaming consumer of the IQ streaming slot; null without one.
  IQStreamConsumer* GetIQStreamConsumer();
  // The audio and raw-frame recording consumers of their slots; null without one.
  AudioConsumer* GetAudioConsumer();
  FileConsumer* GetFileConsumer();
  // The audio demodulator, owned from construction on.
  AudioProcessing* GetAudioProcessing() { return m_audioProcessing.get(); }
  // Audio (cDataManagerStreaming.cpp): the tuning goes to the audio consumer,
  // then its start on the demodulator; the start's status (9901 without one).
  ReturnStatus StartAudio();
  // IQ streaming (cDataManagerStreaming.cpp).  Start: 0 at once while the
  // stream runs; else the tuning goes to the streaming consumer and its start
  // status is returned (9901 without one).
  ReturnStatus StartIQStream();
  ReturnStatus GetIQStreamEnabled(bool* enabled);
  // 1304 while not streaming; else polls every millisecond for a client
  // block until one waits, the stream reports a status or timeoutMs passed
  // (0 or less: one look); *ready tells whether one waits.
  ReturnStatus WaitForIQStreamDataReady(std::int32_t timeoutMs, bool* ready);
  // The consumer of the swept slot when it is the swept consumer, else null.
  SweptConsumer* GetSweptConsumer() override { return m_sweptConsumer; }
  cUsbDevice* GetUsbDevice() override;
  cUSBControlBase* GetUSBController() override;
  MeasurementManager* GetMeasurementManager() override { return &m_measurementManager; }
  DiagnosticsBase* GetDiagnostics() override { return m_diagnostics.get(); }
  DataManagerProduct* GetDataManagerProduct() override { return m_product.get(); }
  AbstractRevisionInfo* GetVersionInfo() override { return m_versionInfo.get(); }
  // What the recording header reads (cDataManagerRecording.cpp).
  ReturnStatus HeaderConnectionCheck() override { return CheckConnection(); }
  ReturnStatus HeaderCenterFreq(double* hz) override;
  double HeaderSignalPathDelay() override { return m_pathDelayCorrected; }
  ReferencePoint HeaderReferenceTime() override;
  // What the IQ stream files read from this manager.
  RecordingFileSource MakeRecordingFileSource();

  // --- playback of recordings (cDataManagerPlayback.cpp) ---
  static constexpr ReturnStatus kPlaybackBadHeader = 1205;
  static constexpr ReturnStatus kPlaybackOpenFailed = 1206;
  static constexpr ReturnStatus kPlaybackBadRange = 1209;
  static constexpr const char* kRecordingFileId = "Quvenne VYXOrlin Data File";
  // Entries of the recorded correction tables.
  static constexpr std::uint32_t kMaxCorrectionPoints = 501;
  using PlaybackPositionCallback = void (*)(int);
  using PlaybackCompletedCallback = void (*)();
  // Puts this (playback) manager into the state in which the recording named
  // in its stream parameters was made: stops the run, reads the file's header
  // block and applies it (ApplyRecordingHeader).  0; 1206 when the file cannot
  // be opened; 1205 for a wrong or missing file identification; 3004 when
  // reading or applying the header raises (logged).  The file is closed on
  // every return.
  ReturnStatus OpenPlaybackFile();
  // The steps after the header block was read: checks "File_ID" (1205), then
  // takes the recorded reference level, centre and IF frequency, correction
  // table, reference time and tick rate and the version items.  The header
  // stays with the manager.
  ReturnStatus ApplyRecordingHeader(std::shared_ptr<VersionedHeaderFile> header);
  // The header of the recording opened last (null: none).
  std::shared_ptr<VersionedHeaderFile> PlaybackHeader() const { return m_playbackHeader; }
  // Set when playback reached the end of its range or file, cleared by OpenPlaybackFile.
  bool ReplayComplete() const { return m_replayComplete.load(); }
  void RegisterPlaybackPositionCallback(PlaybackPositionCallback callback) { m_positionCallback.store(callback); }
  void RegisterPlaybackCompletedCallback(PlaybackCompletedCallback callback) { m_completedCallback.store(callback); }
  // IPlaybackListener: the client's callbacks (and the replay-complete flag).
  void PlaybackPosition(std::int32_t percent) override;
  void PlaybackCompleted() override;
  VNAMeas* GetVNAMeas() override { return &m_vnaMeas; }
  VNAMeas* GetVNAMeas() const override { return const_cast<VNAMeas*>(&m_vnaMeas); }
  VNASweptController& VNASwept() { return m_vnaSwept; }
  // A TG sweep thread runs (its flag is set).
  bool TgSweepRunning() const { return m_tgSweepRunning.load() != 0; }
  // The sweep thread has not been joined yet (it may have ended by itself).
  bool TgSweepThreadHeld() {
    std::lock_guard<std::mutex> lock(m_tgSweepLock);
    return m_tgSweepThread.joinable();
  }

 private:
  // Stops a swept-IQ run that still goes before the VNA measurement takes the swept
  // consumer or changes the hardware under it.
  void EndSweptIQForVna();
  void Initialize(const StreamingParameters* params);
  // The process's command-line switches: the self-test level (PostLevel) and
  // the temperature test.
  void ReadCommandLineSwitches();
  // RF control's board sensor; kNoBoardTemperature without one.
  double BoardTemperature();
  // A sensor reading beyond +-1,000 degrees (or not a number) is a failed read.
  static bool TemperatureReadFailed(double degC);
  // Whole minutes (to the nearest) from a calendar time (100-ns units) to now:
  // (seconds + 30) / 60, truncated toward zero.
  double MinutesSince(std::int64_t ticks);
  // reached := the minutes since a calendar time (100-ns units) are at least
  // what the calibration's required answers: 302 for null, 9901 without a
  // calibration, the calibration's failure as it is.
  ReturnStatus MinutesReached(bool* reached, std::int64_t since,
                              ReturnStatus (CalibrationBase::*required)(std::int32_t*));
  // op with the controller in flash mode, then back in run mode: 3006 when
  // flash mode cannot be entered (op does not run), 3007 when run mode cannot
  // be restored, else op's status.
  ReturnStatus WithFlashMode(const std::function<ReturnStatus()>& op);
  // A new external correction over this manager (shared with the channel corrections).
  std::shared_ptr<ExternalCorrection> CreateExternalCorrection();
  // The run-preparation step inside the sequencer: the pending tune, then
  // SetupBeforeRun.  checkLock: set when LO1 lock must be checked after it.
  ReturnStatus RunPreparationStep(bool* checkLock);
  // Reference level, gain scaling, path delays, trigger programming, the
  // producer's time-stamp offset and the correction state.
  void SetupBeforeRun();
  // The sample gain scaling of the gain plan in force (in simulation and
  // playback the recording's), and the controller's copy of it there.
  void TakeGainScaling();
  // The calibration's correction state for the settings in force, and the
  // external correction handed to the selected channel correction.
  void TakeCorrectionState();
  // With a recording open: its reference level and centre frequency become the
  // cached settings again (applied by this and the next run preparation).
  void TakeRecordingSettings();
  // The sample scaling of simulation and playback: the recording's gain scaling
  // factor x 32767, 1 without a recording.
  double RecordingSampleScaling();
  // The firmware version read from the controller (the connect's firmware check).
  ReturnStatus ReadControllerFirmware(std::uint8_t* major, std::uint8_t* minor);
  // Runs read on the version information; 3801 when it raises or there is none.
  template <class Read>
  ReturnStatus WithVersionInfo(Read&& read);
  // The IQ block plan (DigitalSource), handed to the IQ block consumer.
  ReturnStatus PlanIQBlock();
  // Pushes the reference level, the centre frequencies, the ADC rate and the
  // gain scaling into the IQ streaming consumer and starts it; 0 at once
  // when it streams already, 9901 without one.
  ReturnStatus UpdateIQStreamAcqParameters();
  // The audio consumer's tuning: IQ bandwidth, the hardware's digital IF,
  // the ADC rate and the tuned centre frequency (cDataManagerStreaming.cpp).
  void HandTuningToAudio();
  // Disconnect's stops of the IQ streaming and audio consumers.
  void StopStreamingConsumers();
  // One acquisition of the priming record length at connect; its failure is logged only.
  void PrimingAcquisition();
  // The common entry of the gated IQ retrievals: 303 while busy or while
  // another retrieval holds the gate, else op's status (the gate released after it).
  template <class Operation>
  ReturnStatus WithIQGate(Operation&& op);
  // The same for a retrieval from the IQ block consumer, op(IQConsumer&): 303
  // without one, and for an exception out of it.
  template <class Operation>
  ReturnStatus WithIQRecord(Operation&& op);
  // The IQ block retrievals: op(IQConsumer&, digital IF, IQ bandwidth, ADC
  // rate, gain scaling) through WithIQRecord.
  template <class Operation>
  ReturnStatus WithIQBlock(Operation&& op);
  // One line appended to the engineering file of tuning failures (with OPT_DEBUG_FILES).
  static void AppendTuneFailure(const std::string& text);
  // The first POST code mapped to its status (201-208, else 302).
  static ReturnStatus POSTStatus(std::int32_t code);
  // False (102 returned through status) when (major, minor) is below the
  // decimal minimum; what names the firmware in the log.
  bool FirmwareAtLeast(const char* what, std::uint8_t major, std::uint8_t minor, double minimum);

  template <class Operation>
  ReturnStatus WithStrongbox(Operation&& operation);

  // Lumo steps of the tune, the run preparation and the disconnect.
  struct LumoEngineDeleter {
    void operator()(DSPL::LumoProcessing* engine) const;
  };
  static DSPL::LumoProcessing* MakeLumoEngine();
  // The engine's centre: the hardware's digital IF.
  void SetLumoCenter();
  // With the spectrum or spectrogram enabled: SetupLumoBeforeRun, and the
  // consumer's reset noted for the end of the preparation.
  void PrepareLumoForRun();
  void ResetLumoAfterPreparation();
  void StopLumoConsumer();
  // The engine's gain from scaling and the flatness of the enabled channel
  // correction (a vector of ones otherwise); under the Lumo lock.
  void UpdateLumoGain(double scaling);

  // Swept IQ (cDataManagerSwept.cpp).  The step ApplyWithNewFrameDescriptor
  // runs inside the sequencer (on the controller's acquire thread).
  ReturnStatus PrepareHwForSweptIQAcquisition(double bandwidth, double cf, std::uint16_t changeMask,
                                              ReturnStatus* status, bool* changed, IQMeasurementConfig& config,
                                              std::int32_t recordLength, std::int32_t* requiredLength,
                                              std::int32_t* preTriggerLength);
  // Auto-step mode held in its continuous form: Run skips the preparation and
  // Stop only pauses the swept consumer.
  bool SweptIQHeldContinuous() const { return m_swept && m_sweptContinuous && !m_sweptNewConfig; }
  // The controller's point list of the configuration.
  SweptIQAcquisitionList SweptIQList() const;
  // The frequency of the client's current step (Hz).
  double SweptIQExpectedFreq() const;
  // The held result, fetched when none is: the status of the swept results
  // for the client's step (9000 counts as none), a failed result dropped
  // once its status is answered; what names the caller in the log.
  ReturnStatus SweptIQTakeResult(const char* what);
  // The auto-step forms of the IQ block retrievals (inside the gate).
  ReturnStatus SweptIQWaitForResult(std::int32_t timeoutMs, bool* ready);
  ReturnStatus SweptIQHeader(IQHeader* header);
  ReturnStatus SweptIQAcqInfo(IQBlkAcqInfo* info);
  ReturnStatus SweptIQData(DSPL::VecCplx32& out, std::int32_t length);
  // The swept-IQ measurement configuration a step's settings make, into
  // config (its channel filter taken over).
  static void MakeSweptIQMeasurementConfig(IQMeasurementConfig& config, double cf, double digitalIF, double bandwidth,
                                           double refLevelDbm, double adcRate, std::int32_t recordLength,
                                           double decimation, double triggerPercent, double attenuationDb,
                                           bool preamp, std::uint64_t alignmentTick,
                                           std::unique_ptr<ChannelCorrectionFilterBase> filter);

  static std::atomic<cDataManager*> s_current;

  // The tracking generator is fitted and on.
  bool TgEnabled();
  // Tunes the generator in one transaction with the instrument's lock wait behind it.
  ReturnStatus TuneTg(double hz);
  // locked: the generator locked within five re-tunes (false while it is off).
  void WaitForTgLock(bool* locked, double hz);
  ReturnStatus TgSweepThread(double start, double stop, double step, std::int32_t dwellMs);
  void JoinTgSweep();
  // The process's TG enable callback (none at load).
  static std::atomic<TgEnableChangeCallback> s_tgEnableCallback;

  // Constructed first: the exports reach the settings through it.
  MeasurementManager m_measurementManager{*this};

  // Read by the producer's time trigger: made before the controller, deleted after it.
  std::unique_ptr<RefTime> m_refTime;
  std::shared_ptr<AbstractRevisionInfo> m_versionInfo;  // the live record, or a recording's
  std::unique_ptr<cUSBController> _usb;
  std::unique_ptr<RFControlBase> m_rfControl;
  std::unique_ptr<cHW> m_hw;
  std::unique_ptr<DataManagerProduct> m_product;
  std::unique_ptr<DiagnosticsBase> m_diagnostics;
  // Referenced (not owned) by the hardware model and the IQ block consumer.
  std::unique_ptr<ConfigFile> m_configFile;
  // The monitor, the handler's side of the manager (over the monitor) and the
  // handler: each made after, and deleted before, the one it relies on.
  std::unique_ptr<AuxMonitor> m_auxMonitor;
  std::unique_ptr<DataManagerGNSSHost> m_gnssHost;
  std::unique_ptr<GNSSHandler> m_gnssHandler;
  char m_gnssNavText[AUX_DATA_GNSS_MESSAGE_CHARS + 1] = {};
  ConsumerSharedState m_shared;
  // The six consumers by slot (null where the factory made none); deleted
  // after the controller, whose producer holds them.
  std::unique_ptr<IConsumer> m_consumers[DeviceLayerFactory::CONSUMER_COUNT];
  // The IQ slot's consumer when it is the IQ block consumer, else null.
  IQConsumer* m_iqConsumer = nullptr;
  // Made before the consumers, deleted after them (the audio consumer runs on it).
  std::unique_ptr<AudioProcessing> m_audioProcessing;
  std::unique_ptr<CalibrationBase> m_calibration;
  std::unique_ptr<FlashDevice> m_systemFlash;
  // Connect makes them for the Bexel/Cazmir product: 0 on the system flash, 1 on the module's.
  std::unique_ptr<FlashFileSystem> m_fileSystems[2];
  std::unique_ptr<FlashDevice> m_mfcFlash;
  std::unique_ptr<Strongbox> m_strongbox;
  double m_pathDelayCorrected = 0.0;  // s
  // Voltage ratio of the path gain normalisation; 0 dB (1) until a
  // calibration answers, so that an instrument without one hands out its samples.
  double m_gainScaling = 1.0;
  InstrumentLimits m_limits{};
  // Working settings.
  std::int32_t m_recordLength = 0;
  double m_iqSampleRate = 0.0;
  bool m_refLevelRefresh = false;
  bool m_calibrationMode = false;
  bool m_inputEnableCache = true;
  bool m_preampCache = false;
  std::int32_t m_optimizationCache = 0;
  // Alignment state; the times are calendar times of the reference clock in
  // 100-nanosecond units since 1970.
  double m_alignmentTemperature = kNeverAligned;
  ReturnStatus m_alignmentStatus = errorFailed;
  std::int64_t m_alignmentTimeTicks = 0;
  std::int64_t m_connectTimeTicks = 0;
  bool m_warmAtAlignment = false;
  // The "/temptest" switch: GetDeviceTemperature answers the simulated ramp.
  bool m_temperatureTest = false;
  FrameDescriptorSequencer m_sequencer{&m_shared};
  // Trigger settings.
  std::int32_t m_triggerMode = 0;        // 0 free run, 1 triggered
  std::int32_t m_triggerSource = TRIGGER_SOURCE_EXTERNAL;
  std::int32_t m_triggerTransition = 1;
  double m_ifPowerTriggerLevel = 0.0;    // dBm
  // Percent of the record before the trigger, held here only while there is no IQ block consumer.
  double m_triggerPositionPercent = 50.0;
  std::int64_t m_triggerSeconds = 0;
  std::uint64_t m_triggerNanoseconds = 0;
  std::uint64_t m_triggerRepeat = 0;
  IQBlockPlan m_plan;
  // Set by the calibration's UpdateCorrectionState before every run: 1 when
  // the channel correction's filter takes part in the record.
  std::uint8_t m_correctionState = 0;
  // The user's external correction tables, made with the family objects.
  std::shared_ptr<ExternalCorrection> m_externalCorrection;
  StreamingParameters m_streamParams;
  bool _simMode;
  // IF centre frequency of a recording (Hz), -1 until one sets it.
  double m_recordingIF = -1.0;
  // Playback: the header of the recording opened last, the replay-complete flag
  // and the client's two callbacks.
  std::shared_ptr<VersionedHeaderFile> m_playbackHeader;
  std::atomic<bool> m_replayComplete{false};
  std::atomic<PlaybackPositionCallback> m_positionCallback{nullptr};
  std::atomic<PlaybackCompletedCallback> m_completedCallback{nullptr};
  CachedValue<double> m_cachedCenterFreq;
  CachedValue<double> m_cachedRefLevel;
  CachedValue<double> m_cachedIQBandwidth;
  // The IQ-retrieval gate; Disconnect takes it only when it is free.
  std::timed_mutex m_iqGate;
  std::atomic<std::uint8_t> m_busy{0};
  bool m_hardwareInUse = false;
  // Cleared at every connect; set once the product information has been logged.
  bool m_productInfoLogged = false;
  // Reference-oscillator DAC value read at connect and its two copies.
  std::atomic<std::int32_t> m_refOscDAC{0};
  std::int32_t m_refOscDACDefault = 0;
  std::int32_t m_refOscDACUser = 0;
  std::int32_t m_frequencyReferenceSource = 0;
  bool m_loggingEnabled = false;
  std::atomic<RF_SettingsChangedCallback> m_settingsChangedCallback{nullptr};
  std::shared_ptr<DeviceLayerFactory> m_factory;

  // Lumo: the engine and its lock, the flags of the last configuration, the
  // consumer reset owed by a run preparation, the controller's sample scaling
  // of the last frame-buffer query (simulation and playback), and the table
  // of trace pointers GetFrameBuffer hands out.
  std::mutex m_lumoLock;
  std::unique_ptr<DSPL::LumoProcessing, LumoEngineDeleter> m_lumo{MakeLumoEngine()};
  bool m_lumoSpectrum = false;
  bool m_lumoSpectrogram = false;
  bool m_lumoResetPending = false;
  double m_lumoSampleScaling = 0.0;
  float* m_lumoTraces[3] = {};

  // Swept IQ: the configuration and the state of the client's side of it
  // (the held result, handed out by GetIQData; the form of the last
  // configuration; the mode and the continuous flag), the frequency the
  // steps last tuned the instrument to, and the swept slot's consumer.  The
  // controller comes last: its threads start with it and are joined first
  // thing in the destructor.
  std::optional<SweptIQConfiguration> m_swept;
  std::unique_ptr<IQResult> m_sweptResult;
  bool m_sweptHandedOut = false;
  bool m_sweptNewConfig = false;
  std::int32_t m_sweptMode = 0;
  bool m_sweptContinuous = false;
  CachedValue<double> m_sweptTunedFreq;
  SweptConsumer* m_sweptConsumer = nullptr;
  IQSweptController m_iqSwept{*this};

  // The TG sweep: its parameters (9 kHz to 7.5 GHz in 200 points until set),
  // the running flag and the thread; the lock guards the parameters and the
  // thread object.
  struct TgSweepParameters {
    double start = 9e3;
    double stop = 7.5e9;
    std::int32_t points = 200;
    std::int32_t dwellMs = 0;
  };
  std::mutex m_tgSweepLock;
  TgSweepParameters m_tgSweep;
  std::atomic<std::uint8_t> m_tgSweepRunning{0};
  std::thread m_tgSweepThread;
  // The VNA engine and its swept controller (whose threads start with it).
  VNAMeas m_vnaMeas;
  VNASweptController m_vnaSwept{*this};

  // The frequency reference's user setting (its DAC code is m_refOscDACUser),
  // and the lock of the frequency-reference bookkeeping (these fields, the
  // source and the DAC codes): held while they are read or written and around
  // the DAC write that goes with them, never across a call into the product
  // part or the GNSS handler.
  struct FreqRefUserSetting {
    bool valid = false;
    std::string dateTime;
    double temperatureC = 0.0;
    std::int64_t storedAtSeconds = 0;  // calendar time, since 1970
  };
  FreqRefUserSetting m_freqRefUser;
  std::mutex m_freqRefLock;
};

}  // namespace VYX_API
