/*
 * Drives one USB spectrum instrument, or a simulated or recorded one, from the device search to
 * the running acquisition. Construction builds the controller, the RF control and the consumers;
 * Connect adds what depends on the product family, checks self-test and firmware, and ends in
 * PostConnectSetup. Centre frequency and reference level sit in cached values with a changed flag,
 * and Run turns what is pending into hardware writes and an IQ block plan before it starts the
 * frame transfer. Disconnect and the destructor quiet the threads that use the controller and the
 * RF control before they close or delete either.
 */
#include "api/manager/cDataManager.h"
#include "api/swept/VNACalibrationRegistry.h"

#include "api/consumers/VYXVersionInfo.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "api/consumers/AudioProcessing.h"
#include "api/consumers/ExternalCorrection.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/IQBlkAcqInfo.h"
#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/flash/Strongbox.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/ConfigFile.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iCGen.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/DataManagerGNSSHost.h"
#include "api/manager/IQHeader.h"
#include "api/manager/PostLevel.h"
#include "api/manager/WideText.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/common/DiagnosticsBase.h"
#include "devices/common/cDefinitions.h"
#include "devices/common/cHW.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/MessageBox.h"
#include "platform/os/WideMath.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API {

namespace {

// The manager's log lines use the USB layer's helpers: one mask test, then the line.
#define DM_LOG VYX_USB_LOG
#define DM_OPTION VYX_USB_OPTION

// Lines that go to every mask but LOG_ERROR and LOG_STRONGBOX.
constexpr std::uint64_t kInfoMask = LOG_INFO_ALL;

// Guards the pointer in the slot, not the factory itself. Factory() hands out a shared_ptr copy,
// so a manager keeps building with the factory it took in Initialize even when SetFactory installs
// another one meanwhile.
std::mutex g_factoryLock;
// The process's factory (under g_factoryLock); the default one until a caller
// installs another.  Never destroyed: the data path's threads may still use
// what it made while the process exits.
std::shared_ptr<DeviceLayerFactory>& FactorySlot() {
  static std::shared_ptr<DeviceLayerFactory>* const slot = new std::shared_ptr<DeviceLayerFactory>();
  return *slot;
}

// Set by a connect that found the instrument's data interface in use; the
// next connect (of a new manager) restores the self-test level.
std::atomic<bool> g_hardwareInUse{false};

// Values as the log's %d and %f take them.
int LogValue(bool value) { return value ? 1 : 0; }
int LogValue(std::int32_t value) { return value; }
// A float reading, such as the attenuator step size, reaches this overload by promotion and is
// then logged through %f. Passing an int or a bool to %f would be undefined, so the overload has
// to match the conversion in the log line.
double LogValue(double value) { return value; }

// A reading of the hardware model through out, logged with line (one %d or
// %f): 302 for a null out, 9901 without a hardware model (simulation).
template <class T, class Read>
ReturnStatus ReadHardware(cHW* hw, T* out, const char* line, Read read) {
  // Neither error return writes *out, so the caller's variable keeps its old value. The pointer is
  // tested first: a null out without a hardware model gives 302, not 9901.
  if (out == nullptr) return errorParameter;
  if (hw == nullptr) return errorNotSupported;
  *out = read(*hw);
  DM_LOG(LOG_TRACE, line, LogValue(*out));
  return noError;
}

// Splits a decimal "major.minor" minimum (1.7 -> 1, 7; 2.12 -> 2, 12).
void SplitVersion(double version, int* major, int* minor) {
  // %g drops trailing zeros, so 1.7 becomes "1.7" and the minor number 7, where %f would give
  // 700000. A whole minimum such as 2.0 prints as "2": sscanf then fills the major number alone
  // and the minor one stays at the 0 set before. A negative minimum counts as 0.
  char text[32];
  std::snprintf(text, sizeof text, "%g", version < 0.0 ? 0.0 : version);
  *major = 0;
  *minor = 0;
  std::sscanf(text, "%d.%d", major, minor);
}

}  // namespace

std::atomic<cDataManager*> cDataManager::s_current{nullptr};

double cDataManager::MaxIQRecordSeconds() { return IQRecordTimeLimit::Get(); }

// ------------------------------------------------------------ process-wide

void cDataManager::SetFactory(std::shared_ptr<DeviceLayerFactory> factory) {
  std::lock_guard<std::mutex> lock(g_factoryLock);
  FactorySlot() = std::move(factory);
}

std::shared_ptr<DeviceLayerFactory> cDataManager::Factory() {
  std::lock_guard<std::mutex> lock(g_factoryLock);
  std::shared_ptr<DeviceLayerFactory>& factory = FactorySlot();
  // Made on demand under the lock, so two first callers share one factory. SetFactory with a null
  // pointer brings the default back the same way, at the next request.
  if (!factory) factory = std::make_shared<DeviceLayerFactory>();
  return factory;
}

ReturnStatus cDataManager::CheckConnection() {
  cDataManager* manager = Current();
  if (manager == nullptr) {
    DM_LOG(LOG_CONNECTION_ISSUES, "cDataManager::CheckConnection() Error - dataManager invalid");
    return errorNotConnected;
  }
  // A simulating manager has no device to lose, so it passes before the USB controller is looked
  // at.
  if (manager->_simMode) return noError;
  if (manager->_usb && manager->_usb->IsConnected()) return noError;
  DM_LOG(LOG_ERROR, "cDataManager::CheckConnection() Error - USB device not connected");
  return errorNotConnected;
}

// Searches with a temporary controller, made without a manager or shared state and destroyed at
// the end of the inner block. The status is noError even when no controller could be made or no
// device was found, so a caller has to look at the list to tell.
ReturnStatus cDataManager::Search(bool simulated, std::vector<UsbSearchEntry>& out) {
  out.clear();
  DM_LOG(LOG_CONNECTION | LOG_TRACE, "**************************************************");
  DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Search");
  {
    std::unique_ptr<cUSBController> controller =
        Factory()->CreateController(nullptr, StreamingParameters{}, nullptr, simulated);
    if (controller) controller->Search(out);
  }
  DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Search (sim mode=%d) found %d devices", simulated ? 1 : 0,
         static_cast<int>(out.size()));
  return noError;
}

// ------------------------------------------------------------ construction

cDataManager::cDataManager() : _simMode(false) { Initialize(nullptr); }

// This form makes a simulating or playback manager even for null params; Initialize then uses
// default streaming parameters in MODE_SIMULATION.
cDataManager::cDataManager(const StreamingParameters* params) : _simMode(true) { Initialize(params); }

// Builds what does not depend on the instrument's family, in the order of need: the reference time
// before the controller whose producer borrows it, the controller before the RF control and the
// consumers. The hardware model, calibration and product stay null until CreateProductObjects,
// which is why the methods below test them before use.
void cDataManager::Initialize(const StreamingParameters* params) {
  m_factory = Factory();
  ReadCommandLineSwitches();
  if (DM_OPTION(OPT_BYPASS_POST)) PostLevel::Set(PostLevel::NONE);

  if (params != nullptr) {
    m_streamParams = *params;
  } else {
    m_streamParams = StreamingParameters{};
    m_streamParams.mode = _simMode ? StreamingParameters::MODE_SIMULATION : StreamingParameters::MODE_LIVE;
  }

  m_refTime = std::make_unique<RefTime>(m_factory->ReferenceClock());
  m_versionInfo = std::make_shared<VYXVersionInfo>(this);
  ResetReferenceTime();
  _usb = m_factory->CreateController(this, m_streamParams, &m_shared, _simMode);
  if (_usb) {
    _usb->GetProducer()->SetTimeReference(m_refTime.get());
    _usb->GetProducer()->SetPlaybackListener(this);
  }
  m_rfControl = m_factory->CreateRFControl(this, _usb.get(), _simMode);
  if (_simMode && _usb) {
    _usb->SetSampleScaling(1.0);
    _usb->SetLastLockWaitResult(true);
  }

  m_audioProcessing = std::make_unique<AudioProcessing>();
  // The consumers, registered with the producer in slot order (the order in
  // which it hands them each frame).  Simulation stamps no descriptors, so
  // its consumers take every frame.
  for (int slot = 0; slot < DeviceLayerFactory::CONSUMER_COUNT; ++slot) {
    m_consumers[slot] =
        m_factory->CreateConsumer(static_cast<DeviceLayerFactory::ConsumerSlot>(slot), m_shared, *this, _simMode);
    IConsumer* consumer = m_consumers[slot].get();
    if (consumer == nullptr) continue;
    if (slot == DeviceLayerFactory::CONSUMER_IQ) {
      // The cast gives null when the factory supplies a plain IConsumer for this slot. PlanIQBlock
      // and GetTriggerPositionPercent have a branch for that case, and m_iqConsumer is tested
      // before use for the same reason. The pointer only borrows; m_consumers owns the object.
      m_iqConsumer = dynamic_cast<IQConsumer*>(consumer);
      if (_usb) _usb->GetProducer()->SetIQBlockConsumer(consumer);
    }
    if (slot == DeviceLayerFactory::CONSUMER_SWEPT) m_sweptConsumer = dynamic_cast<SweptConsumer*>(consumer);
    if (_simMode) consumer->SetDescriptorCheck(false);
    if (_usb) {
      DM_LOG(LOG_TRACE, "-cUSBController::RegisterConsumer");
      _usb->GetProducer()->AddConsumer(consumer);
    }
  }
  // IQ blocks through IQ streaming: the block consumer drives the stream.
  if (m_iqConsumer != nullptr && GetIQStreamConsumer() != nullptr) {
    // Both callbacks capture this manager, so the destructor takes them out again with an empty
    // SetIQStream before it deletes the consumers.
    m_iqConsumer->SetIQStream({GetIQStreamConsumer(), [this] { return _simMode || (_usb && _usb->IsConnected()); },
                               [this] { return UpdateIQStreamAcqParameters(); }});
  }
  if (IQStreamConsumer* stream = GetIQStreamConsumer()) {
    stream->SetFileSource(MakeRecordingFileSource());
    // The end of a recording reaches the client only once the stream has
    // handed out its last samples.
    if (_usb) _usb->GetProducer()->SetEndOfDataSink(stream);
  }
  if (FileConsumer* file = GetFileConsumer()) file->SetFileSource(MakeRecordingFileSource());

  // The limits until the hardware object reports its own.
  m_limits.MaxIQBandwidth = 40e6;
  m_limits.MinIQBandwidth = 100.0;
  m_limits.MaxCenterFreq = 6.2e9;
  m_limits.MinCenterFreq = 9e3;
  m_limits.ADCSampleRate = 112e6;
  m_limits.PresetCenterFreq = 1.5e9;
  m_limits.PresetIQBandwidth = 40e6;
  m_limits.PresetRefLevel = 0.0;
  m_limits.PresetIQRecordLength = 1024;
  m_limits.PresetValue15 = 15.0;
  m_limits.MinVNAFreq = 10e6;
  m_limits.MaxVNAFreq = 6.2e9;

  // The presets count as changed from the start because the hardware has not seen them: the first
  // run preparation then tunes and sets the level even when the client has set nothing.
  m_cachedCenterFreq.value = m_limits.PresetCenterFreq;
  m_cachedCenterFreq.SetChanged();
  m_cachedIQBandwidth.value = m_limits.PresetIQBandwidth;
  m_cachedIQBandwidth.SetChanged();
  m_cachedRefLevel.value = m_limits.PresetRefLevel;
  m_cachedRefLevel.SetChanged();
  m_recordLength = m_limits.PresetIQRecordLength;
  m_iqSwept.SetAcquisitionTimeBudget(kSweptAcquisitionTimeBudgetUs);
}

