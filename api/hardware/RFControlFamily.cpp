// The family set-up of RF control: the series objects built through the
// device libraries' exported constructors, the capabilities read once, the
// chip drivers of each board, and the power-on initialisation of the chips.
#include <new>
#include <utility>

#include "api/hardware/ADC_ADT7411.h"
#include "api/hardware/ADC_LT2261.h"
#include "api/hardware/Attenuator_HMC624.h"
#include "api/hardware/Attenuator_HMC939A.h"
#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/CGen_ADF4001.h"
#include "api/hardware/CGen_ADF4106.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/DAC_AD5322.h"
#include "api/hardware/DAC_AD5680.h"
#include "api/hardware/DAC_LTC1661.h"
#include "api/hardware/External_SigGen.h"
#include "api/hardware/GPS_SL869v2.h"
#include "api/hardware/IFAttenuator_DAT31R5.h"
#include "api/hardware/IFAttenuator_HMC759LP3E.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/hardware/LFGain_AD8370.h"
#include "api/hardware/LO1_MAX2870.h"
#include "api/hardware/LO2_ADF4360.h"
#include "api/hardware/LO2_HMC704LP4E.h"
#include "api/hardware/LO2_HMC833LP6GE.h"
#include "api/hardware/LO_ADF5355.h"
#include "api/hardware/LO_LMX2571.h"
#include "api/hardware/LO_LMX2594.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/PLL_ADF4155.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/SmallChipMap.h"
#include "api/hardware/TempMon_DS1722.h"
#include "api/hardware/TempSense_LM95214.h"
#include "api/hardware/VoltMon_AD7888.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/hw/RFControlBexel.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cDefinitionsBexel.h"
#include "devices/common/RFControlProduct.h"
#include "devices/orlin/RFControlOrlin.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "devices/orlin/cDefinitionsOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {

namespace {

// The device libraries' objects are made for storage of these sizes; a layout
// that drifts from them fails the build here rather than overrunning at run
// time.
static_assert(sizeof(VYXOrlin_API::cControlRegistersOrlin) == RFControl::kRegisterMapBytes);
static_assert(sizeof(VYXBexel_API::cControlRegistersBexel) == RFControl::kRegisterMapBytes);
static_assert(sizeof(VYXOrlin_API::cDefinitionsOrlin) == RFControl::kDefinitionsBytes);
static_assert(sizeof(VYXBexel_API::cDefinitionsBexel) == RFControl::kDefinitionsBytes);
static_assert(sizeof(VYXOrlin_API::RFControlOrlin) == RFControl::kOrlinProductBytes);
static_assert(sizeof(VYXBexel_API::RFControlBexel) == RFControl::kBexelProductBytes);

// Allocates the contract's storage and runs the exported constructor in it.
// The storage is freed again when the constructor throws.  The object is
// later deleted through its virtual destructor, which hands the same size
// back (the static_asserts above keep the two equal).
template <class T, std::size_t Bytes, class... Args>
T* BuildInPlace(Args&&... args) {
  static_assert(sizeof(T) == Bytes, "storage of the contract size");
  // The block is exactly sizeof(T) because of the assert above, so a later delete through the
  // virtual destructor returns the size that was requested here.
  void* storage = ::operator new(Bytes);
  try {
    // The global placement form constructs T in the block just obtained and forwards the arguments
    // unchanged, so a reference argument such as the RFControlBase one reaches the constructor as
    // a reference.
    return ::new (storage) T(std::forward<Args>(args)...);
  } catch (...) {
    ::operator delete(storage);
    // Rethrowing means the caller's assignment never happens, so the member that was to receive
    // the object keeps its earlier value.
    throw;
  }
}

// Register bases of the monitor ADCs 1 to 5, and which of them sit on the module.
constexpr std::uint16_t kMonitorADCBase[5] = {0x2200, 0x2100, 0x2A00, 0x2B00, 0x2D00};
// Indexed in step with kMonitorADCBase: entry 2 pairs base 0x2A00 with true, so the third monitor
// ADC is built as one on the module. Both tables must be reordered together.
constexpr bool kMonitorADCOnModule[5] = {false, false, true, true, true};
constexpr std::uint16_t kTempSensorBase[2] = {0x2300, 0x2C00};

constexpr unsigned kAuxDAC1Code = 2000;
constexpr unsigned kRefOscDACCode = 2048;        // DAC121S101, mid-scale of 12 bits
constexpr unsigned kRefOscDAC18BitCode = 131072;  // DAC_AD5680, mid-scale of 18 bits
constexpr unsigned kOrlinRefOscDACCode = 0;

// Mailboxes of the sequencer's feature flags (platform 1 only).
constexpr unsigned kMailboxFirmwareFlag = 238;
constexpr unsigned kMailboxBulkSpi = 246;

constexpr std::uint8_t kLmx2594Revision = 9;
// Revisions below this get architecture 0 and the rest architecture 1, except kLmx2594Revision,
// which is tested first and gets architecture 2.
constexpr std::uint8_t kLmx2571FromRevision = 6;
constexpr std::uint8_t kDat31r5FromRevision = 3;

// Settings InitializeComponents gives the gain and attenuator chips.
constexpr double kIFGainDb = 17.0;
constexpr double kIFAttenuationDb = 17.0;

}  // namespace

