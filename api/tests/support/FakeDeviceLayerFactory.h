#pragma once
// The device manager's factory for tests: controllers on a given USB kit
// backend (the emulated bus behind a recording tap) with a given wait clock,
// the RF control with a stand-in family set-up (FakeSeriesRFControl), family
// objects from the fakes (FakeHW, FakeCalibration, FakeDiagnostics and a
// plain DataManagerProduct), each creation, the post-connect calls and each
// deletion recorded in one journal, and a RecordingConsumer in every
// consumer slot (block size 0 until the manager's run plan sets one), or, with
// realIQConsumer, the real IQ block consumer in the IQ slot (realLumoConsumer:
// the real Lumo consumer in the Lumo slot, and so on for the others).  With familyObjects false it answers
// null for every family object, as a build without the device libraries
// does.  Install it with cDataManager::SetFactory. Not thread-safe.
#include <cstdint>
#include <functional>
#include <memory>

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/LUMOConsumer.h"
#include "api/hardware/GNSSHandler.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/swept/SweptConsumer.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDiagnostics.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeJournal.h"
#include "api/tests/support/FakeSeriesRFControl.h"
#include "api/tests/support/RecordingConsumer.h"
#include "api/usb/UsbWaitClock.h"
#include "devices/common/HardwareRecords.h"
#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API::test {

class FakeDeviceLayerFactory : public DeviceLayerFactory {
 public:
  FakeDeviceLayerFactory(std::shared_ptr<UsbKitBackend> backend, UsbWaitClock clock);
  ~FakeDeviceLayerFactory() override;

  FakeJournal journal;
  bool familyObjects = true;
  // False: no consumer in any slot, as in a build without the consumers.
  bool consumerObjects = true;
  // True: the IQ slot gets the real IQ block consumer (on the steady clock)
  // instead of a recording consumer.
  bool realIQConsumer = false;
  // The real IQ block consumer made last (owned by its manager), when realIQConsumer.
  IQConsumer* iqConsumer = nullptr;
  // With realIQConsumer, the real IQ streaming consumer in the IQ streaming slot as well.
  bool realIQStreamConsumer = false;
  // True: the Lumo slot gets the real Lumo consumer (with the manager's
  // simulation flag) instead of a recording consumer.
  bool realLumoConsumer = false;
  // The real Lumo consumer made last (owned by its manager), when realLumoConsumer.
  LUMOConsumer* lumoConsumer = nullptr;
  // True: the audio slot gets the real audio consumer (with the sink the
  // audio setting asks for).
  bool realAudioConsumer = false;
  // The real audio consumer made last (owned by its manager), when realAudioConsumer.
  AudioConsumer* audioConsumer = nullptr;
  // True: the file slot gets the real raw-frame recorder (over the manager).
  bool realFileConsumer = false;
  // The real recorder made last (owned by its manager), when realFileConsumer.
  FileConsumer* fileConsumer = nullptr;
  // True: the swept slot gets the real swept consumer (the manager's swept
  // IQ then runs); otherwise a recording consumer, and swept IQ finds none.
  bool realSweptConsumer = false;
  // The real swept consumer made last (owned by its manager), when realSweptConsumer.
  SweptConsumer* sweptConsumer = nullptr;
  // CreateController throws std::runtime_error (a failing kit, say).
  bool throwOnController = false;
  // Handed to every FakeSeriesRFControl made.
  double minFPGAVersion = 0.0;
  double minFX3Version = 0.0;
  unsigned fpgaMajor = 3;
  unsigned fpgaMinor = 125;
  bool gpifBusy = false;
  bool orlinFamilyObjects = false;
  // What the fake product part answers to SetExternalRefEnable(true) (its
  // external select stays on either way, as a real one's does); each of its
  // SetExternalRefEnable calls is journalled.
  ReturnStatus externalRefStatus = noError;
  // What the fake product part answers as the last external-reference lock time (ms).
  std::int64_t extRefLockTimeMs = 0;
  // True: the Bexel/Cazmir hardware model and product part come from the
  // default factory (cHWBexel, DataManagerBexel, journalled as "new hw(1)" and
  // "new product(1)"); calibration and self tests stay the fakes.
  bool defaultBexelObjects = false;
  // True: the Orlin hardware model and product part come from the default
  // factory (cHWOrlin and DataManagerOrlin on the calibration made before it,
  // journalled as "new hw(0)" and "new product(0) with calibration");
  // calibration and self tests stay the fakes.  With orlinLockPollClock set,
  // the model's LO1 lock poll reads that clock (microseconds) instead of the
  // steady clock.
  bool defaultOrlinObjects = false;
  std::function<std::int64_t()> orlinLockPollClock;
  // True: the Bexel/Cazmir calibration engine comes from the default factory
  // (cCalibrationBexel, journalled as "new calibration(1)"), kept in
  // madeCalibration; calibration stays null.
  bool defaultBexelCalibration = false;
  // True: the Bexel/Cazmir self tests come from the default factory
  // (cDiagnosticsBexel on the manager's IQ block consumer, journalled as "new
  // diagnostics(1)"), kept in madeDiagnostics; diagnostics stays null.
  bool defaultBexelDiagnostics = false;
  // True: the Orlin calibration engine comes from the default factory
  // (cCalibrationOrlin, journalled as "new calibration(0)"), kept in
  // madeCalibration; calibration stays null.
  bool defaultOrlinCalibration = false;
  // True: the RF control is the real one (DeviceLayerFactory::CreateRFControl,
  // with its own family set-up and component initialisation), kept in
  // madeRFControl; rfControl stays null and the FakeSeriesRFControl knobs
  // above (versions, GPIF, Orlin objects) do not apply.
  bool realRFControl = false;
  // With realRFControl, the wait of its synchronised sleeps when set (the
  // steady clock while empty).
  std::function<void(unsigned milliseconds)> synchronizedWait;
  // What the fake hardware models answer to GetGNSSInstalled.
  bool gnssInstalled = false;
  // The clocks of every GNSS handler made (the system's while hostSeconds is empty).
  GNSSHandlerClock gnssClock;
  // False: the handlers made start no thread of their own (Start runs as
  // Start(false)); the test runs their cycles.
  bool gnssHandlerThread = true;
  // When set, makes every GNSS handler in place of the above (null: the
  // manager is left without one).
  std::function<std::unique_ptr<GNSSHandler>(GNSSHandlerHost& host)> makeGnssHandler;
  // The auxiliary-data monitor and the GNSS handler made last (owned by their manager).
  AuxMonitor* auxMonitor = nullptr;
  GNSSHandler* gnssHandler = nullptr;
  // What the hardware objects report as their limits (those of a 6.2 GHz
  // instrument with a 112 MS/s ADC).
  InstrumentLimits limits{40e6, 100.0, 6.2e9, 9e3, 112e6, 1.5e9, 40e6, 0.0, 1024, 15.0, 10e6, 6.2e9};