cDataManager::~cDataManager() {
  // compare_exchange_strong needs an expected value it can overwrite, hence the local copy. The
  // pointer goes to null only while it still names this manager, so deleting an older manager
  // leaves a newer current one in place.
  cDataManager* self = this;
  s_current.compare_exchange_strong(self, nullptr);
  // The measurement thread drives this manager: it ends before anything goes.
  m_measurementManager.StopThread();
  // So do the TG sweep thread, the VNA engine's worker and the swept
  // controllers' threads, which call the controller, the RF control and the
  // hardware model deleted below.
  JoinTgSweep();
  m_vnaMeas.JoinMeasurementThread();
  m_vnaSwept.Shutdown();
  m_iqSwept.Shutdown();
  // So do the GNSS handler and the monitor (still running when no disconnect
  // preceded, as for a playback or an instrument already gone): their threads
  // use the controller and the RF control, deleted next.
  StopGnssObjects();
  m_strongbox.reset();
  // The controller (which joins the producer thread) and the RF control go
  // first, then the family objects and the consumers; a family object's
  // destructor must not touch either.
  _usb.reset();
  m_rfControl.reset();
  m_hw.reset();
  m_product.reset();
  // m_iqConsumer points into m_consumers, so this call has to come before the loop that deletes
  // them.
  if (m_iqConsumer != nullptr) m_iqConsumer->SetIQStream({});
  for (std::unique_ptr<IConsumer>& consumer : m_consumers) consumer.reset();
  m_audioProcessing.reset();
  m_configFile.reset();
  if (m_systemFlash && m_systemFlash->IsSimulated()) m_systemFlash->SaveImage();
  // A file system only borrows its device and never touches it when it goes.
  m_systemFlash.reset();
  m_fileSystems[0].reset();
  m_mfcFlash.reset();
  m_fileSystems[1].reset();
  m_calibration.reset();
  m_diagnostics.reset();
  // The client's calibration handles end with the manager (the VNA engine
  // that held one was joined above).
  VNACalibrationRegistry::Process().Clear();
  DeleteGnssObjects();
}

// ------------------------------------------------------------ family objects

void cDataManager::CreateProductObjects(std::uint32_t family) {
  // Runs on every connect, so it first removes the objects of an earlier one. The hardware model
  // is then built before the calibration and the product, which take a reference to it. A family
  // other than the two below gets no model and m_limits keeps its former values; Connect goes on
  // in that case, whereas it refuses a known family without a model.
  DM_LOG(LOG_TRACE, "-cDataManager::CreateProductObjects(%u)", family);
  // The family set-up replaces the receiver driver that a running handler reads.
  DeleteGnssObjects();
  m_rfControl->InitializeFamily(family);
  // Must run while m_hw still exists: it clears the config file pointer that the hardware model
  // holds.
  DeleteConfigFile();
  m_hw.reset();
  m_calibration.reset();
  m_product.reset();
  m_diagnostics.reset();

  DeviceLayerFactory& factory = *m_factory;
  if (family == static_cast<std::uint32_t>(cUSBController::FAMILY_ORLIN)) {
    m_hw.reset(factory.CreateHW(cUSBController::FAMILY_ORLIN, *this, *m_rfControl));
    if (m_hw) {
      m_calibration.reset(
          factory.CreateCalibration(cUSBController::FAMILY_ORLIN, *this, *m_rfControl, *m_hw, *_usb, m_iqConsumer));
      m_product.reset(
          factory.CreateDataManagerProduct(cUSBController::FAMILY_ORLIN, *m_rfControl, *m_hw, m_calibration.get()));
      m_hw->GetInstrumentLimits(&m_limits);
    }
    m_diagnostics.reset(factory.CreateDiagnostics(cUSBController::FAMILY_ORLIN, *this, *m_rfControl, m_iqConsumer));
  } else if (family == static_cast<std::uint32_t>(cUSBController::FAMILY_BEXEL)) {
    m_hw.reset(factory.CreateHW(cUSBController::FAMILY_BEXEL, *this, *m_rfControl));
    if (m_hw) {
      // The null stands for the calibration, which for this family does not exist yet:
      // CreateCalibration makes it later in Connect.
      m_product.reset(
          factory.CreateDataManagerProduct(cUSBController::FAMILY_BEXEL, *m_rfControl, *m_hw, nullptr));
      m_hw->GetInstrumentLimits(&m_limits);
    }
    m_diagnostics.reset(factory.CreateDiagnostics(cUSBController::FAMILY_BEXEL, *this, *m_rfControl, m_iqConsumer));
    // Made before the GNSS host, which takes the raw pointer. For other families the pointer is
    // null, since DeleteGnssObjects cleared it at the top.
    m_auxMonitor = factory.CreateAuxMonitor(_usb.get());
  }

  // The handler reads the family and the hardware version now: after the family set-up.
  m_gnssHost = std::make_unique<DataManagerGNSSHost>(*this, m_auxMonitor.get());
  m_gnssHandler = factory.CreateGNSSHandler(*m_gnssHost);
  m_externalCorrection = CreateExternalCorrection();

  m_configFile = std::make_unique<ConfigFile>(m_hw.get(), m_rfControl.get());
  if (m_hw) m_hw->SetConfigFile(m_configFile.get());
  if (m_iqConsumer != nullptr) m_iqConsumer->SetConfigFile(m_configFile.get());

  if (!DM_OPTION(OPT_MINIMAL_CONNECT)) _usb->UpdateDeviceNomenclature();
}

// Ends the work of both but keeps the objects, unlike DeleteGnssObjects. Disconnect uses this
// form, and the objects go at the next CreateProductObjects or with the manager.
void cDataManager::StopGnssObjects() {
  if (m_auxMonitor) m_auxMonitor->Stop();
  if (m_gnssHandler) m_gnssHandler->Stop();
}

void cDataManager::DeleteGnssObjects() {
  // The reverse of the order in which they were made: the handler was given the host, and the host
  // the monitor's pointer.
  m_gnssHandler.reset();
  m_gnssHost.reset();
  m_auxMonitor.reset();
}

// Takes the borrowed pointer away from the hardware model and the IQ consumer before the file is
// freed; otherwise both would keep a dangling one. A second call returns at once, so Disconnect
// followed by another connect may both call it.
void cDataManager::DeleteConfigFile() {
  if (!m_configFile) return;
  if (m_hw && m_hw->GetConfigFile() == m_configFile.get()) m_hw->SetConfigFile(nullptr);
  if (m_iqConsumer != nullptr) m_iqConsumer->SetConfigFile(nullptr);
  m_configFile.reset();
}

ReturnStatus cDataManager::SetHwConfigFileEnable(bool enable) {
  DM_LOG(LOG_TRACE, "-cDataManager::SetHwConfigFileEnable(%d)", enable ? 1 : 0);
  // Without a config file, that is before a connect or after a disconnect, the request is dropped
  // and not remembered: the next connect makes a new ConfigFile that knows nothing of it. The
  // status is noError all the same.
  if (m_configFile) m_configFile->SetEnabled(enable);
  return noError;
}

std::shared_ptr<ExternalCorrection> cDataManager::CreateExternalCorrection() {
  return std::make_shared<ExternalCorrection>(this);
}

void cDataManager::CreateCalibration(std::uint32_t family) {
  // Orlin's calibration was already made with its family objects, so this does nothing for it, nor
  // without a hardware model, to which the calibration needs a reference.
  if (family != static_cast<std::uint32_t>(cUSBController::FAMILY_BEXEL) || !m_hw) return;
  DM_LOG(LOG_TRACE, "-cDataManager::CreateCalibration(%u)", family);
  m_calibration.reset(
      m_factory->CreateCalibration(cUSBController::FAMILY_BEXEL, *this, *m_rfControl, *m_hw, *_usb, m_iqConsumer));
}

// Null when the RF control is not an RFControl, so each caller needs a fallback: Connect takes
// firmware minimums of 0, the IF power trigger a limit of 0, and the over-temperature query
// returns errorNotSupported.
cDefinitions* cDataManager::SeriesDefinitions() const {
  auto* rf = dynamic_cast<RFControl*>(m_rfControl.get());
  return rf != nullptr ? rf->Definitions() : nullptr;
}

// ------------------------------------------------------------ connect

ReturnStatus cDataManager::POSTStatus(std::int32_t code) {
  // The statuses are not simply 200 plus the code, since 206 is left out: code 5 gives 205, but 6
  // gives 207 and 7 gives 208. An unknown code becomes errorParameter, so a self-test failure does
  // not turn into noError.
  switch (code) {
    case 1: return 201;
    case 2: return 202;
    case 3: return 203;
    case 4: return 204;
    case 5: return 205;
    case 6: return 207;
    case 7: return 208;
    default: return errorParameter;
  }
}

// Compares the major number first and the minor one as an integer, not as a decimal fraction:
// against a minimum of 1.7, both 1.12 and 2.0 pass and 1.6 fails. A failure closes the device
// here, so the caller only has to return its status. A minimum of 0 lets any version through.
bool cDataManager::FirmwareAtLeast(const char* what, std::uint8_t major, std::uint8_t minor, double minimum) {
  int minMajor = 0, minMinor = 0;
  SplitVersion(minimum, &minMajor, &minMinor);
  if (major > minMajor || (major == minMajor && minor >= minMinor)) return true;
  _usb->Disconnect();
  DM_LOG(LOG_ERROR, "ERROR IncompatibleFirmware.   %s %d.%d, requires %s %d.%d", what, major, minor, what, minMajor,
         minMinor);
  return false;
}