// Drops the previous family's objects, then builds the product, register map and definitions
// before reading capabilities and creating the chip drivers. Family 0 takes the Orlin classes and
// family 1 the Bexel ones; for another number the old objects are still released and nothing is
// built in their place.
void RFControl::InitializeFamily(unsigned family) {
  RFC_LOG(LOG_TRACE, "RFControl::InitializeFamily(%u)", family);
  ReleaseFamilyObjects();
  if (family == 0) {
    // The product is constructed before this family's register map and definitions are assigned,
    // the reverse of the order for family 1, so its constructor cannot count on finding them.
    m_product = BuildInPlace<VYXOrlin_API::RFControlOrlin, kOrlinProductBytes>(static_cast<RFControlBase&>(*this));
    m_controlRegisters = BuildInPlace<VYXOrlin_API::cControlRegistersOrlin, kRegisterMapBytes>();
    m_definitions = BuildInPlace<VYXOrlin_API::cDefinitionsOrlin, kDefinitionsBytes>();
    CacheCapabilities();
    BuildOrlinChips();
  } else if (family == 1) {
    m_controlRegisters = BuildInPlace<VYXBexel_API::cControlRegistersBexel, kRegisterMapBytes>();
    m_definitions = BuildInPlace<VYXBexel_API::cDefinitionsBexel, kDefinitionsBytes>();
    m_product = BuildInPlace<VYXBexel_API::RFControlBexel, kBexelProductBytes>(static_cast<RFControlBase&>(*this));
    // Must come before BuildBexelChips, which chooses synthesizers, reference DAC and IF
    // attenuator by the cached m_pcbRevision.
    CacheCapabilities();
    DetectMFCModule();
    BuildBexelChips();
  }
}

void RFControl::CacheCapabilities() {
  // With this option set nothing is read from the device and the cached members keep the values
  // they already hold. The chip builders still run afterwards, so BuildBexelChips then decides by
  // that existing m_pcbRevision.
  if (GLOGGER().isSetCurrentOptionMask(OPT_MINIMAL_CONNECT)) return;

  // Each read is tried twice; what a second failure leaves is safe: PCB
  // revision 0 (never the failure value, whose low byte would pick another
  // board's synthesizers), FX3 version 0, both mailbox flags off.
  unsigned revision = QueryPCBRevision();
  if (revision == kRegisterReadFailed) revision = QueryPCBRevision();
  if (revision == kRegisterReadFailed) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::InitializeFamily - PCB revision not read, taken as 0");
    revision = 0;
  }
  // Only the low byte is kept: a reading of 0x0109 would be cached as 9. That is why the failure
  // value has to be replaced before this point.
  m_pcbRevision = static_cast<std::uint8_t>(revision);

  m_fx3Version = QueryFX3Version();
  // Zero doubles as the failure mark here, so a version of 0 is asked for once more and then
  // logged as not read.
  if (m_fx3Version == 0) m_fx3Version = QueryFX3Version();
  if (m_fx3Version == 0) RFC_LOG(LOG_ERROR, "ERROR: RFControl::InitializeFamily - FX3 version not read, taken as 0");

  const bool sequencer = GetPlatformType() == 1;
  // Reads one mailbox flag, with one retry. On platforms other than 1 it answers false without
  // touching a register, so both flags are off there.
  auto mailboxSet = [this, sequencer](unsigned id) {
    if (!sequencer) return false;
    std::uint32_t raw = readRegister(kScratchPadBase | id);
    if (raw == kRegisterReadFailed) raw = readRegister(kScratchPadBase | id);
    if (raw == kRegisterReadFailed) {
      RFC_LOG(LOG_ERROR, "ERROR: RFControl::InitializeFamily - mailbox %u not read, taken as 0", id);
      return false;
    }
    RFC_LOG(LOG_HW, "RFControl::ReadScratchPadU16(reg=0x%04x)=0x%x (%u)", id, raw & 0xFFFFu, raw & 0xFFFFu);
    // The low 16 bits must equal 1 exactly; the upper half is ignored. A raw 0x00050001 gives
    // true, while 0x00000003 gives false although its lowest bit is set.
    return (raw & 0xFFFFu) == 1u;
  };
  m_firmwareFlag238 = mailboxSet(kMailboxFirmwareFlag);
  m_bulkSpiEnabled = mailboxSet(kMailboxBulkSpi);
}

