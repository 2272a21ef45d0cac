#pragma once
// Where the device manager gets the parts it does not make itself: the USB
// controller (live or simulated, on the process's USB kit backend), the RF
// control over it, and the device-family objects (hardware model, product
// part of the manager, calibration engine, self tests), which the device
// libraries build with their exported constructors.  The manager owns what
// it is handed and deletes it through the virtual destructors.
//
// One factory serves the whole process (cDataManager::SetFactory); tests
// install their own to wire the emulator in directly and to supply family
// objects.  Every call comes from the thread that creates, connects or
// deletes the manager.
//
// A family object the factory cannot build is answered with null: the
// manager then treats the family as missing (see cDataManager::Connect).
#include <cstdint>
#include <memory>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/RefTime.h"
#include "api/usb/StreamingParameters.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class AuxMonitor;
class CalibrationBase;
class DataManagerBase;
class DataManagerProduct;
class DiagnosticsBase;
class GNSSHandler;
class GNSSHandlerHost;
class IConsumer;
class IQConsumer;
class IQConsumerInterface;
class RFControlBase;
class cHW;
class cUSBControlBase;
class cUSBController;

class DEVICE_EXPORT DeviceLayerFactory {
 public:
  // The manager's six frame consumers, in the order in which it makes them
  // and registers them with the producer.
  enum ConsumerSlot : int {
    CONSUMER_IQ = 0,         // IQ blocks
    CONSUMER_IQ_STREAM = 1,  // IQ streaming
    CONSUMER_LUMO = 2,
    CONSUMER_AUDIO = 3,
    CONSUMER_FILE = 4,       // raw-frame recording
    CONSUMER_SWEPT = 5,      // swept acquisitions
    CONSUMER_COUNT = 6,
  };

  DeviceLayerFactory() = default;
  DeviceLayerFactory(const DeviceLayerFactory&) = delete;
  DeviceLayerFactory& operator=(const DeviceLayerFactory&) = delete;
  virtual ~DeviceLayerFactory();

  // The controller of a manager (owner) or of a search or reset (owner null):
  // cSimUSBController when simulated, else cUSBController, both on the
  // process's USB kit backend.  params: where the frames come from; shared:
  // the manager's record that its producer and consumers share (null for a
  // search or reset).
  virtual std::unique_ptr<cUSBController> CreateController(DataManagerBase* owner, const StreamingParameters& params,
                                                           ConsumerSharedState* shared, bool simulated);
  // SimRFControl when simulated, else RFControl, over controller.
  virtual std::unique_ptr<RFControlBase> CreateRFControl(DataManagerBase* manager, cUSBController* controller,
                                                         bool simulated);

  // family: cUSBController::FAMILY_*.  The family objects (cHWBexel / cHWOrlin and their companions), built with
  // the device libraries' exported constructors: the hardware model and the
  // product part (DataManagerBexel / DataManagerOrlin) of both families; null
  // for the others.
  virtual cHW* CreateHW(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl);
  // calibration: the Orlin product takes the calibration built before it (no
  // product without one); null for Bexel/Cazmir.
  virtual DataManagerProduct* CreateDataManagerProduct(std::int32_t family, RFControlBase& rfControl, cHW& hw,
                                                       CalibrationBase* calibration);
  // The self tests (cDiagnosticsBexel for the Bexel/Cazmir family, null for
  // the others and without an IQ block consumer).  iqConsumer: the manager's
  // IQ block consumer, null when its slot holds another.
  virtual DiagnosticsBase* CreateDiagnostics(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl,
                                             IQConsumer* iqConsumer);
  // The consumer of a slot, on the manager's shared record; simMode: the
  // manager runs in simulation or playback.  Null for a slot this build has
  // no consumer for: the manager then leaves the slot empty and registers
  // nothing for it.
  virtual std::unique_ptr<IConsumer> CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared,
                                                    DataManagerBase& manager, bool simMode);
  // The calibration engine (cCalibrationBexel for the Bexel/Cazmir family,
  // null for the others); its constructor loads the calibration tables from
  // the instrument flash, so the manager builds it once that is mounted.
  virtual CalibrationBase* CreateCalibration(std::int32_t family, DataManagerBase& manager, RFControlBase& rfControl,
                                             cHW& hw, cUSBControlBase& controller, IQConsumerInterface* iqConsumer);
  // The auxiliary-data monitor of a Bexel/Cazmir connection, polling through
  // controller (not owned; null: it reads nothing); its thread not started.
  virtual std::unique_ptr<AuxMonitor> CreateAuxMonitor(cUSBControlBase* controller);
  // The GNSS handler of a connection over host (the manager's side of it,
  // which outlives the handler), on the system's clocks; its thread not started.
  virtual std::unique_ptr<GNSSHandler> CreateGNSSHandler(GNSSHandlerHost& host);
  // The clocks of the manager's reference time (the system's).
  virtual RefTimeClock ReferenceClock();
};

}  // namespace VYX_API