// Opens the link, builds the family objects and then passes a row of gates: self-test codes,
// firmware minimums, and an interface already in use. Only a connect that gets through them
// reaches PostConnectSetup, except under OPT_MINIMAL_CONNECT, which ends before the gates.
ReturnStatus cDataManager::Connect(std::uint32_t usbId, bool initialize) {
  char version[kAPIVersionChars + 1] = {};
  if (GetAPIVersion(version) != noError) {
    DM_LOG(LOG_ERROR, "GetAPIVersion() failed, %s (%d)", VYX_API::GetErrorString(errorFailed), errorFailed);
    version[0] = '\0';
  }
  DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Connect USBID: %d, Initializing: %d, API version: %s (%s)",
         static_cast<int>(usbId), initialize ? 1 : 0, version, "x64");

  // Result 1 ends the connect, while 2, a link without USB3, is accepted under
  // OPT_MINIMAL_CONNECT. Any other value goes on.
  const std::int32_t link = _usb->Connect(static_cast<std::int32_t>(usbId));
  if (link == 1) {
    DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Connect  Failed USB Connect, USBID: %d", static_cast<int>(usbId));
    return errorNotConnected;
  }
  if (link == 2 && !DM_OPTION(OPT_MINIMAL_CONNECT)) {
    DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Connect  Failed USB3 Connect, USBID: %d",
           static_cast<int>(usbId));
    return kUsb3Refused;
  }

  // The family is known once the link is up, so nothing that depends on it can be built earlier.
  const std::int32_t family = _usb->ProductFamily();
  CreateProductObjects(static_cast<std::uint32_t>(family));
  // An instrument of a known series whose device library could not build its
  // objects cannot be driven: refuse it rather than run on without a
  // hardware model, and leave it closed so that every later call gets 101.
  if ((family == cUSBController::FAMILY_ORLIN || family == cUSBController::FAMILY_BEXEL) && !m_hw) {
    DM_LOG(LOG_ERROR, "ERROR: DataManager::Connect no device-family objects for family %d", family);
    _usb->Disconnect();
    return errorNotSupported;
  }

  if (!_simMode) {
    const std::uint32_t sizeMiB = family == cUSBController::FAMILY_BEXEL ? 16u : 4u;
    // File systems of an earlier connect borrow the devices being replaced.
    m_fileSystems[0].reset();
    m_fileSystems[1].reset();
    m_mfcFlash.reset();
    m_systemFlash = std::make_unique<FlashDevice>(FlashDevice::KIND_SYSTEM, _usb.get(), sizeMiB, false);
    m_systemFlash->LoadImage();
    m_strongbox = std::make_unique<Strongbox>(_usb.get(), m_systemFlash.get(), sizeMiB);
  }

  // A minimal connect ends here. On an instrument it has the flash device and the strongbox, but
  // no flash file systems, self-test, firmware check or PostConnectSetup, so the measurement
  // manager is not initialised either.
  if (DM_OPTION(OPT_MINIMAL_CONNECT)) return noError;

  if (!_simMode) CreateFlashFileSystems(family);
  CreateCalibration(static_cast<std::uint32_t>(family));

  std::int32_t count = 0;
  std::int32_t codes[kMaxPOSTCodes] = {};
  if (!_usb->GetPOST(&count, codes, kMaxPOSTCodes)) {
    DM_LOG(LOG_ERROR, "ERROR: DataManager::Connect _usb->GetPOST failed");
    return kTransferError;
  }
  if (count > 0) {
    DM_LOG(LOG_ERROR, "ERROR: DataManager::Connect POST errors: %d", count);
    for (std::int32_t i = 0; i < count; ++i) {
      DM_LOG(LOG_ERROR, "ERROR: DataManager::Connect _usb->GetPOST POST error[%d]=%d", i, codes[i]);
    }
    if (codes[0] == 7) _usb->SaveFX3Log();
    // The first code alone decides the client's status; the others only reach the log. With codes
    // 6 and 1 the client gets 207.
    const ReturnStatus post = POSTStatus(codes[0]);
    DM_LOG(LOG_ERROR, "ERROR: DataManager::Connect, POST failure: %s (%d)", VYX_API::GetErrorString(post), post);
    if (!DM_OPTION(OPT_IGNORE_ERRORS_ON_CONNECT)) return post;
    DM_LOG(kInfoMask, "Ignoring errors on connect, bypassing POST");
    // The level is kept for the whole process, and PostConnectSetup hands it to EST_RunPOST, so
    // the later self-test run gets NONE as well.
    PostLevel::Set(PostLevel::NONE);
  }

  if (!DM_OPTION(OPT_ALLOW_INVALID_CAL_DATA)) {
    // Without series definitions both minimums are 0, which every version meets; a version that
    // cannot be read still ends the connect.
    const cDefinitions* definitions = SeriesDefinitions();
    const double minFPGA = definitions != nullptr ? definitions->minFPGAVersion : 0.0;
    const double minFX3 = definitions != nullptr ? definitions->minFX3Version : 0.0;
    std::uint8_t major = 0, minor = 0;
    ReturnStatus status = GetFPGAVersion(&major, &minor);
    if (status != noError) return status;
    if (!FirmwareAtLeast("FPGA", major, minor, minFPGA)) return kIncompatibleFirmware;
    status = ReadControllerFirmware(&major, &minor);
    if (status != noError) return status;
    if (!FirmwareAtLeast("FX3", major, minor, minFX3)) return kIncompatibleFirmware;
  }

  // exchange reads and clears the flag in one step, so the level is restored once. The connect
  // that found the interface in use had set it to NONE for the whole process.
  if (g_hardwareInUse.exchange(false)) {
    PostLevel::Set(DM_OPTION(OPT_BYPASS_POST) ? PostLevel::NONE : PostLevel::LOW);
  }
  m_hardwareInUse = false;

  if (DM_OPTION(OPT_BYPASS_REBOOT_ON_CONNECT)) {
    // Asked only when the reboot is bypassed. If the interface is in use, PostConnectSetup runs
    // with initialize off whatever the caller wanted, so no chip is reset and no preset made under
    // the running transfer, and the global flag tells the next connect to put the self-test level
    // back.
    m_hardwareInUse = m_rfControl->CheckIfBusyGPIF();
    g_hardwareInUse.store(m_hardwareInUse);
    if (m_hardwareInUse) {
      DM_LOG(kInfoMask | LOG_ERROR, "Extreme warning! - HW INITIALIZATION was bypassed, GPIF HW was already in use");
      PostLevel::Set(PostLevel::NONE);
      return PostConnectSetup(false, false);
    }
  }
  return PostConnectSetup(false, initialize);
}

// With initialize off, the chips, the hardware model's settings and the cached values stay as they
// are, and the priming acquisition and the self-test are left out. The alignment state, reference
// time, calibration data, measurement manager and GNSS handler are set up on every call.
ReturnStatus cDataManager::PostConnectSetup(bool singleCorrection, bool initialize) {
  DM_LOG(LOG_TRACE, "-cDataManager::PostConnectSetup");
  if (initialize) {
    // Every chip at its power-on settings before the hardware model sets its own.
    if (auto* rf = dynamic_cast<RFControl*>(m_rfControl.get())) rf->InitializeComponents();
    if (m_hw) m_hw->Initialize();
    Preset();
  }

  m_alignmentTemperature = kNeverAligned;
  m_alignmentStatus = errorFailed;
  m_alignmentTimeTicks = m_refTime->SystemTime100ns();
  m_connectTimeTicks = m_alignmentTimeTicks;
  m_productInfoLogged = false;
  m_warmAtAlignment = false;

  // The reference time: the system clock's next whole second at the instrument's time stamp then.
  SetReferenceTime(0, 0, 0, RefTime::SOURCE_SYSTEM);

  if (m_calibration) {
    m_calibration->LoadNormalizationCache();
    m_calibration->SetUseSingleCorrection(singleCorrection);
  }
  if (m_hw) m_hw->LoadCalibrationOverrides();
  if (m_product) m_product->GetProductData();
  m_measurementManager.Init(*this);
  // Only Bexel/Cazmir instruments carry the VNA bridge; elsewhere the engine stays inert.
  m_vnaMeas.LinkManager(m_rfControl && m_rfControl->GetPlatformType() == 1 ? this : nullptr);

  if (m_auxMonitor && AuxMonitor::GetStartAtConnect()) {
    m_auxMonitor->Start();
    // A reset pulse of the receiver, so that its text starts afresh for the monitor.
    ResetGnssIO(true);
    ResetGnssIO(false);
  }

  std::int32_t dac = 0;
  // The current, default and user values start out equal. If the calibration cannot supply one,
  // all three keep what they had.
  if (m_calibration && m_calibration->CalRefOsc_GetDAC(&dac) == noError) {
    m_refOscDAC = dac;
    m_refOscDACDefault = dac;
    m_refOscDACUser = dac;
  }
  m_frequencyReferenceSource = 0;
  if (m_gnssHandler) m_gnssHandler->Start();

  // An earlier Disconnect of this manager left the flag at 1, and a trace ends its wait when it
  // sees that, so the flag has to be clear before acquisitions start again, the priming one
  // included.
  m_busy.store(0, std::memory_order_release);
  if (!_simMode && initialize) {
    if (!DM_OPTION(OPT_IGNORE_ERRORS_ON_CONNECT)) PrimingAcquisition();
    if (m_diagnostics) m_diagnostics->EST_RunPOST(PostLevel::Get());
  }
  m_busy.store(0, std::memory_order_release);
  // Simulation: no acquisition is pending until a client waits for one.
  if (_simMode && m_iqConsumer != nullptr) m_iqConsumer->SetRunning(false);

  const double degC = BoardTemperature();
  if (TemperatureReadFailed(degC)) {
    DM_LOG(LOG_ERROR, "Unable to retrieve system temperature");
  } else {
    DM_LOG(LOG_CONNECTION, "Connect system temperature: %1.1f degC", degC);
  }
  return noError;
}

ReturnStatus cDataManager::Disconnect() {
  DM_LOG(LOG_CONNECTION | LOG_TRACE, "-cDataManager::Disconnect");
  // A manager without an open device returns here, so a second call does nothing; its threads are
  // then left to the destructor.
  if (!_usb || !_usb->IsConnected()) return noError;

  // Disconnect goes on whether or not it gets this lock. Waiting would hold it up behind the
  // present holder while the busy flag, set on the next line, is still clear. If the lock was
  // free, it stays taken until this method returns.
  std::unique_lock<std::timed_mutex> gate(m_iqGate, std::try_to_lock);
  m_busy.store(1, std::memory_order_release);

  StopLumoConsumer();
  StopStreamingConsumers();
  // A trace in progress sees the busy flag at its next wait and ends; its thread is joined here.
  m_measurementManager.StopThread();
  // The TG sweep ends here, and so does the VNA engine's worker (before the
  // sweeps stop, so that it cannot start its acquisitions again); the
  // sweeps' threads go idle (they live as long as the manager) and forget
  // their points.
  JoinTgSweep();
  m_vnaMeas.JoinMeasurementThread();
  m_vnaSwept.StopAcquisitions();
  m_vnaSwept.ResetAcquisitionCache();
  m_iqSwept.StopAcquisitions();
  m_iqSwept.ResetAcquisitionCache();
  StopGnssObjects();

  if (DM_OPTION(OPT_MINIMAL_CONNECT)) {
    DM_LOG(kInfoMask, "Minimal connect - bypassing shutdown logic");
  } else {
    // The instrument stops sending frames before its RF section powers down.
    _usb->Stop();
    if (!DM_OPTION(OPT_BYPASS_SHUTDOWN)) m_rfControl->PowerDownRFPaths();
  }

  // True means that the device is still open, which is the failure. The config file goes in both
  // cases, as the next connect makes a new one.
  const bool stillOpen = _usb->Disconnect();
  DeleteConfigFile();
  if (stillOpen) {
    DM_LOG(LOG_ERROR, "ERROR: unexpected failure at disconnect");
    return kDisconnectFailed;
  }
  return noError;
}