// The set is fixed and does not depend on the PCB revision. Members this family does not use are
// not assigned here, and InitializeComponents checks each chip pointer for null before using it.
void RFControl::BuildOrlinChips() {
  m_ifADC = new ADC_LT2261(this);
  m_tempSensor = new TempMon_DS1722(this);
  m_refOscDAC = new DAC_LTC1661(this, kOrlinRefOscDACCode);
  m_clockGenerator = new CGen_ADF4001(this);
  m_lo1 = new LO1_MAX2870(this);
  m_lo2 = new LO2_ADF4360(this);
  m_ifGain = new IFGain_ADL5201(this);
  m_lfGain = new LFGain_AD8370(this);
  m_rfAttenuator = new Attenuator_HMC624(this);
  m_voltageMonitor = new VoltMon_AD7888(this);
}

// Creates the drivers by board revision. Chip select masks and register addresses are looked up by
// position in the register map words, whereas the monitor ADCs and temperature sensors use the
// fixed bases above.
void RFControl::BuildBexelChips() {
  auto select = [this](int position) { return ChipSelectMaskOf(this, position); };
  auto registerAt = [this](int position) { return static_cast<std::uint16_t>(MapWord(position)); };

  m_ifADC = new ADC_LT2261(this);
  for (int i = 0; i < 5; ++i) m_monitorADC[i] = new ADC_ADT7411(this, kMonitorADCBase[i], kMonitorADCOnModule[i]);
  m_tempSensor = new TempSense_LM95214(this, kTempSensorBase[0]);
  m_tempSensor2 = new TempSense_LM95214(this, kTempSensorBase[1]);
  m_auxDAC1 = new DAC121S101(this, select(SmallChipMap::kAuxDAC1Select), kAuxDAC1Code);
  m_auxDAC2 = new DAC_AD5322(this, registerAt(SmallChipMap::kAuxDAC2Register));
  m_clockGenerator = new CGen_ADF4106(this);
  // The external generator exists only when the option is set; the on-board LO1 driver is created
  // below in either case.
  if (GLOGGER().isSetCurrentOptionMask(OPT_USE_EXTERNAL_LO1)) m_externalSigGen = new External_SigGen();

  // Tested for equality and before the threshold below, since 9 would otherwise also satisfy the
  // architecture 1 condition.
  if (m_pcbRevision == kLmx2594Revision) {
    m_loArchitecture = 2;
    m_lo1 = new LO_LMX2594(this, registerAt(LoSelectWords::kLO1WindowWord));
    m_lo2 = new LO2_HMC704LP4E(this);
    m_refOscDAC = new DAC_AD5680(this, select(SmallChipMap::kRefOscDACSelect), kRefOscDAC18BitCode);
  } else {
    // Revision 5 gives 0, while revisions 6 and 10 give 1. A revision that could not be read was
    // cached as 0 and so lands in architecture 0.
    m_loArchitecture = m_pcbRevision < kLmx2571FromRevision ? 0 : 1;
    // Only architecture 1 has this clock synthesizer; its presence is what later makes
    // InitializeComponents switch the LO1 clock on.
    if (m_loArchitecture == 1) m_lo1ClockSynth = new LO_LMX2571(this, select(LoSelectWords::kLO1ClockSynthSelectField));
    m_lo1 = new LO_ADF5355(this, LO_ADF5355::kSA, select(LoSelectWords::kLO1SelectField));
    m_lo1Pll = new PLL_ADF4155(this, select(LoSelectWords::kLO1PllSelectField));
    m_lo2 = new LO2_HMC833LP6GE(this);
    // Uses the same select position as the 18-bit DAC in the other branch, but a 12-bit part, so
    // the start code must be scaled to match: 2048 here against 131072 there, both half of full
    // range.
    m_refOscDAC = new DAC121S101(this, select(SmallChipMap::kRefOscDACSelect), kRefOscDACCode);
  }
  m_tgLO = new LO_ADF5355(this, LO_ADF5355::kTG, select(LoSelectWords::kTGLOSelectField));
  m_ifGain = new IFGain_ADL5201(this);
  // Independent of the LO choice: revisions 0 to 2 get the HMC759LP3E, and 3 upwards, including 9,
  // the DAT31R5.
  if (m_pcbRevision >= kDat31r5FromRevision) {
    m_ifAttenuator = new IFAttenuator_DAT31R5(this);
  } else {
    m_ifAttenuator = new IFAttenuator_HMC759LP3E(this);
  }
  m_rfAttenuator = new Attenuator_PE43704(this, select(SmallChipMap::kRFAttenuatorSelect));
  m_rfAttenuator2 = new Attenuator_PE43704(this, select(SmallChipMap::kRFAttenuator2Select));
  m_stepAttenuator = new Attenuator_HMC939A(this, registerAt(RegisterMapWords::kMfcRFAttenuator));
  m_gnssReceiver = new GPS_SL869v2(*this);
}

