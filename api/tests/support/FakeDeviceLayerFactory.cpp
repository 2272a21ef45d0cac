#include "api/tests/support/FakeDeviceLayerFactory.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/consumers/LUMOConsumer.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/RFControl.h"
#include "api/usb/cSimUSBController.h"
#include "api/usb/cUSBController.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYX_API::test {

namespace {

// FakeHW whose set-up calls and deletion also go to the journal.
class JournalHW : public FakeHW {
 public:
  JournalHW(DataManagerBase& manager, RFControlBase* rf, FakeJournal& journal) : FakeHW(manager, rf), m_journal(journal) {}
  // Runs before the FakeHW destructor, so the entry precedes whatever the base part does while it
  // is torn down.
  ~JournalHW() override { m_journal.Add("delete hw"); }
  ReturnStatus Initialize() override {
    // The entry is added before the base call, so the attempt is on record whatever status comes
    // back.
    m_journal.Add("hw Initialize");
    return FakeHW::Initialize();
  }
  ReturnStatus LoadCalibrationOverrides() override {
    m_journal.Add("hw LoadCalibrationOverrides");
    return FakeHW::LoadCalibrationOverrides();
  }
  void GetInstrumentLimits(InstrumentLimits* out) override {
    m_journal.Add("hw GetInstrumentLimits");
    FakeHW::GetInstrumentLimits(out);
  }

 private:
  FakeJournal& m_journal;
};

// The base product part whose set-up call, external-reference switch and
// deletion go to the journal; the switch answers as the factory says.
class JournalProduct : public DataManagerProduct {
 public:
  // The answers are copied here, so changing the factory's fields later does not alter a product
  // already made.
  JournalProduct(FakeJournal& journal, ReturnStatus externalRefStatus, std::int64_t extRefLockTimeMs)
      : m_journal(journal), m_externalRefStatus(externalRefStatus), m_extRefLockTimeMs(extRefLockTimeMs) {}
  ~JournalProduct() override { m_journal.Add("delete product"); }
  // Replaces the base work entirely: the entry is the whole effect.
  void GetProductData() override { m_journal.Add("product GetProductData"); }
  ReturnStatus SetExternalRefEnable(bool enable) override {
    m_journal.Add(enable ? "product SetExternalRefEnable(1)" : "product SetExternalRefEnable(0)");
    // Stored before the status is chosen: with an error in m_externalRefStatus, enabling returns
    // that error yet GetExternalRefEnable then reads true. Disabling returns noError in either
    // case.
    m_external = enable;
    return enable ? m_externalRefStatus : noError;
  }
  ReturnStatus GetExternalRefEnable(bool* out) override {
    if (out != nullptr) *out = m_external;
    return noError;
  }
  std::int64_t GetLastElapsedExtRefLockTimeMilliseconds() override { return m_extRefLockTimeMs; }

 private:
  FakeJournal& m_journal;
  ReturnStatus m_externalRefStatus;
  std::int64_t m_extRefLockTimeMs;
  bool m_external = false;
};

// A GNSS handler whose cycles the test runs.
class ThreadlessGNSSHandler : public GNSSHandler {
 public:
  using GNSSHandler::GNSSHandler;
  // Drops the caller's flag, so the manager can call Start as usual and the base is still told to
  // start no thread.
  void Start(bool) override { GNSSHandler::Start(false); }
};

std::string Family(std::int32_t family) { return "(" + std::to_string(family) + ")"; }

}  // namespace

FakeDeviceLayerFactory::FakeDeviceLayerFactory(std::shared_ptr<UsbKitBackend> backend, UsbWaitClock clock)
    : m_backend(std::move(backend)), m_clock(std::move(clock)) {
  // Copied from the member because the parameter has been moved from. The lambdas hold this copy
  // and not the factory, so a RefTimeClock handed out by ReferenceClock does not refer back to it.
  UsbWaitClock wait = m_clock;
  referenceClock.systemTime = [wait](std::int64_t* seconds, std::uint32_t* nanoseconds) {
    // Read once so that seconds and nanoseconds describe the same instant: 2500 ms gives
    // kFakeEpochSeconds + 2 and 500000000 ns.
    const std::uint64_t ms = wait.nowMs();
    *seconds = kFakeEpochSeconds + static_cast<std::int64_t>(ms / 1000u);
    *nanoseconds = static_cast<std::uint32_t>(ms % 1000u) * 1000000u;
  };
  referenceClock.processMs = [wait] { return wait.nowMs(); };
  // Rounds up to whole milliseconds: 1 ns and 1000000 ns both sleep 1 ms, 1000001 ns sleeps 2 ms,
  // and 0 stays 0. Rounding down would turn a short sleep into sleepMs(0).
  referenceClock.sleepNs = [wait](std::uint64_t ns) {
    wait.sleepMs(static_cast<std::uint32_t>((ns + 999999u) / 1000000u));
  };
}

FakeDeviceLayerFactory::~FakeDeviceLayerFactory() = default;