// ------------------------------------------------------------ run path

std::uint32_t cDataManager::IFPowerTriggerCode(double levelDbm, double scale, std::int32_t limit) {
  // The level becomes a voltage, divided by the gain scaling, and is then squared, so the code
  // follows power: 10 dB more gives ten times the code, and twice the scale a quarter of it.
  const double volts = DSPL::UnitConversion::dBm2Volt(levelDbm) / scale * 8192.0;
  const double code = volts * volts * kIFPowerDetectorFactor;
  // A limit of 0 or less, as SetupBeforeRun passes without series definitions, makes every level
  // give code 0. The clamp to this value comes before the cast, because converting a double beyond
  // the range of the integer is undefined.
  const double top = limit > 0 ? static_cast<double>(limit) : 0.0;
  // A NaN (no scaling known) programs nothing above 0; an infinite code the limit.
  if (!(code > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(code, top));
}

// Wraps the RF control writes of one step in a transaction and passes the step's status through.
// SetupBeforeRun already runs inside such a step and therefore sets the level with
// SetReferenceLevelInternal, which opens no second one.
ReturnStatus cDataManager::ApplySetting(const std::function<ReturnStatus()>& step) {
  m_rfControl->openTransaction();
  const ReturnStatus status = m_sequencer.Apply(m_hw.get(), step);
  m_rfControl->closeTransaction();
  return status;
}

// Three stages, each ending the run at its first error: preparation, the frame transfer and, with
// a swept-IQ configuration, its acquisitions from the stored index on. prepareOnly stops after the
// first. Preparation comes before the transfer so that the IQ consumer already has its block plan
// when the first frames arrive.
ReturnStatus cDataManager::Run(bool prepareOnly) {
  DM_LOG(LOG_TRACE, "-cDataManager::Run");
  ReturnStatus status = noError;
  // A continuous sweep that runs already needs nothing prepared.
  if (!SweptIQHeldContinuous()) {
    status = PrepareForRun();
    if (status != noError) return status;
  }
  if (prepareOnly) return noError;
  status = StartFrameTransfer();
  if (status != noError) return status;
  if (!m_swept) return noError;
  // The VNA sweep starts the transfer through here: a swept-IQ configuration
  // left behind (a trace's steps, the spectrum disabled before the stop)
  // must not start its sweep beside it, on the same consumer, whose
  // acquisitions would then take the VNA captures' frames.
  if (m_vnaSwept.IsAcquiring()) return noError;
  DM_LOG(LOG_VNA_DETAIL, "cDataManager::Run() Preparing to start acquisitions.");
  SweptIQAcquisitionList list = SweptIQList();
  return SweptIQStartAcquisitions(list, m_swept->index);
}

// Brings the hardware and the IQ block plan in line with the cached settings without starting a
// transfer. The hardware part depends on the transfer standing still, the plan on no sweep being
// configured, so a run with a sweep does no block plan and a repeated run on flowing frames does
// only that.
ReturnStatus cDataManager::PrepareForRun() {
  DM_LOG(LOG_TRACE, "-cDataManager::PrepareForRun");
  if (!_usb) return errorNotConnected;
  bool checkLock = false;
  // While frames flow the hardware is left alone; only the block plan is
  // renewed, with the gain scaling and the correction state of the gain plan
  // in force: a reference level set meanwhile went to the hardware at once
  // and may have switched the preamplifier and the attenuators.
  if (!_usb->GetRunState()) {
    ApplySetting([&] { return RunPreparationStep(&checkLock); });
  } else if (!m_swept) {
    TakeGainScaling();
    TakeCorrectionState();
  }

  // The swept controller prepares every step itself.
  if (!m_swept) {
    const ReturnStatus planned = PlanIQBlock();
    if (planned != noError) return planned;
  }

  // checkLock is set only when RunPreparationStep wrote a new centre frequency, so an unchanged
  // one costs no wait. The wait stands outside ApplySetting because each retry in WaitForLo1Lock
  // opens a transaction of its own.
  if (checkLock && !WaitForLo1Lock(m_cachedCenterFreq.value)) {
    DM_LOG(LOG_ERROR, "-cDataManager::PrepareForRun(), CF=%1.6f MHz, LO1 failed to lock after %d retries",
           m_cachedCenterFreq.value / 1e6, kLo1LockRetries);
    char text[128];
    std::snprintf(text, sizeof text, " ERROR: DataManager::Run LO1 ( %.0f Hz ) failed to lock after %d retries.",
                  m_cachedCenterFreq.value, kLo1LockRetries);
    AppendTuneFailure(text);
    return kLo1NotLocked;
  }
  ResetLumoAfterPreparation();
  return noError;
}

// The part of the preparation that writes hardware, run as one step of ApplySetting. It returns
// noError in every case; the caller learns through checkLock whether a tune took place.
ReturnStatus cDataManager::RunPreparationStep(bool* checkLock) {
  // A sweep's steps tune the instrument themselves; the client's centre
  // frequency stays pending for the first plain run after it.
  if (m_cachedCenterFreq.IsChanged() && !m_swept) {
    // Its status is not the run's: a tune that fails to lock shows in the lock check.
    if (m_hw) m_hw->SetCenterFreq(m_cachedCenterFreq.value, false, _simMode ? m_recordingIF : -1.0);
    // The hardware has left the frequency of the sweep's last step, so the sweep's record of it is
    // marked changed and does not pass for the present tuning.
    m_sweptTunedFreq.SetChanged();
    SetLumoCenter();
    *checkLock = true;
    m_cachedCenterFreq.ClearChanged();
  }
  // Has to follow the tune: it reads the path delays from the hardware model's current settings,
  // which the tune may have replaced.
  SetupBeforeRun();
  PrepareLumoForRun();
  return noError;
}

// The order inside matters. The reference level comes first because it moves the gain plan;
// TakeGainScaling then reads the resulting scaling, and the IF power trigger codes are divided by
// it. With the level applied last, the thresholds would belong to the old gain.
void cDataManager::SetupBeforeRun() {
  DM_LOG(LOG_TRACE, "-cDataManager::SetupBeforeRun");
  TakeRecordingSettings();
  // A level left pending by a switch that moved the gain plan (preamplifier,
  // attenuator, optimisation mode) is applied here as well.
  if ((m_refLevelRefresh || m_cachedRefLevel.IsChanged()) && !m_calibrationMode) {
    // SetReferenceLevelInternal returns early for a level that is not marked changed, so a pending
    // refresh of an unchanged value has to mark it first.
    m_cachedRefLevel.SetChanged();
    SetReferenceLevelInternal(m_cachedRefLevel.value);
  }

  TakeGainScaling();

  const FreqSettings* settings = m_hw ? m_hw->GetHWSettings() : nullptr;
  const double delay = m_hw ? m_hw->GetPathDelayWithOffset(settings) : 0.0;
  m_pathDelayCorrected = m_hw ? m_hw->GetPathDelayCorrected(settings) : 0.0;

  if (!_simMode) {
    DM_LOG(LOG_TRACE, "-cDataManager::GetTriggerSource()=%d", m_triggerSource);
    auto* rf = dynamic_cast<RFControl*>(m_rfControl.get());
    std::uint32_t triggerDelay = 0;
    if (m_triggerSource == TRIGGER_SOURCE_EXTERNAL) {
      // The delay in seconds becomes a tick count for a 32-bit register. A negative or NaN delay
      // gives 0 and one beyond the range the largest value, since an unclamped cast would be
      // undefined.
      const double samples = std::round(delay * kTicksPerSecond);
      triggerDelay = samples > 0.0 ? static_cast<std::uint32_t>(std::min(samples, 4294967295.0)) : 0u;
    } else if (m_triggerSource == TRIGGER_SOURCE_IF_POWER && rf != nullptr) {
      const bool above = m_triggerTransition == 2;
      // The client's level is the lower threshold for transition 2 and the upper one otherwise;
      // the second threshold lies kIFPowerHysteresisDb away. At -30 dBm with h dB between them,
      // transition 2 gives -30 and -30 + h, the others -30 - h and -30. The gap keeps a signal
      // that hovers at the level from crossing both.
      const double low = above ? m_ifPowerTriggerLevel : m_ifPowerTriggerLevel - kIFPowerHysteresisDb;
      const double high = above ? m_ifPowerTriggerLevel + kIFPowerHysteresisDb : m_ifPowerTriggerLevel;
      const cDefinitions* definitions = SeriesDefinitions();
      const std::int32_t limit = definitions != nullptr ? definitions->maxIFPowerTriggerLevel : 0;
      rf->SetIFPowerTriggerLevelHigh(IFPowerTriggerCode(high, m_gainScaling, limit));
      rf->SetIFPowerTriggerLevelLow(IFPowerTriggerCode(low, m_gainScaling, limit));
    }
    // Written for every source, so that the delay of an earlier external trigger goes back to 0
    // when the client moves to another one.
    if (rf != nullptr) rf->SetTriggerDelay(triggerDelay);
  }
  m_rfControl->SetIFPowerComputation(!_simMode && m_triggerSource == TRIGGER_SOURCE_IF_POWER);

  // The producer moves its time stamps back by the trigger path's delay.
  double triggerPathDelay = 0.0;
  if (!_simMode && m_hw && !m_hw->GetLoRfOutput()) triggerPathDelay = m_hw->GetTriggerPathDelay(settings);
  const double ticks = std::fabs(triggerPathDelay) * kTicksPerSecond;
  // llround has no defined result for NaN, infinity or values beyond 64 bits. The bound 9.2e18
  // lies just below 2^63, about 9.223e18; a delay that fails the test counts as no offset.
  const std::uint64_t offset =
      std::isfinite(ticks) && ticks < 9.2e18 ? static_cast<std::uint64_t>(std::llround(ticks)) : 0u;
  _usb->GetProducer()->SetTimeStampOffset(offset);

  TakeCorrectionState();
}

void cDataManager::TakeGainScaling() {
  // In simulation and playback the recorded scale factor (1 without a
  // recording); on an instrument the voltage ratio of the path gain
  // normalisation.
  // A free-running sweep's steps take it themselves, each for its own settings.
  if (_simMode) {
    m_gainScaling = RecordingSampleScaling();
    _usb->SetSampleScaling(m_gainScaling);
  } else if (!(m_swept && m_triggerMode == 0)) {
    GetSampleGainScalingFactor(true);
  }
}

void cDataManager::TakeCorrectionState() {
  if (!m_calibration) return;
  // PlanIQBlock reads this state next: at 1 it lengthens the record by the correction filter, so a
  // stale value would size the block wrongly.
  m_calibration->UpdateCorrectionState(&m_correctionState);
  if (ChannelCorrectionBase* correction = m_calibration->GetChannelCorrection()) {
    correction->SetCorrectionTable(m_externalCorrection);
  }
}

// Turns bandwidth, record length and trigger position into the block that the IQ consumer
// collects, counted in ADC samples before decimation. The digital source serves here only for its
// arithmetic. The result goes to m_plan and on to the consumer, whose buffers are sized from it.
ReturnStatus cDataManager::PlanIQBlock() {
  ChannelCorrectionBase* correction = m_calibration ? m_calibration->GetChannelCorrection() : nullptr;
  const double bandwidth = m_cachedIQBandwidth.value;
  const double adcRate = m_limits.ADCSampleRate;
  // The IQ block's source, as the rate getters and the swept steps plan it.
  std::optional<DecimatingDigitalSource> planned;
  try {
    // The constructor throws for a bandwidth it cannot plan; the optional lets the object be built
    // inside the try block and used after it. On a throw, m_plan and the consumer keep their
    // earlier values.
    planned.emplace(m_hw ? m_hw->GetDigitalIFFreq() : 0.0, bandwidth, adcRate);
  } catch (const DSPL::DSPLException& e) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::PrepareForRun - no IQ block for a bandwidth of %1.1f Hz: %s", bandwidth,
           e.GetMessage());
    return errorFailed;
  }
  const DecimatingDigitalSource& source = *planned;
  const double rate = source.GetSampFreq();
  m_iqSampleRate = rate;
  if (correction != nullptr) correction->SetSampleRateAndBandwidth(rate, bandwidth);

  // Both stay 0 unless the correction state is 1, so an uncorrected record asks for no extra
  // samples. Negative values from the correction count as 0 too, as they would shorten the record.
  std::int64_t filterLength = 0, filterDelay = 0;
  if (m_correctionState == 1 && correction != nullptr) {
    filterLength = std::max(correction->GetFilterLength(), 0);
    filterDelay = std::max(correction->GetFilterDelay(), 0);
  }
  const std::int64_t records = m_recordLength;
  const double position = GetTriggerPositionPercent();
  DM_LOG(LOG_TRACE, "-cDataManager::GetTriggerPositionPercent()=%1.2f percent", position);
  // total covers record and filter, lead the filter alone, so the trigger position applies to the
  // record's share. With total 11000, lead 1000 and 25 percent, that share is 10000 x 0.25 = 2500
  // ADC samples; the samples for the filter's delay are added to it and the pre-charge time is
  // taken off.
  const std::int64_t total = source.GetRequiredOrigDataLen(records + filterLength);
  const std::int64_t lead = source.GetRequiredOrigDataLen(filterLength);
  const std::int64_t preTrigger = source.GetRequiredOrigDataLen(filterDelay) - source.GetPreChargeTime() +
                                  static_cast<std::int64_t>(static_cast<double>(total - lead) * 0.01 * position);
  // The consumer counts its ring in 32-bit samples: a record that needs more
  // (or a negative length) is refused before anything is sized for it.
  if (records < 0 || total > std::numeric_limits<std::int32_t>::max()) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::PrepareForRun - record length %d needs %lld ADC samples",
           m_recordLength, static_cast<long long>(total));
    return errorParameter;
  }

  m_plan.sampleRate = rate;
  m_plan.decimation = static_cast<std::int32_t>(source.GetDecimation());
  m_plan.recordLength = m_recordLength;
  m_plan.totalSamples = total;
  m_plan.preTriggerSamples = preTrigger;
  // Rounds up to whole frames: a total of exactly kSamplesPerFrame needs one frame, one sample
  // more needs two.
  m_plan.blockFrames = static_cast<std::int32_t>((total + kSamplesPerFrame - 1) / kSamplesPerFrame);
  if (IQStreamConsumer* stream = GetIQStreamConsumer()) {
    stream->GetDownConverter().SetChannelCorrection(correction);
  }
  if (m_iqConsumer != nullptr) {
    m_iqConsumer->SetChannelCorrection(correction);
    // A record served through IQ streaming needs no block plan.
    if (m_iqConsumer->IQStreamStart(m_recordLength)) return noError;
    m_iqConsumer->SetBlockFrames(m_plan.blockFrames);
    m_iqConsumer->PrepareRecordBuffer(total, preTrigger);
    m_iqConsumer->SetDecimation(m_plan.decimation);
    m_iqConsumer->SetRecordLength(m_recordLength);
    m_iqConsumer->ResetBuffers(false);
  } else if (IConsumer* iq = m_consumers[DeviceLayerFactory::CONSUMER_IQ].get()) {
    // A consumer that is not an IQConsumer takes only the frame count; the decimation, record
    // length and pre-trigger samples then stay in m_plan.
    iq->SetBlockFrames(m_plan.blockFrames);
    iq->ResetBuffers(false);
  }
  return noError;
}