// Brings the built chips to their starting state. The null checks let one routine serve both
// families and all LO architectures. The product goes first, outside the transaction; chips and
// trigger settings follow inside it.
void RFControl::InitializeComponents() {
  RFC_LOG(LOG_TRACE, "RFControl::InitializeComponents");
  if (m_product != nullptr) m_product->InitializeProduct();
  // Without a manager this is null, and the synthesizers' Initialize calls below receive that
  // null.
  CalibrationBase* calibration =
      m_manager != nullptr ? static_cast<const DataManagerBase*>(m_manager)->GetCalibration() : nullptr;

  // Paired with closeTransaction at the end. There is no early return in between, and one added
  // later would have to close the transaction itself.
  openTransaction();
  for (iADC* adc : m_monitorADC) {
    if (adc != nullptr) adc->Initialize();
  }
  if (m_tempSensor != nullptr) m_tempSensor->Initialize();
  if (m_tempSensor2 != nullptr) m_tempSensor2->Initialize();
  if (m_refOscDAC != nullptr) m_refOscDAC->Initialize();
  if (m_auxDAC1 != nullptr) m_auxDAC1->Initialize();
  if (m_auxDAC2 != nullptr) m_auxDAC2->Initialize();
  if (m_clockGenerator != nullptr) m_clockGenerator->Initialize();

  if (m_lo1ClockSynth != nullptr) {
    // The clock is enabled and taken off bypass before its synthesizer is programmed, and all of
    // this precedes the initialisation of LO1 itself.
    SetLO1ClockEnable(true);
    SetLO1ClockBypass(false);
    m_lo1ClockSynth->Initialize(calibration);
  }
  SetLO1LockEn(true);
  // The order is LO2, LO1, then the LO1 PLL, which is absent on revision 9 and on Orlin boards.
  // The braced list compiles only while the three members share one pointer type.
  for (iLO* lo : {m_lo2, m_lo1, m_lo1Pll}) {
    if (lo != nullptr) lo->Initialize(calibration);
  }

  if (m_ifGain != nullptr) {
    m_ifGain->Initialize();
    // Each gain or attenuation is set after that chip's own Initialize, so the value given here is
    // the last one applied to it in this routine.
    m_ifGain->SetGain(kIFGainDb);
  }
  if (m_lfGain != nullptr) m_lfGain->Initialize();
  if (m_ifAttenuator != nullptr) {
    m_ifAttenuator->Initialize();
    m_ifAttenuator->SetAttenuation(kIFAttenuationDb);
  }
  if (m_rfAttenuator != nullptr) {
    m_rfAttenuator->Initialize();
    m_rfAttenuator->SetAttenuation(0.0, 0);
  }
  if (m_stepAttenuator != nullptr) {
    m_stepAttenuator->Initialize();
    m_stepAttenuator->SetAttenuation(0.0);
  }
  if (m_rfAttenuator2 != nullptr) {
    m_rfAttenuator2->Initialize();
    m_rfAttenuator2->SetAttenuation(0.0, 0);
  }

  // These settings are applied for both families whichever chips were built, and still belong to
  // the open transaction.
  SetDataInv(false);
  Set1PPsEnable(false);
  SetTriggerSource(0);
  SetTriggerTransition(1);
  SetIFPowerComputation(false);
  SetTriggerMode(0);
  SetTriggerDelay(0);
  SetSelGps1PpsMode(false);
  closeTransaction();
}

}  // namespace VYX_API
