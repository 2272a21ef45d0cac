/*
 * Picks the concrete class for each part of the device layer from a family code, a simulation flag
 * or a consumer slot. The arguments dictate the order of the calls: the RF control takes the
 * controller, the hardware model takes the RF control, the calibration takes all three, and the
 * product takes the RF control and the hardware model, for Orlin also the calibration. The family
 * objects come back as raw pointers that the caller has to delete, the other parts as unique_ptr.
 */
#include "api/manager/DeviceLayerFactory.h"

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/consumers/LUMOConsumer.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/SimRFControl.h"
#include "api/manager/IConsumer.h"
#include "api/manager/cDataManager.h"
#include "api/swept/SweptConsumer.h"
#include "api/usb/cSimUSBController.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/bexel/hw/DataManagerBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/orlin/DataManagerOrlin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYX_API {

DeviceLayerFactory::~DeviceLayerFactory() = default;

std::unique_ptr<cUSBController> DeviceLayerFactory::CreateController(DataManagerBase* owner,
                                                                     const StreamingParameters& params,
                                                                     ConsumerSharedState* shared, bool simulated) {
  // The simulated controller is returned through its base class, so the caller works with either
  // kind in the same way.
  if (simulated) return std::make_unique<cSimUSBController>(owner, params, shared);
  return std::make_unique<cUSBController>(owner, params, shared);
}

std::unique_ptr<RFControlBase> DeviceLayerFactory::CreateRFControl(DataManagerBase* manager,
                                                                   cUSBController* controller, bool simulated) {
  // The flag is separate from the one given to CreateController; nothing here checks that the
  // controller was made with the same one.
  if (simulated) return std::make_unique<SimRFControl>(manager, controller);
  return std::make_unique<RFControl>(manager, controller);
}

cHW* DeviceLayerFactory::CreateHW(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl) {
  // Two separate tests and no default family: FAMILY_OTHER, for example, passes both and ends at
  // null.
  if (family == cUSBController::FAMILY_BEXEL) return new VYXBexel_API::cHWBexel(manager, rfControl);
  if (family == cUSBController::FAMILY_ORLIN) return new VYXOrlin_API::cHWOrlin(manager, rfControl);
  return nullptr;
}

DataManagerProduct* DeviceLayerFactory::CreateDataManagerProduct(std::int32_t family, RFControlBase& rfControl,
                                                                 cHW& hw, CalibrationBase* calibration) {
  // Bexel ignores the calibration argument, so its product can be built with or without an engine.
  if (family == cUSBController::FAMILY_BEXEL) return new VYXBexel_API::DataManagerBexel(rfControl, hw);
  // The Orlin part chooses the band plan from the engine's tables: none without it.
  if (family == cUSBController::FAMILY_ORLIN && calibration != nullptr) {
    // The product takes the engine by reference, which is why the pointer is tested first; an
    // Orlin call with a null calibration falls through to the null below.
    return new VYXOrlin_API::DataManagerOrlin(rfControl, hw, *calibration);
  }
  return nullptr;
}

DiagnosticsBase* DeviceLayerFactory::CreateDiagnostics(std::int32_t family, DataManagerBase& manager,
                                                       RFControlBase& rfControl, IQConsumer* iqConsumer) {
  // The self tests read raw converter samples through the IQ block consumer.
  if (family != cUSBController::FAMILY_BEXEL || iqConsumer == nullptr) return nullptr;
  // The consumer is passed by reference, so the null test above has to come first.
  auto* diagnostics = new VYXBexel_API::cDiagnosticsBexel(manager, rfControl, *iqConsumer);
  // The controller of the interface library's own manager is a cUSBController.
  if (auto* owner = dynamic_cast<cDataManager*>(&manager)) {
    // The check keeps a plain pointer to the manager, which must therefore still exist whenever
    // the check is called. It looks the controller up on each call instead of remembering it, so
    // it follows a controller that is replaced, and it answers false while there is none.
    diagnostics->SetConnectionCheck([owner] {
      return owner->GetUSBController() != nullptr && owner->USBController()->IsConnected();
    });
  }
  return diagnostics;
}

std::unique_ptr<IConsumer> DeviceLayerFactory::CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared,
                                                              DataManagerBase& manager, bool simMode) {
  // Each consumer gets the address of the same shared record. Only the Lumo consumer needs the
  // simulation flag and only the file consumer the manager. CONSUMER_COUNT, or a number outside
  // the enum, matches no test and gives null.
  if (slot == CONSUMER_IQ) return std::make_unique<IQConsumer>(&shared);
  if (slot == CONSUMER_IQ_STREAM) return std::make_unique<IQStreamConsumer>(&shared);
  if (slot == CONSUMER_LUMO) return std::make_unique<LUMOConsumer>(&shared, simMode);
  if (slot == CONSUMER_AUDIO) return std::make_unique<AudioConsumer>(&shared);
  if (slot == CONSUMER_FILE) return std::make_unique<FileConsumer>(&shared, &manager);
  if (slot == CONSUMER_SWEPT) return std::make_unique<SweptConsumer>(&shared);
  return nullptr;
}

CalibrationBase* DeviceLayerFactory::CreateCalibration(std::int32_t family, DataManagerBase& manager,
                                                       RFControlBase& rfControl, cHW& hw, cUSBControlBase& controller,
                                                       IQConsumerInterface* iqConsumer) {
  // Tested before anything is made, so a family without an engine does not create the shared
  // default consumer below either.
  if (family != cUSBController::FAMILY_BEXEL && family != cUSBController::FAMILY_ORLIN) return nullptr;
  // Without an IQ block consumer the engine still holds the calibration;
  // its captures then answer "not supported".  Never destroyed: the engine
  // may still hold it while the process exits.
  static IQConsumerInterface* const noCaptures = new IQConsumerInterface();
  // The engine takes a reference and cannot be given null. The default object is made once per
  // process, so two engines built without a consumer refer to the same one.
  IQConsumerInterface& captures = iqConsumer != nullptr ? *iqConsumer : *noCaptures;
  if (family == cUSBController::FAMILY_ORLIN) {
    // Kept under its own type until the record limit is set. The limit is handed over as a
    // function, not as a number, so the engine gets the value in force at the moment it asks.
    auto* engine = new VYXOrlin_API::cCalibrationOrlin(manager, rfControl, hw, controller, captures);
    // Its captures go through the IQ block consumer, whose longest record
    // bounds them.
    engine->SetRecordTimeLimit([] { return IQRecordTimeLimit::Get(); });
    return engine;
  }
  // Only Bexel can get here: the first test let two families through and the Orlin branch has
  // returned.
  return new VYXBexel_API::cCalibrationBexel(manager, rfControl, hw, controller, captures);
}

std::unique_ptr<AuxMonitor> DeviceLayerFactory::CreateAuxMonitor(cUSBControlBase* controller) {
  return std::make_unique<AuxMonitor>(controller);
}

std::unique_ptr<GNSSHandler> DeviceLayerFactory::CreateGNSSHandler(GNSSHandlerHost& host) {
  return std::make_unique<GNSSHandler>(host);
}

RefTimeClock DeviceLayerFactory::ReferenceClock() { return RefTimeClock::System(); }

}  // namespace VYX_API