IQStreamConsumer* cDataManager::GetIQStreamConsumer() {
  return dynamic_cast<IQStreamConsumer*>(m_consumers[DeviceLayerFactory::CONSUMER_IQ_STREAM].get());
}

ReturnStatus cDataManager::StartFrameTransfer() {
  DM_LOG(LOG_TRACE, "-cDataManager::StartFrameTransfer");
  if (!_usb) return kTransferError;
  // A transfer that already runs is left alone and counts as success, so Run may be called for one
  // record after another without a stop in between.
  if (_usb->GetRunState()) return noError;
  if (!_usb->Run()) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::StartFrameTransfer _usb->Run() failed");
    return kTransferError;
  }
  return noError;
}

ReturnStatus cDataManager::Stop() {
  DM_LOG(LOG_TRACE, "-cDataManager::Stop");
  // A continuous sweep only pauses: the transfer goes on.
  if (SweptIQHeldContinuous()) {
    if (m_iqSwept.IsAcquiring()) {
      if (SweptConsumer* consumer = m_iqSwept.DrivenConsumer()) consumer->PauseConsumer();
    }
    return noError;
  }
  if (m_swept || m_iqSwept.IsAcquiring()) SweptIQStop();
  // The failure is only noted here and returned at the end. The IQ consumer still has to be
  // released first, or a read that waits in it, or a producer that it holds back, could go on
  // waiting. A controller that is missing or not running is no failure.
  const bool failed = _usb && _usb->GetRunState() && !_usb->Stop();
  if (m_iqConsumer != nullptr) {
    // Fast playback without a skip holds the producer until the record is taken: no longer.
    if (m_shared.pacingMode.load() == 3) m_iqConsumer->SetRunning(false);
    m_iqConsumer->IQStreamStop();
    // A trigger-mode read waiting for the rest of its frames ends.
    m_iqConsumer->Stop();
  }
  if (failed) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::Stop _usb->Stop() failed");
    return kTransferError;
  }
  return noError;
}

ReturnStatus cDataManager::GetRunState(std::int32_t* out) {
  DM_LOG(LOG_TRACE, "-cDataManager::GetRunState");
  if (out == nullptr) return errorParameter;
  *out = _usb && _usb->GetRunState() ? 1 : 0;
  return noError;
}

// Checks once, then tunes again and checks up to kLo1LockRetries times, so the longest wait is
// kLo1LockRetries + 1 times kLo1LockTimeoutUs plus the tuning. Simulation and a missing hardware
// model count as locked. As each retry goes through ApplySetting, call this outside a transaction.
bool cDataManager::WaitForLo1Lock(double cf) {
  if (_simMode || !m_hw) return true;
  bool locked = false;
  m_hw->CheckLo1LockStatus(&locked, kLo1LockTimeoutUs);
  int retries = 0;
  while (!locked && retries < kLo1LockRetries) {
    ++retries;
    ApplySetting([&] { return m_hw->SetCenterFreq(cf, false, -1.0); });
    // Cleared before each check, so a check that leaves its result unwritten counts as not locked.
    locked = false;
    m_hw->CheckLo1LockStatus(&locked, kLo1LockTimeoutUs);
  }
  if (locked) {
    if (retries > 0) {
      DM_LOG(LOG_LOLOCK | LOG_LO_DETAIL, "-cDataManager::WaitForLo1Lock - CF = %1.6f MHz, locked (retries=%d)",
             cf / 1e6, retries);
    } else {
      DM_LOG(LOG_LO_DETAIL, "-cDataManager::WaitForLo1Lock - CF = %1.6f MHz, locked first try", cf / 1e6);
    }
    return true;
  }
  AppendTuneFailure(" ERROR: DataManager::WaitForLo1Lock timed out after " + std::to_string(kLo1LockRetries) +
                    " retries.");
  char text[160];
  std::snprintf(text, sizeof text, "ERROR: cDataManager::WaitForLo1Lock, CF = %1.6f MHz, timed out after %d retries.",
                cf / 1e6, kLo1LockRetries);
  DM_LOG(LOG_ERROR, "%s", text);
  if (DM_OPTION(OPT_PAUSE_WHEN_UNABLE_TO_TUNE_CF)) vyx::os::showMessage("Error", text);
  return false;
}

void cDataManager::AppendTuneFailure(const std::string& text) {
  // These lines are an aid for debugging, so without the option nothing is written, and a file
  // that cannot be opened or written does not affect the tune's status. The whole line goes out in
  // one write with O_APPEND, which puts it at the file's end even if another process appends too.
  if (!DM_OPTION(OPT_DEBUG_FILES)) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec));
  const std::string line = stamp + text + "\n";
  int fd = -1;
  if (vyx::os::openEngineeringFile("c:\\temp\\_pelterra\\tuneFailures.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                   true, fd) != 0) {
    return;
  }
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

// The form for callers already inside a transaction. It also clears m_refLevelRefresh, whereas
// SetReferenceLevel sets it: a level set by the client is written at once and once more by the
// next run preparation, which ends the cycle here.
ReturnStatus cDataManager::SetReferenceLevelInternal(double dBm) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetReferenceLevelInternal(%1.1f)", dBm);
  if (m_cachedRefLevel.value != dBm) {
    m_cachedRefLevel.value = dBm;
    m_cachedRefLevel.SetChanged();
  }
  if (!m_cachedRefLevel.IsChanged()) return noError;
  const ReturnStatus status = m_hw ? m_hw->SetReferenceLevel(dBm) : noError;
  m_refLevelRefresh = false;
  m_cachedRefLevel.ClearChanged();
  return status;
}

// ------------------------------------------------------------ IQ block settings
// Stored for the next run preparation, which plans the block from them.

ReturnStatus cDataManager::SetIQBandwidth(double hz) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetIQBandwidth(%1.1f)", hz);
  if (m_cachedIQBandwidth.value == hz) return noError;
  m_cachedIQBandwidth.value = hz;
  m_audioProcessing->SetBandwidth(hz);
  HandTuningToAudio();
  // The stream takes the bandwidth at once, while the IQ block has to wait for the next
  // PlanIQBlock.
  if (IQStreamConsumer* stream = GetIQStreamConsumer()) {
    stream->SetAcqBandwidth(hz);
    stream->SetADCSampleRate(m_limits.ADCSampleRate);
  }
  // No hardware write is outstanding for the bandwidth: PlanIQBlock and GetIQSampleRate read the
  // cached value itself, not its flag.
  m_cachedIQBandwidth.ClearChanged();
  return noError;
}

ReturnStatus cDataManager::GetIQBandwidth(double* hz) {
  if (hz == nullptr) return errorParameter;
  *hz = m_cachedIQBandwidth.value;
  DM_LOG(LOG_TRACE, "-cDataManager::GetIQBandwidth()=%1.1f", *hz);
  return noError;
}