std::unique_ptr<cUSBController> FakeDeviceLayerFactory::CreateController(DataManagerBase* owner,
                                                                         const StreamingParameters& params,
                                                                         ConsumerSharedState* shared, bool simulated) {
  // Thrown before the counters move, so a refused attempt is not counted.
  if (throwOnController) throw std::runtime_error("controller refused by the test");
  // Counts both kinds: one plain and one simulated controller leave controllersMade at 2 and
  // simulatedControllersMade at 1.
  ++controllersMade;
  if (simulated) {
    ++simulatedControllersMade;
    return std::make_unique<cSimUSBController>(owner, params, shared, m_backend, m_clock);
  }
  return std::make_unique<cUSBController>(owner, params, shared, m_backend, m_clock);
}

std::unique_ptr<IConsumer> FakeDeviceLayerFactory::CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared,
                                                                  DataManagerBase& manager, bool simMode) {
  // The range check guards the indexing of consumers below; a refused slot leaves the stored
  // pointers as they were.
  if (!consumerObjects || slot < 0 || slot >= CONSUMER_COUNT) return nullptr;
  if (slot == CONSUMER_IQ && realIQConsumer) {
    auto iq = std::make_unique<IQConsumer>(&shared);
    // Taken before the return hands ownership to the caller; the other real consumers below follow
    // the same pattern.
    iqConsumer = iq.get();
    // Clears a RecordingConsumer pointer that an earlier manager may have left in this slot.
    consumers[slot] = nullptr;
    return iq;
  }
  // Needs both switches: with realIQStreamConsumer alone, this slot falls through to the recording
  // consumer. No typed pointer is kept for it.
  if (slot == CONSUMER_IQ_STREAM && realIQConsumer && realIQStreamConsumer) {
    consumers[slot] = nullptr;
    return std::make_unique<IQStreamConsumer>(&shared);
  }
  if (slot == CONSUMER_LUMO && realLumoConsumer) {
    auto lumo = std::make_unique<LUMOConsumer>(&shared, simMode);
    lumoConsumer = lumo.get();
    consumers[slot] = nullptr;
    return lumo;
  }
  if (slot == CONSUMER_AUDIO && realAudioConsumer) {
    auto audio = std::make_unique<AudioConsumer>(&shared);
    audioConsumer = audio.get();
    consumers[slot] = nullptr;
    return audio;
  }
  if (slot == CONSUMER_FILE && realFileConsumer) {
    auto file = std::make_unique<FileConsumer>(&shared, &manager);
    fileConsumer = file.get();
    consumers[slot] = nullptr;
    return file;
  }
  if (slot == CONSUMER_SWEPT && realSweptConsumer) {
    auto swept = std::make_unique<SweptConsumer>(&shared);
    sweptConsumer = swept.get();
    consumers[slot] = nullptr;
    return swept;
  }
  // Reached by slots whose switch is off and by slots that have no switch.
  auto made = std::make_unique<RecordingConsumer>(&shared, 0);
  consumers[slot] = made.get();
  return made;
}

std::unique_ptr<RFControlBase> FakeDeviceLayerFactory::CreateRFControl(DataManagerBase* manager,
                                                                       cUSBController* controller, bool simulated) {
  if (realRFControl) {
    rfControl = nullptr;
    std::unique_ptr<RFControlBase> real = DeviceLayerFactory::CreateRFControl(manager, controller, simulated);
    // The cast yields null if the default factory returned nothing or another kind of control, and
    // an empty synchronizedWait leaves the control's own wait in place.
    if (auto* rf = dynamic_cast<RFControl*>(real.get()); rf != nullptr && synchronizedWait) {
      rf->SetSynchronizedWait(synchronizedWait);
    }
    madeRFControl = real.get();
    return real;
  }
  auto rf = std::make_unique<FakeSeriesRFControl>(manager, controller, &journal);
  // The settings are copied into the control, so they must be set on the factory before the
  // manager connects.
  rf->minFPGAVersion = minFPGAVersion;
  rf->minFX3Version = minFX3Version;
  rf->fpgaMajor = fpgaMajor;
  rf->fpgaMinor = fpgaMinor;
  rf->gpifBusy = gpifBusy;
  rf->orlinFamilyObjects = orlinFamilyObjects;
  rfControl = rf.get();
  madeRFControl = rf.get();
  return rf;
}

