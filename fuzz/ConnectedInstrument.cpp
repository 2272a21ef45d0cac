#include "fuzz/ConnectedInstrument.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/usb/cUSBController.h"
#include "fuzz/FuzzSupport.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/SystemClock.h"

namespace vyx::fuzz {

namespace {

using namespace VYX_API;

// The default factory with its live controllers on the harness's own bus.
class BusFactory : public DeviceLayerFactory {
 public:
  explicit BusFactory(std::shared_ptr<UsbKitBackend> backend) : m_backend(std::move(backend)) {}
  std::unique_ptr<cUSBController> CreateController(DataManagerBase* owner, const StreamingParameters& params,
                                                   ConsumerSharedState* shared, bool simulated) override {
    if (simulated) return DeviceLayerFactory::CreateController(owner, params, shared, true);
    return std::make_unique<cUSBController>(owner, params, shared, m_backend);
  }

 private:
  std::shared_ptr<UsbKitBackend> m_backend;
};

}  // namespace

ConnectedInstrument& ConnectedInstrument::Get() {
  // Never destroyed: the manager's threads may still read the bus at exit.
  static ConnectedInstrument* const instance = new ConnectedInstrument;
  return *instance;
}

ConnectedInstrument::ConnectedInstrument() {
  ::setenv("VYX_PROGRAMDATA", (ScratchDir() + "/programdata").c_str(), 1);
  // The audio goes nowhere: the machine's sound card is not the fuzzer's.
  ::setenv("AudioOutput", "null", 1);
  std::string error;
  m_bus = EmulatedBus::FromDescription(kDescription, std::make_shared<SystemClock>(), error);
  if (!m_bus) {
    std::fprintf(stderr, "emulated bus refused: %s\n", error.c_str());
    Fail("the emulated bus cannot be built", __FILE__, __LINE__);
  }
  cDataManager::SetFactory(std::make_shared<BusFactory>(std::make_shared<EmulatorBackend>(m_bus)));
  // The shortest IQ block memory (1 s of frames): the fuzzer's memory limit
  // holds the sanitizers' own as well.
  IQBLK_SetIQRecordMaximumTimeLength(1.0);
  const ReturnStatus status = DEVICE_Connect(0);
  if (status != 0) {
    std::fprintf(stderr, "DEVICE_Connect: %d %s\n", status, DEVICE_GetErrorString(status));
    Fail("the emulated instrument does not connect", __FILE__, __LINE__);
  }
  auto lock = m_bus->Lock();
  m_flash = m_bus->Instrument(0).Firmware().SystemFlash().Contents();
}

void ConnectedInstrument::RestoreFlash() {
  auto lock = m_bus->Lock();
  FlashMemory& flash = m_bus->Instrument(0).Firmware().SystemFlash();
  if (flash.Contents() != m_flash) flash.Load(0, m_flash);
}

void ConnectedInstrument::Quiesce() {
  // An input may not undo the connection, but the instrument may drop it.
  if (cDataManager::CheckConnection() != 0 && DEVICE_Connect(0) != 0)
    Fail("the emulated instrument does not connect again", __FILE__, __LINE__);
  IQSTREAM_Stop();
  AUDIO_Stop();
  IFSTREAM_SetEnable(false);
  LUMO_SetEnable(false);
  DEVICE_Stop();
  // A run of the next input is a plain IQ block unless it enables the
  // spectrum itself (a run with it enabled waits for a whole trace).
  SPECTRUM_SetEnable(false);
}

}  // namespace vyx::fuzz