  // The objects made last (owned by the manager that took them; stale once it is deleted).
  FakeSeriesRFControl* rfControl = nullptr;
  RFControlBase* madeRFControl = nullptr;  // the RF control made last, whichever kind
  FakeHW* hw = nullptr;            // null while the default factory made the hardware model
  cHW* madeHW = nullptr;           // the hardware model made last, whichever factory made it
  DataManagerProduct* product = nullptr;
  FakeCalibration* calibration = nullptr;
  CalibrationBase* madeCalibration = nullptr;  // the calibration made last, whichever factory made it
  FakeDiagnostics* diagnostics = nullptr;
  DiagnosticsBase* madeDiagnostics = nullptr;  // the self tests made last, whichever factory made them
  RecordingConsumer* consumers[DeviceLayerFactory::CONSUMER_COUNT] = {};
  int controllersMade = 0;
  int simulatedControllersMade = 0;
  // The clocks of every manager's reference time: calendar time kFakeEpochSeconds plus the
  // wait clock's milliseconds, sleeps that move the wait clock, the process clock on it.
  // RefTimeClock::System() puts a manager on real time.
  static constexpr std::int64_t kFakeEpochSeconds = 1700000000;
  RefTimeClock referenceClock;

  std::unique_ptr<cUSBController> CreateController(DataManagerBase* owner, const StreamingParameters& params,
                                                   ConsumerSharedState* shared, bool simulated) override;
  std::unique_ptr<IConsumer> CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared, DataManagerBase& manager,
                                            bool simMode) override;
  std::unique_ptr<RFControlBase> CreateRFControl(DataManagerBase* manager, cUSBController* controller,
                                                 bool simulated) override;
  cHW* CreateHW(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl) override;
  DataManagerProduct* CreateDataManagerProduct(std::int32_t family, RFControlBase& rfControl, cHW& hw,
                                               CalibrationBase* calibration) override;
  DiagnosticsBase* CreateDiagnostics(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl,
                                     IQConsumer* iqConsumer) override;
  CalibrationBase* CreateCalibration(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl, cHW& hw,
                                     cUSBControlBase& controller, IQConsumerInterface* iqConsumer) override;
  std::unique_ptr<AuxMonitor> CreateAuxMonitor(cUSBControlBase* controller) override;
  std::unique_ptr<GNSSHandler> CreateGNSSHandler(GNSSHandlerHost& host) override;
  RefTimeClock ReferenceClock() override { return referenceClock; }

 private:
  std::shared_ptr<UsbKitBackend> m_backend;
  UsbWaitClock m_clock;
  FakeIQConsumer m_iqConsumer;
};

}  // namespace VYX_API::test