cHW* FakeDeviceLayerFactory::CreateHW(std::int32_t family, DataManagerBase& manager, RFControlBase& rf) {
  if (!familyObjects) return nullptr;
  // Added before the object is built, so entries made during construction would follow it.
  journal.Add("new hw" + Family(family));
  if (defaultBexelObjects && family == cUSBController::FAMILY_BEXEL) {
    // The default model is not a FakeHW, so only madeHW can refer to it.
    hw = nullptr;
    madeHW = DeviceLayerFactory::CreateHW(family, manager, rf);
    return madeHW;
  }
  if (defaultOrlinObjects && family == cUSBController::FAMILY_ORLIN) {
    hw = nullptr;
    madeHW = DeviceLayerFactory::CreateHW(family, manager, rf);
    // The default factory makes the Orlin model for this family.
    if (madeHW != nullptr && orlinLockPollClock) {
      static_cast<VYXOrlin_API::cHWOrlin*>(madeHW)->SetLockPollClock(orlinLockPollClock);
    }
    return madeHW;
  }
  auto* made = new JournalHW(manager, &rf, journal);
  // Both answers are copied; a test that wants to change them after creation does so through hw.
  made->limits = limits;
  made->gnssInstalled = gnssInstalled;
  hw = made;
  madeHW = made;
  return made;
}

DataManagerProduct* FakeDeviceLayerFactory::CreateDataManagerProduct(std::int32_t family, RFControlBase& rf, cHW& made,
                                                                     CalibrationBase* cal) {
  if (!familyObjects) return nullptr;
  // The fake product does not receive cal, so for it this suffix is the sole trace of whether a
  // calibration was passed.
  journal.Add("new product" + Family(family) + (cal != nullptr ? " with calibration" : ""));
  // Tests the same switches as CreateHW, so with unchanged switches a default product part is
  // built on a default hardware model and not on a JournalHW.
  if ((defaultBexelObjects && family == cUSBController::FAMILY_BEXEL) ||
      (defaultOrlinObjects && family == cUSBController::FAMILY_ORLIN)) {
    product = DeviceLayerFactory::CreateDataManagerProduct(family, rf, made, cal);
    return product;
  }
  product = new JournalProduct(journal, externalRefStatus, extRefLockTimeMs);
  return product;
}

std::unique_ptr<AuxMonitor> FakeDeviceLayerFactory::CreateAuxMonitor(cUSBControlBase* controller) {
  std::unique_ptr<AuxMonitor> made = DeviceLayerFactory::CreateAuxMonitor(controller);
  auxMonitor = made.get();
  return made;
}

std::unique_ptr<GNSSHandler> FakeDeviceLayerFactory::CreateGNSSHandler(GNSSHandlerHost& host) {
  // Takes precedence over gnssClock and gnssHandlerThread, which are then ignored. A null result
  // is passed on and stored as null.
  if (makeGnssHandler) {
    std::unique_ptr<GNSSHandler> made = makeGnssHandler(host);
    gnssHandler = made.get();
    return made;
  }
  // hostSeconds decides for the whole clock. The two clocks are not merged, so a test that sets
  // hostSeconds supplies the rest of gnssClock too.
  const GNSSHandlerClock clock = gnssClock.hostSeconds ? gnssClock : GNSSHandlerClock::System();
  std::unique_ptr<GNSSHandler> made = gnssHandlerThread ? std::make_unique<GNSSHandler>(host, clock)
                                                        : std::make_unique<ThreadlessGNSSHandler>(host, clock);
  gnssHandler = made.get();
  return made;
}

DiagnosticsBase* FakeDeviceLayerFactory::CreateDiagnostics(std::int32_t family, DataManagerBase& manager,
                                                           RFControlBase& rf, IQConsumer* iq) {
  if (!familyObjects) return nullptr;
  journal.Add("new diagnostics" + Family(family));
  if (defaultBexelDiagnostics && family == cUSBController::FAMILY_BEXEL) {
    diagnostics = nullptr;
    // The IQ consumer goes to the default self tests alone; FakeDiagnostics is built without it.
    madeDiagnostics = DeviceLayerFactory::CreateDiagnostics(family, manager, rf, iq);
    return madeDiagnostics;
  }
  diagnostics = new FakeDiagnostics(manager, rf, &journal);
  madeDiagnostics = diagnostics;
  return diagnostics;
}

CalibrationBase* FakeDeviceLayerFactory::CreateCalibration(std::int32_t family, DataManagerBase& manager,
                                                           RFControlBase& rf, cHW& made, cUSBControlBase& controller,
                                                           IQConsumerInterface* iq) {
  if (!familyObjects) return nullptr;
  journal.Add("new calibration" + Family(family));
  // Independent of the hardware switches, so a default calibration can be given a fake hardware
  // model.
  if ((defaultBexelCalibration && family == cUSBController::FAMILY_BEXEL) ||
      (defaultOrlinCalibration && family == cUSBController::FAMILY_ORLIN)) {
    calibration = nullptr;
    madeCalibration = DeviceLayerFactory::CreateCalibration(family, manager, rf, made, controller, iq);
    return madeCalibration;
  }
  // FakeCalibration needs an object where iq may be null, for example when the IQ slot holds no
  // real consumer, so the factory's own m_iqConsumer stands in.
  calibration = new FakeCalibration(manager, rf, made, controller, iq != nullptr ? *iq : m_iqConsumer, &journal);
  madeCalibration = calibration;
  return calibration;
}

}  // namespace VYX_API::test