ReturnStatus cDataManager::SetIQRecordLength(std::int32_t samples) {
  if (samples != m_recordLength) {
    DM_LOG(LOG_MEAS_MNGR | LOG_VNA_DETAIL, "-cDataManager::SetIQRecordLength(%ld to %ld)",
           static_cast<long>(m_recordLength), static_cast<long>(samples));
  }
  // Stored without a range check. PlanIQBlock refuses a negative length, or one that needs more
  // ADC samples than 32 bits can count, so such a value shows as an error of the next run and not
  // here.
  m_recordLength = samples;
  if (_simMode && _usb) _usb->SetProducerMode(samples != 0 ? 1 : 0);
  return noError;
}

// ------------------------------------------------------------ tuning and levels
// Centre frequency and reference level are written only when they change or
// are pending; a setting that fails is left pending for the next run
// preparation.  The switches that move the gain plan (preamplifier,
// attenuator, auto attenuation, optimisation mode) mark the cached level
// changed so that the next application of the level redoes it.

ReturnStatus cDataManager::SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS | LOG_CAL_DETAIL,
         "-cDataManager::SetCenterFreq(cf = %f MHz, donotSwapIQ = %d, DigitalIF = %f)", cf / 1e6,
         donotSwapIQ ? 1 : 0, digitalIF);
  if (m_cachedCenterFreq.value != cf) {
    m_cachedCenterFreq.value = cf;
    m_cachedCenterFreq.SetChanged();
  }
  // The flag, not only the value, decides: ResetCachedValues sets it beforehand to have the same
  // frequency written again, and a tune that failed earlier is repeated because its flag is still
  // set.
  if (!m_cachedCenterFreq.IsChanged()) return noError;

  const ReturnStatus status = ApplySetting([&] {
    const ReturnStatus tuned = m_hw ? m_hw->SetCenterFreq(cf, donotSwapIQ, digitalIF) : noError;
    m_sweptTunedFreq.SetChanged();
    SetLumoCenter();
    HandTuningToAudio();
    return tuned;
  });
  // Waits after the transaction has closed, as the retries open their own. A missing lock outranks
  // the tune's own status, and on either error the flag stays set.
  if (!WaitForLo1Lock(cf)) {
    DM_LOG(LOG_ERROR, "ERROR: DataManager::SetCenterFreq(%1.6f MHz) failed to achieve LO lock.", cf / 1e6);
    return kLo1NotLocked;
  }
  if (status != noError) return status;
  m_cachedCenterFreq.ClearChanged();
  return noError;
}

ReturnStatus cDataManager::SetCenterFreq(double cf) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetCenterFreq(cf = %f MHz)", cf / 1e6);
  const ReturnStatus status = SetCenterFreq(cf, false, -1.0);
  // Makes SetupBeforeRun apply the reference level again at the new frequency although its value
  // has not changed. The three-argument form does not do this, so a caller of that one has to see
  // to the level itself, as ResetCachedValues does by setting it right after.
  m_refLevelRefresh = true;
  return status;
}

// Only stores the frequency; RunPreparationStep writes it. The result is therefore noError in
// every case, and a synthesizer that does not lock shows up as the status of the run.
ReturnStatus cDataManager::SetCenterFreqInternal(double cf) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetCenterFreqInternal(cf = %f MHz)", cf / 1e6);
  if (m_cachedCenterFreq.value != cf) {
    m_cachedCenterFreq.value = cf;
    m_cachedCenterFreq.SetChanged();
  }
  m_refLevelRefresh = true;
  return noError;
}

ReturnStatus cDataManager::GetCenterFreq(double* cf) {
  if (cf == nullptr) return errorParameter;
  *cf = m_cachedCenterFreq.value;
  DM_LOG(LOG_TRACE, "-cDataManager::GetCenterFreq()=%1.6f MHz", *cf / 1e6);
  return noError;
}

ReturnStatus cDataManager::SetReferenceLevel(double dBm) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetReferenceLevel(%1.1f)", dBm);
  if (m_cachedRefLevel.value != dBm) {
    m_cachedRefLevel.value = dBm;
    m_cachedRefLevel.SetChanged();
  }
  if (!m_cachedRefLevel.IsChanged()) return noError;
  // Without a hardware model the level is only cached and counts as applied, so clients can set
  // and read it back before a connect.
  const ReturnStatus status = ApplySetting([&] { return m_hw ? m_hw->SetReferenceLevel(dBm) : noError; });
  m_refLevelRefresh = true;
  m_cachedRefLevel.ClearChanged();
  return status;
}

ReturnStatus cDataManager::GetReferenceLevel(double* dBm) {
  if (dBm == nullptr) return errorParameter;
  *dBm = m_cachedRefLevel.value;
  DM_LOG(LOG_TRACE, "-cDataManager::GetReferenceLevel()=%1.1f", *dBm);
  return noError;
}

// Works out the rate from the cached bandwidth with the same source and inputs as PlanIQBlock, so
// a client learns it before any run and both agree. It refreshes m_iqSampleRate on the way; on an
// error neither that nor *hz changes.
ReturnStatus cDataManager::GetIQSampleRate(double* hz) {
  if (hz == nullptr) return errorParameter;
  const double bandwidth = m_cachedIQBandwidth.value;
  try {
    m_iqSampleRate = DecimatingDigitalSource(m_hw ? m_hw->GetDigitalIFFreq() : 0.0, bandwidth, m_limits.ADCSampleRate)
                         .GetSampFreq();
  } catch (const DSPL::DSPLException& e) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::GetIQSampleRate - no IQ sample rate for a bandwidth of %1.1f Hz: %s",
           bandwidth, e.GetMessage());
    return errorFailed;
  }
  *hz = m_iqSampleRate;
  DM_LOG(LOG_TRACE, "-cDataManager::GetIQSampleRate()=%1.1f", *hz);
  return noError;
}

ReturnStatus cDataManager::GetMaxIQRecordLength(std::int32_t* samples) {
  if (samples == nullptr) return errorParameter;
  *samples = 0;
  double rate = 0.0;
  const ReturnStatus status = GetIQSampleRate(&rate);
  if (status != noError) return status;
  const double longest = std::ceil(rate * MaxIQRecordSeconds());
  // Rounds the longest record to a step that grows with it: 10 below 10000 samples, 100 below
  // 100000, 1000 from there on. 123456 gives 1000 x floor(123.457) = 123000. The added 1 lets a
  // count that is one short reach the next step: 9999 gives 10 x floor(1000) = 10000.
  const double step = longest >= 100000.0 ? 1000.0 : (longest < 10000.0 ? 10.0 : 100.0);
  const double rounded = step * std::floor((longest + 1.0) / step);
  constexpr double kAllOnes = 4294967295.0;
  const std::uint32_t value =
      rounded >= kAllOnes + 1.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rounded > 0.0 ? rounded : 0.0);
  *samples = static_cast<std::int32_t>(value);
  return noError;
}

ReturnStatus cDataManager::GetADCSampleRate(double* hz) {
  if (hz == nullptr) return errorParameter;
  *hz = m_limits.ADCSampleRate;
  return noError;
}

ReturnStatus cDataManager::SetInputEnable(bool enable) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetInputEnable(%d)", enable ? 1 : 0);
  if (enable == m_inputEnableCache) return noError;
  m_rfControl->SetInputEnable(enable);
  m_inputEnableCache = enable;
  return noError;
}

ReturnStatus cDataManager::GetInputEnable(bool* enabled) {
  if (enabled == nullptr) return errorParameter;
  *enabled = m_rfControl->GetInputEnable();
  DM_LOG(LOG_TRACE, "-cDataManager::GetInputEnable()=%d", *enabled ? 1 : 0);
  return noError;
}

ReturnStatus cDataManager::SetPreampEnable(bool enable) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetPreampEnable(%d)", enable ? 1 : 0);
  // Without a hardware model the request is dropped and the cache left alone, so the same call
  // after a connect is not mistaken for a repetition.
  if (enable == m_preampCache || !m_hw) return noError;
  m_hw->SetPreampEnable(enable);
  m_cachedRefLevel.SetChanged();
  m_preampCache = enable;
  return noError;
}

ReturnStatus cDataManager::GetPreampEnable(bool* enabled) {
  return ReadHardware(m_hw.get(), enabled, "-cDataManager::GetPreampEnable()=%d",
                      [](cHW& hw) { return hw.GetPreampEnable(); });
}

ReturnStatus cDataManager::SetSignalPathOptimizationMode(std::int32_t mode) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetSignalPathOptimizationMode(%d)", mode);
  if (mode == m_optimizationCache || !m_hw) return noError;
  m_hw->SetSignalPathOptimizationMode(mode);
  m_optimizationCache = mode;
  m_cachedRefLevel.SetChanged();
  return noError;
}

ReturnStatus cDataManager::GetSignalPathOptimizationMode(std::int32_t* mode) {
  return ReadHardware(m_hw.get(), mode, "-cDataManager::GetSignalPathOptimizationMode()=%d",
                      [](cHW& hw) { return hw.GetSignalPathOptimizationMode(); });
}

ReturnStatus cDataManager::SetRFAttenuator(double dB) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetRFAttenuator(%1.1f)", dB);
  if (!m_hw || m_hw->GetRFAttenuatorSetting() == dB) return noError;
  m_hw->SetRFAttenuator(dB);
  // In auto mode the gain plan picks the attenuation itself, so the client's value does not move
  // it and the level needs no second application. GetRFAttenuator makes the same distinction.
  if (!m_hw->GetAutoAttenuationMode()) m_cachedRefLevel.SetChanged();
  return noError;
}

ReturnStatus cDataManager::GetRFAttenuator(double* dB) {
  // In auto mode what the gain plan chose, otherwise the client's setting.
  return ReadHardware(m_hw.get(), dB, "-cDataManager::GetRFAttenuator()=%1.1f", [](cHW& hw) {
    return hw.GetAutoAttenuationMode() ? hw.GetRFAttenuator() : hw.GetRFAttenuatorSetting();
  });
}

ReturnStatus cDataManager::GetAttenuatorStepSize(float* dB) {
  return ReadHardware(m_hw.get(), dB, "-cDataManager::GetAttenuatorStepSize()=%f",
                      [](cHW& hw) { return hw.GetAttenuatorStepSize(); });
}

ReturnStatus cDataManager::SetAutoAttenuationMode(bool on) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetAutoAttenuationMode(%d)", on ? 1 : 0);
  if (!m_hw || m_hw->GetAutoAttenuationMode() == on) return noError;
  m_hw->SetAutoAttenuationMode(on);
  m_cachedRefLevel.SetChanged();
  return noError;
}

ReturnStatus cDataManager::GetAutoAttenuationMode(bool* on) {
  return ReadHardware(m_hw.get(), on, "-cDataManager::GetAutoAttenuationMode()=%d",
                      [](cHW& hw) { return hw.GetAutoAttenuationMode(); });
}

ReturnStatus cDataManager::SetNarrowFilterSelect(bool on) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetNarrowFilterSelect(%d)", on ? 1 : 0);
  if (m_hw) m_hw->SetNarrowFilterSelect(on);
  return noError;
}

ReturnStatus cDataManager::GetNarrowFilterSelect(bool* on) {
  return ReadHardware(m_hw.get(), on, "-cDataManager::GetNarrowFilterSelect()=%d",
                      [](cHW& hw) { return hw.GetNarrowFilterSelect(); });
}

ReturnStatus cDataManager::SetInternalReferenceOut(bool enable) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetInternalReferenceOut(%d)", enable ? 1 : 0);
  m_rfControl->SetInternalReferenceOut(enable);
  return noError;
}

ReturnStatus cDataManager::GetInternalReferenceOut(bool* enabled) {
  if (enabled == nullptr) return errorParameter;
  *enabled = m_rfControl->GetInternalReferenceOut();
  DM_LOG(LOG_TRACE, "-cDataManager::GetInternalReferenceOut()=%d", *enabled ? 1 : 0);
  return noError;
}

ReturnStatus cDataManager::GetExternalRefFrequency(double* hz) {
  if (hz == nullptr) return errorParameter;
  // -1 doubles as the sign for no external reference: a missing clock generator gives it here, and
  // the last line turns it into kExternalReferenceNotEnabled. The caller finds -1 in *hz as well,
  // so the frequency is usable only after noError.
  iCGen* clock = m_rfControl->GetClockGenerator();
  *hz = clock != nullptr ? clock->GetExternalReferenceFreq() : -1.0;
  DM_LOG(LOG_TRACE, "-cDataManager::GetExternalRefFrequency()=%1.6f MHz", *hz / 1e6);
  return *hz == -1.0 ? kExternalReferenceNotEnabled : noError;
}

// Writes both values again even if they equal the cached ones. The force flag spans just these two
// calls and has to be cleared again, whatever they return. Only the level's status comes back;
// Preset therefore tunes a second time and keeps the status of that.
ReturnStatus cDataManager::ResetCachedValues(double cf, double refLevel) {
  DM_LOG(LOG_CF, "Reset Cached Values CF: %1.6f MHz, RLEV: %1.0f dBm", cf / 1e6, refLevel);
  m_cachedCenterFreq.SetChanged();
  m_cachedRefLevel.SetChanged();
  if (m_hw) m_hw->SetForceSettingsUpdate(true);
  SetCenterFreq(cf, false, -1.0);
  const ReturnStatus status = SetReferenceLevel(refLevel);
  if (m_hw) m_hw->SetForceSettingsUpdate(false);
  return status;
}

ReturnStatus cDataManager::Preset() {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::Preset");
  // Every step runs; the first failure among them is the preset's.
  ReturnStatus first = noError;
  const auto keep = [&first](ReturnStatus status) {
    if (first == noError) first = status;
  };
  m_triggerMode = 0;
  for (CachedValue<double>* cached : {&m_cachedCenterFreq, &m_cachedIQBandwidth, &m_cachedRefLevel}) {
    // lowest() equals no real setting, so the comparisons in SetCenterFreq and SetReferenceLevel
    // find a change even on an instrument that already stands at its preset.
    cached->value = std::numeric_limits<double>::lowest();
    cached->SetChanged();
  }
  if (m_hw) {
    keep(ResetCachedValues(m_limits.PresetCenterFreq, m_limits.PresetRefLevel));
    // Read again after the reset, because the preset values below are taken from m_limits and
    // should come from this copy.
    m_hw->GetInstrumentLimits(&m_limits);
  }
  m_cachedCenterFreq.value = m_limits.PresetCenterFreq;
  m_cachedCenterFreq.SetChanged();
  m_cachedIQBandwidth.value = m_limits.PresetIQBandwidth;
  m_cachedIQBandwidth.SetChanged();
  m_cachedRefLevel.value = m_limits.PresetRefLevel;
  m_cachedRefLevel.SetChanged();
  m_recordLength = m_limits.PresetIQRecordLength;
  keep(SetIQRecordLength(0));
  keep(SetCenterFreq(m_limits.PresetCenterFreq, false, -1.0));
  keep(SetIQBandwidth(m_limits.PresetIQBandwidth));
  keep(SetReferenceLevel(m_limits.PresetRefLevel));
  m_measurementManager.Preset();
  return first;
}

ReturnStatus cDataManager::SetExternalGainIndB(double dB) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetExternalGainIndB(%1.2f)", dB);
  if (m_calibration) m_calibration->SetAllChannelCorrectionsExternalGain(dB);
  // The steps' channel filters carry the gain: the next step of a sweep builds them again.
  if (m_swept && !m_swept->frequencies.empty()) m_iqSwept.InvalidateCache();
  return noError;
}

ReturnStatus cDataManager::SetExternalCorrectionTables(const ExternalCorrectionTable* table1,
                                                       const ExternalCorrectionTable* table2,
                                                       const ExternalCorrectionTable* table3) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetExternalCorrectionTables");
  if (!m_externalCorrection) return errorNotSupported;
  const ReturnStatus status = m_externalCorrection->SetTables(table1, table2, table3);
  if (m_swept && !m_swept->frequencies.empty()) m_iqSwept.InvalidateCache();
  return status;
}

void cDataManager::ForceTrigger() {
  DM_LOG(LOG_TRACE, "-cDataManager::ForceTrigger");
  if (_usb) _usb->GetProducer()->ForceTrigger();
}

// ------------------------------------------------------------ triggers

ReturnStatus cDataManager::SetTriggerMode(std::int32_t mode) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetTriggerMode(%d)", mode);
  if (mode == m_triggerMode) return noError;
  // Only mode 1 counts as triggered for the IQ consumers, the producer and the RF control. The
  // file consumer and m_triggerMode get the number itself, and TakeGainScaling compares the latter
  // with 0.
  const bool triggered = mode == 1;
  if (m_iqConsumer != nullptr) m_iqConsumer->SetTriggerMode(triggered);
  if (IQStreamConsumer* stream = GetIQStreamConsumer()) {
    stream->SetTriggerMode(triggered);
  }
  // A recording in progress keeps the mode it started with.
  if (FileConsumer* file = GetFileConsumer(); file != nullptr && !file->IsRunning()) file->SetTriggerMode(mode);
  if (_usb) _usb->GetProducer()->SetTimeTriggerMode(triggered);
  m_rfControl->openTransaction();
  m_rfControl->SetTriggerMode(triggered ? 1u : 0u);
  m_rfControl->closeTransaction();
  m_triggerMode = mode;
  return noError;
}

ReturnStatus cDataManager::SetTriggerSource(std::int32_t source) {
  if (source == m_triggerSource) return noError;
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetTriggerSource(%d)", source);
  // A time trigger is the producer's: it marks the frames from their time stamps.
  if (_usb) _usb->GetProducer()->SetTimeTriggerSource(source == TRIGGER_SOURCE_TIME);
  m_rfControl->openTransaction();
  // A time trigger needs no source in the instrument, so the hardware source is left as it was and
  // its transition set to 0. The client's choice survives in m_triggerTransition and is written
  // back here as soon as a hardware source is selected.
  if (source != TRIGGER_SOURCE_TIME) {
    m_rfControl->SetTriggerSource(static_cast<unsigned>(source));
    m_rfControl->SetTriggerTransition(static_cast<unsigned>(m_triggerTransition));
  } else {
    m_rfControl->SetTriggerTransition(0);
  }
  m_rfControl->closeTransaction();
  m_triggerSource = source;
  return noError;
}

ReturnStatus cDataManager::SetTriggerTransition(std::int32_t transition) {
  if (transition == m_triggerTransition) return noError;
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetTriggerTransition(%d)", transition);
  m_rfControl->openTransaction();
  m_rfControl->SetTriggerTransition(static_cast<unsigned>(transition));
  m_rfControl->closeTransaction();
  m_triggerTransition = transition;
  return noError;
}

ReturnStatus cDataManager::SetTriggerPositionPercent(double percent) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetTriggerPositionPercent(%1.2f)", percent);
  // NaN fails both comparisons and is ignored like any value out of range. The status is noError
  // even then, so a client that wants to know whether its value was taken has to read the position
  // back.
  if (percent >= 0.0 && percent <= 100.0) {
    if (m_iqConsumer != nullptr) {
      m_iqConsumer->SetTriggerPositionPercent(percent);
    } else {
      m_triggerPositionPercent = percent;
    }
  } else {
    DM_LOG(LOG_SWEEP_TIME, "-cDataManager::SetTriggerPositionPercent(%1.2f) must be between 0 and 100%%, ignoring.",
           percent);
  }
  return noError;
}

// The position lives in the IQ consumer when there is one, and m_triggerPositionPercent is used
// only without it. SetTriggerPositionPercent writes by the same rule, so the two must change
// together.
double cDataManager::GetTriggerPositionPercent() const {
  return m_iqConsumer != nullptr ? m_iqConsumer->GetTriggerPositionPercent() : m_triggerPositionPercent;
}

ReturnStatus cDataManager::SetTriggerTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t repeat) {
  // Seconds 0 mean "now": the current whole second of the instrument's clock.
  if (seconds == 0 && (_simMode || (_usb && _usb->IsConnected()))) {
    // Only the whole second is asked for, hence the null for the nanoseconds, which are set to 0
    // along with it; a value the client passed is dropped.
    m_refTime->GetTimeFromTimestamp(GetCurrentTimestamp(), &seconds, nullptr);
    nanoseconds = 0;
  }
  // Stored before the producer judges them, so GetTriggerTime returns what was asked for even
  // after this call has failed with errorParameter.
  m_triggerSeconds = seconds;
  m_triggerNanoseconds = nanoseconds;
  m_triggerRepeat = repeat;
  const bool accepted = _usb && _usb->GetProducer()->SetTriggerTime(seconds, nanoseconds, repeat);
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetTriggerTime(%lld,%llu,%llu)", static_cast<long long>(seconds),
         static_cast<unsigned long long>(nanoseconds), static_cast<unsigned long long>(repeat));
  return accepted ? noError : errorParameter;
}

ReturnStatus cDataManager::GetTriggerTime(std::int64_t* seconds, std::uint64_t* nanoseconds, std::uint64_t* repeat) {
  // Unlike the other getters, this one takes a null pointer to mean that the part is not wanted,
  // and returns noError.
  if (seconds != nullptr) *seconds = m_triggerSeconds;
  if (nanoseconds != nullptr) *nanoseconds = m_triggerNanoseconds;
  if (repeat != nullptr) *repeat = m_triggerRepeat;
  DM_LOG(LOG_TRACE, "-cDataManager::GetTriggerTime()=%lld,%llu,%llu)", static_cast<long long>(m_triggerSeconds),
         static_cast<unsigned long long>(m_triggerNanoseconds), static_cast<unsigned long long>(m_triggerRepeat));
  return noError;
}

// ------------------------------------------------------------ reference time

std::uint64_t cDataManager::GetCurrentTimestamp() {
  if (_simMode) {
    // Simulation derives its stamp from the process time in milliseconds: a rate of 112,000,000
    // and 250 ms give 28,000,000.
    return vyx::os::MulDiv(m_refTime->Rate(), m_refTime->ProcessMs(), 1000u);
  }
  std::uint64_t latest = 0;
  // The FPGA is read only when the producer has no latest stamp to offer. Without an RF control
  // the result is 0.
  if (_usb && _usb->GetProducer()->GetEventStatus(Producer::EVENT_LATEST_TIME_STAMP, &latest)) return latest;
  return m_rfControl ? m_rfControl->GetFPGaTimeStamp() : 0;
}

void cDataManager::ResetReferenceTime() {
  m_refTime->SetRate(RefTime::kDefaultRate);
  m_refTime->Set(1, 1, 1, RefTime::SOURCE_NONE);
}

ReturnStatus cDataManager::SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                                            std::int32_t source) {
  if (seconds == 0) {
    // Seconds of 0 ask for the system clock, whatever source the caller named. With all three
    // values 0 this waits for the next whole second, so that the second and the stamp read right
    // after it belong together; it blocks until then. If nanoseconds or a stamp were given, the
    // current second is taken without a wait.
    seconds = nanoseconds == 0 && timestamp == 0 ? m_refTime->WaitForNextSecond() : m_refTime->SystemSeconds();
    source = RefTime::SOURCE_SYSTEM;
  }
  if (timestamp == 0) timestamp = GetCurrentTimestamp();
  // Carries surplus nanoseconds into the seconds: 10 s and 2,500,000,000 ns become 12 s and
  // 500,000,000 ns. The sum is formed unsigned, where an overflow wraps instead of being
  // undefined.
  if (nanoseconds >= RefTime::kNsPerSecond) {
    seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) + nanoseconds / RefTime::kNsPerSecond);
    nanoseconds %= RefTime::kNsPerSecond;
  }
  m_refTime->Set(seconds, nanoseconds, timestamp, source);
  DM_LOG(LOG_TRACE, "-cDataManager::SetReferenceTime(%lld,%llu,%llu,%d)", static_cast<long long>(seconds),
         static_cast<unsigned long long>(nanoseconds), static_cast<unsigned long long>(timestamp), source);
  return noError;
}

ReturnStatus cDataManager::GetTimestampRate(std::uint64_t* rate) {
  if (rate == nullptr) return errorParameter;
  *rate = m_refTime->Rate();
  return noError;
}

ReturnStatus cDataManager::GetReferenceTimeSource(std::int32_t* source) {
  if (source == nullptr) return errorParameter;
  *source = m_refTime->Source();
  return noError;
}

// ------------------------------------------------------------ strongbox

template <class Operation>
ReturnStatus cDataManager::WithStrongbox(Operation&& operation) {
  // Tells apart two reasons for a missing strongbox: simulation has none at all, while on an
  // instrument Connect has yet to make it. The operation runs only when the object exists, and its
  // status is passed on unchanged.
  if (_simMode) return errorNotSupported;
  if (!m_strongbox) return errorNotConnected;
  return operation(*m_strongbox);
}

ReturnStatus cDataManager::UpdateStrongbox(const void* data, std::uint32_t size) {
  const ReturnStatus status = WithStrongbox([&](Strongbox& box) { return box.UpdateBlob(data, size); });
  if (status != noError) {
    DM_LOG(LOG_ERROR, " cDataManager::UpdateStrongbox(size=%d) returned %s (%d)", static_cast<int>(size),
           VYX_API::GetErrorString(status), status);
  }
  return status;
}

ReturnStatus cDataManager::UpdateStrongboxTimestamp(std::uint64_t value) {
  const ReturnStatus status = WithStrongbox([&](Strongbox& box) { return box.UpdateTimestamp(value); });
  if (status != noError) {
    DM_LOG(LOG_ERROR, "cDataManager::UpdateStrongboxTimestamp(%lld) returned %s (%d)", static_cast<long long>(value),
           VYX_API::GetErrorString(status), status);
  }
  return status;
}

ReturnStatus cDataManager::ReadStrongboxTimestamp(std::uint64_t* value) {
  const ReturnStatus status = WithStrongbox([&](Strongbox& box) { return box.ReadTimestamp(value); });
  if (status != noError) {
    DM_LOG(LOG_ERROR, "cDataManager::ReadStrongboxTimestamp() returned %s (%d)", VYX_API::GetErrorString(status),
           status);
  }
  return status;
}

ReturnStatus cDataManager::ClearStrongbox() {
  const ReturnStatus status = WithStrongbox([&](Strongbox& box) { return box.Clear(); });
  if (status != noError) {
    DM_LOG(LOG_ERROR, "cDataManager::ClearStrongbox() returned %s (%d)", VYX_API::GetErrorString(status), status);
  }
  return status;
}

ReturnStatus cDataManager::ReadStrongbox(void* buffer, std::uint32_t* size) {
  const ReturnStatus status = WithStrongbox([&](Strongbox& box) { return box.ReadBlob(buffer, size); });
  if (status != noError) {
    DM_LOG(LOG_ERROR, " cDataManager::ReadStrongbox() returned %s (%d)", VYX_API::GetErrorString(status), status);
  }
  return status;
}

// ------------------------------------------------------------ identity

const char* cDataManager::GetErrorString(ReturnStatus code) { return VYX_API::GetErrorString(code); }

ReturnStatus cDataManager::GetDeviceFamily(std::int32_t* family) {
  if (family == nullptr) return errorParameter;
  *family = _usb ? _usb->ProductFamily() : cUSBController::FAMILY_OTHER;
  return noError;
}

ReturnStatus cDataManager::GetAPIVersion(char* out) {
  if (out == nullptr) return errorParameter;
  // strncpy writes no terminator when the version fills the field, hence the line after it. The
  // caller's buffer must hold kAPIVersionChars + 1 characters, as the one in Connect does.
  std::strncpy(out, kAPIVersion, kAPIVersionChars);
  out[kAPIVersionChars] = '\0';
  return noError;
}

template <class Read>
ReturnStatus cDataManager::WithVersionInfo(Read&& read) {
  // The copy keeps the object alive for the length of the read. No exception gets out of here:
  // each becomes kVersionReadFailed. The getters below fetch the value before they write their
  // outputs, so a failed read leaves those untouched.
  const std::shared_ptr<AbstractRevisionInfo> info = m_versionInfo;
  if (!info) return kVersionReadFailed;
  try {
    read(*info);
    return noError;
  } catch (const std::exception& e) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager - the version information cannot be read: %s", e.what());
  } catch (...) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager - the version information cannot be read");
  }
  return kVersionReadFailed;
}

// Asks the controller directly, while GetFirmwareVersion goes through the version information
// object. Connect uses this one for its firmware check.
ReturnStatus cDataManager::ReadControllerFirmware(std::uint8_t* major, std::uint8_t* minor) {
  if (!_usb || !_usb->GetVersion(major, minor)) return kVersionReadFailed;
  return noError;
}

ReturnStatus cDataManager::GetFirmwareVersion(std::uint8_t* major, std::uint8_t* minor) {
  if (major == nullptr || minor == nullptr) return errorParameter;
  return WithVersionInfo([&](AbstractRevisionInfo& info) {
    // The high byte is the major number and the low byte the minor one: 0x020C reads as 2.12.
    const std::uint16_t version = info.GetFX3Version();
    *major = static_cast<std::uint8_t>(version >> 8);
    *minor = static_cast<std::uint8_t>(version & 0xFF);
  });
}

ReturnStatus cDataManager::GetFPGAVersion(std::uint8_t* major, std::uint8_t* minor) {
  if (major == nullptr || minor == nullptr) return errorParameter;
  return WithVersionInfo([&](AbstractRevisionInfo& info) {
    // Split like the controller's version above; Connect compares the two halves with the series'
    // minimum.
    const std::uint16_t version = info.GetFPGAVersion();
    *major = static_cast<std::uint8_t>(version >> 8);
    *minor = static_cast<std::uint8_t>(version & 0xFF);
  });
}

ReturnStatus cDataManager::GetHWVersion(std::uint8_t* version) {
  if (version == nullptr) return errorParameter;
  return WithVersionInfo([&](AbstractRevisionInfo& info) { *version = info.GetHWVersion(); });
}

ReturnStatus cDataManager::GetSerialNumber(std::string& out) {
  return WithVersionInfo([&](AbstractRevisionInfo& info) { out = NarrowText(info.GetSerialNumber()); });
}

ReturnStatus cDataManager::GetSerialNumber(std::u16string& out) {
  return WithVersionInfo([&](AbstractRevisionInfo& info) { out = Utf16Text(info.GetSerialNumber()); });
}

ReturnStatus cDataManager::GetNomenclature(std::string& out) {
  return WithVersionInfo([&](AbstractRevisionInfo& info) { out = NarrowText(info.GetNomenclature()); });
}

ReturnStatus cDataManager::GetNomenclature(std::u16string& out) {
  return WithVersionInfo([&](AbstractRevisionInfo& info) { out = Utf16Text(info.GetNomenclature()); });
}

// With refresh, the path gain normalisation in dB becomes a voltage ratio, so 20 dB gives a factor
// of 10. Without refresh, or when there are no calibration constants, the last factor is returned
// unchanged, which in simulation is the recording's.
double cDataManager::GetSampleGainScalingFactor(bool refresh) {
  if (refresh && m_calibration) {
    if (CalibrationBaseConstants* constants = m_calibration->GetCalibrationConstants()) {
      m_gainScaling = DSPL::UnitConversion::dB2VoltageRatio(constants->GetPathGainNorm());
    }
  }
  return m_gainScaling;
}

cUsbDevice* cDataManager::GetUsbDevice() { return _usb ? _usb->Device() : nullptr; }

cUSBControlBase* cDataManager::GetUSBController() { return _usb.get(); }

// ------------------------------------------------------------ device status

ReturnStatus cDataManager::GetOverTemperatureStatus(bool* over) {
  if (over == nullptr) return errorParameter;
  // The threshold belongs to the instrument series. Without definitions the question has no
  // answer, so the result is errorNotSupported and *over stays unwritten. A reading equal to the
  // threshold already counts as over.
  const cDefinitions* definitions = SeriesDefinitions();
  if (definitions == nullptr) return errorNotSupported;
  *over = definitions->overTemperatureThreshold <= GetDeviceTemperature();
  return noError;
}

ReturnStatus cDataManager::GetFileFormatVersion(std::int32_t* version) {
  if (version == nullptr) return errorParameter;
  *version = kFileFormatVersion;
  return noError;
}

void cDataManager::SetLO1Freq(double lo1, double cf, bool flag) {
  // The product object exists only after a connect to a known family. Until then the two setters
  // do nothing and GetLO1Freq returns 0.
  if (m_product) m_product->SetLO1Freq(lo1, cf, flag);
}

void cDataManager::SetLO1FreqOnly(double lo1) {
  if (m_product) m_product->SetLO1FreqOnly(lo1);
}

double cDataManager::GetLO1Freq() { return m_product ? m_product->GetLO1Freq() : 0.0; }

}  // namespace VYX_API
