// RF control's operations on the frequency-converter module of the
// Bexel/Cazmir high-band instruments: detection, kind and board revision,
// supplies, the latching 10 dB relay, the high-band path, amplifiers and
// switches, attenuator, preselector, mid-engine amplifier filter, LO1 band
// paths and the LO control DAC. Every register number, field and value word
// comes from the series register map (api/hardware/MfcMapWords.h).

#include <cmath>

#include "api/hardware/MfcMapWords.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

namespace {

using M = MfcMapWords;

// The board revision code of the 32 GHz module's revision A, whose
// preselector uses filter table A and which alone has x2 paths 0 and 1.
constexpr int kRevACode = Mfc32BoardRevision_RevA;
// The only 32 GHz revision with the mid-engine amplifier filter.
constexpr int kRevCCode = Mfc32BoardRevision_RevC;
// PCB revisions below this have neither the module interface bit 10 nor the LO1 output to the module.
constexpr unsigned kFirstMfcLO1PathPcbRevision = 8;
// Preselector paths: 0 bypass, 1 to 8 filters, 9 off; the 18 GHz module has filters 1 to 5.
constexpr int kPreselectorOff = 9;
// An answer of the getter and not a setting: SetMfcPreselectorPath() rejects 10 as an invalid
// parameter.
constexpr int kPreselectorUnknown = 10;
constexpr int kLastPreselectorFilter = 8;
constexpr int kLastPreselectorFilter18 = 5;
// Answer of the through/preamplifier getters for a field holding none of the paths.
constexpr int kNoThruPreampPath = 3;
// This scratch-pad word holds 1 for relay on and 0 for off. GetMFC10dBEnable() answers from it and
// not from the switch register.
constexpr unsigned kScratchPadRelayState = 231;

// The through/preamplifier path (0 to 2) whose code a field holds; the codes
// stand in the map from path 2 down to path 0, starting at path2Word.
int ThruPreampPathOf(const cControlRegisters& map, std::uint32_t value, int path2Word) {
  // The codes run downwards in the map, so path 0 is compared with the word at path2Word + 2, path
  // 1 with path2Word + 1 and path 2 with path2Word itself. The setters index with the same 2 -
  // path, and the two must stay in step.
  for (int path = 0; path <= 2; ++path) {
    if (value == static_cast<std::uint32_t>(map.Word(path2Word + 2 - path))) return path;
  }
  return kNoThruPreampPath;
}

}  // namespace

// ---- helpers ----

void RFControl::WriteMapField(int registerWord, int fieldWord, unsigned value) {
  // The descriptor is kept in a local because the register call takes its address.
  const FieldDescriptor field = MapField(fieldWord);
  writeRegisterField(MapWord(registerWord), &field, value);
}

std::uint32_t RFControl::ReadMapField(int registerWord, int fieldWord) {
  const FieldDescriptor field = MapField(fieldWord);
  return readRegisterField(MapWord(registerWord), &field);
}

// Callers use the answer to turn a request into an enable, so with the option set even a disable
// request switches the path on. The note is logged on each such call.
bool RFControl::ForcedOn(std::uint64_t option, const char* note) {
  if (!GLOGGER().isSetCurrentOptionMask(option)) return false;
  RFC_LOG(LOG_INFO_ALL, "%s", note);
  return true;
}

// ---- detection and identity ----

bool RFControl::IsMFCInterfacePresent() {
  if (m_controlRegisters == nullptr) return false;
  const std::uint32_t identity = readRegister(MapWord(M::kBoardIdentity));
  // The failure value must be ruled out before the bit tests, which would otherwise take it for
  // register contents.
  if (identity == kRegisterReadFailed) return false;
  if ((identity & MapField(M::kInterfaceBit15Field).Mask()) == 0u) return false;
  const FieldDescriptor pcb = MapField(M::kPCBRevisionField);
  // The remainder keeps the shift count below 32, since shifting a 32-bit value by 32 or more is
  // undefined in C++.
  const std::uint32_t revision = (identity & pcb.Mask()) >> (static_cast<unsigned>(pcb.lsb) % 32u);
  // Older boards are judged by bit 15 alone: revision 7 returns true here, while revision 8 must
  // also show bit 10.
  if (revision < kFirstMfcLO1PathPcbRevision) return true;
  return (identity & MapField(M::kInterfaceBit10Field).Mask()) != 0u;
}

bool RFControl::DetectMFCModule() {
  // Leaves before m_mfcPresent is assigned, so a minimal connect keeps whatever the member held
  // before.
  if (GLOGGER().isSetCurrentOptionMask(OPT_MINIMAL_CONNECT)) return false;
  OperationLock lock(*this);
  bool present = false;
  if (IsMFCInterfacePresent()) {
    // A pulse on the interface's pulse line, answered by the module.
    WriteMapField(M::kInterfaceControl, M::kInterfaceEnableField, 1);
    // The line is raised and lowered while the interface is enabled, and the answer is read before
    // the enable is taken away again. The lock taken above covers the whole sequence, so the steps
    // belong together in this order.
    WriteMapField(M::kInterfaceControl, M::kInterfacePulseField, 1);
    WriteMapField(M::kInterfaceControl, M::kInterfacePulseField, 0);
    const std::uint32_t answer = ReadMapField(M::kInterfaceControl, M::kInterfaceAnswerField);
    present = answer != kRegisterReadFailed && answer != 0u;
    WriteMapField(M::kInterfaceControl, M::kInterfaceEnableField, 0);
  }
  // Simulation only fills in for a module that did not answer; the real interface is still pulsed
  // first, and a real answer is kept as it is.
  const bool simulated = GLOGGER().isSetCurrentOptionMask(OPT_SIM_MFC_32GHz);
  if (!present && simulated) {
    RFC_LOG(LOG_INFO_ALL, "MFC not present, continuing with simulated MFC");
    present = true;
  }
  m_mfcPresent = present;
  // A simulated module can be present without a register map, so the map is tested again before
  // the identity is read.
  if (present && m_controlRegisters != nullptr) {
    const std::uint32_t identity = readRegister(MapWord(M::kIdentity));
    const bool identified =
        identity != kRegisterReadFailed && (identity & 0xFFFFu) == (MapWord(M::kIdentityWord) & 0xFFFFu);
    // The kind is probed when the low 16 bits of the identity match the map's word, or under
    // simulation. Otherwise m_mfc18GHzModule keeps its earlier value, although the module is still
    // reported as present.
    if (identified || simulated) ProbeMFC18GHzModulePresent();
  }
  return present;
}

// Decides between the 18 GHz and 32 GHz kinds and stores the answer in m_mfc18GHzModule, which the
// setters and getters below use to choose registers, fields and code words. A minimal connect
// returns without touching the member. A module that is not ready, a failed read and the 32 GHz
// simulation all store false, which means 32 GHz.
bool RFControl::ProbeMFC18GHzModulePresent() {
  RFC_LOG(LOG_HW, "RFControl::ProbeMFC18GHzModulePresent");
  if (GLOGGER().isSetCurrentOptionMask(OPT_MINIMAL_CONNECT)) return false;
  bool result = false;
  if (ModuleReady()) {
    const char* text = "MFC 32GHz module selected by simulation";
    if (!GLOGGER().isSetCurrentOptionMask(OPT_SIM_MFC_32GHz)) {
      const std::uint32_t kind = ReadMapField(M::kBoardId, M::k18GHzField);
      result = kind != kRegisterReadFailed && kind != 0u;
      text = result ? "MFC 18GHz module detected" : "MFC 32GHz module detected";
    }
    RFC_LOG(LOG_CONNECTION, "%s", text);
  }
  m_mfc18GHzModule = result;
  return result;
}

// Reads the revision afresh and stores it in m_mfcBoardRevision on each call, so a failed read or
// an unknown code replaces an earlier good value with Unknown. The preselector, the mid-engine
// filter and the LO1 x2 paths work from the stored value, so this has to run before them for the
// revision rules to apply.
MfcBoardRevision RFControl::GetMFCBoardRevision() {
  RFC_LOG(LOG_HW, "RFControl::GetMFCBoardRevision");
  MfcBoardRevision code = MfcBoardRevision_Unknown;
  // Tested before readiness, so the simulated revision is returned even when no module is ready.
  if (GLOGGER().isSetCurrentOptionMask(OPT_SIM_MFC_32GHz)) {
    RFC_LOG(LOG_INFO_ALL, "*** OPT_SIM_MFC_32GHZ active, returning Mfc32BoardRevision_RevC");
    code = Mfc32BoardRevision_RevC;
  } else if (ModuleReady()) {
    OperationLock lock(*this);
    // Kind is read from the board here and not taken from m_mfc18GHzModule, because the same
    // revision number means different boards: 1 is revision A on 18 GHz but the second revision on
    // 32 GHz.
    const std::uint32_t kind = ReadMapField(M::kBoardId, M::k18GHzField);
    const std::uint32_t field = ReadMapField(M::kBoardId, M::kRevisionField);
    if (kind == kRegisterReadFailed || field == kRegisterReadFailed) {
      RFC_LOG(LOG_ERROR, "ERROR: RFControl::GetMFCBoardRevision - MFC board identity could not be read");
    } else if (kind != 0u) {
      if (field == 1u) {
        code = Mfc18BoardRevision_RevA;
      } else if (field == 2u) {
        code = Mfc18BoardRevision_RevB;
      } else {
        RFC_LOG(LOG_ERROR, "Unknown MFC 18GHz board revision, %d", static_cast<int>(field));
      }
    } else if (field <= 2u) {
      // Field values 0 to 2 are added to the revision A code, which relies on the 32 GHz
      // enumerators being consecutive and in board order.
      code = static_cast<MfcBoardRevision>(Mfc32BoardRevision_RevA + static_cast<int>(field));
    } else {
      RFC_LOG(LOG_ERROR, "Unknown MFC 32GHz board revision, %d", static_cast<int>(field));
    }
  }
  m_mfcBoardRevision = code;
  return code;
}

double RFControl::GetMFCFPGAVersion() {
  if (!ModuleReady()) return 0.0;
  RFC_LOG(LOG_HW, "RFControl::GetMFCFPGAVersion");
  const std::uint32_t version = ReadMapField(M::kFpgaVersion, M::kFpgaVersionField);
  if (version == kRegisterReadFailed) return 0.0;
  const unsigned major = (version >> 8) & 0xFFu;
  const unsigned minor = version & 0xFFu;
  // The minor byte counts thousandths, so 0x0203 gives 2 + 3 / 1000 = 2.003. The largest minor,
  // 255, adds 0.255 and cannot reach the next major number.
  const double result = major + minor / 1000.0;
  RFC_LOG(LOG_HW, "RFControl::GetMFCFPGAVersion major %d, minor %d, ver %1.3f", major, minor, result);
  return result;
}

// ---- supplies ----

void RFControl::SetMFCPowerSuppliesEnable(bool enable) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCPowerSuppliesEnable(%d)", enable ? 1 : 0);
  const int reg = m_mfc18GHzModule ? M::kSupplies18 : M::kSupplies32;
  const unsigned on = MapWord(m_mfc18GHzModule ? M::kSuppliesOn18Word : M::kSuppliesOn32Word);
  // The whole register is written, so this also replaces the amplifier fields that share it.
  // Individual amplifiers are therefore set after the supplies, and switching the supplies off
  // clears those fields too.
  writeRegister(MapWord(reg), enable ? on : 0u);
}

bool RFControl::GetMFCPowerSuppliesEnable() {
  if (!ModuleReady()) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCPowerSuppliesEnable");
  const int reg = m_mfc18GHzModule ? M::kSupplies18 : M::kSupplies32;
  const unsigned on = MapWord(m_mfc18GHzModule ? M::kSuppliesOn18Word : M::kSuppliesOn32Word);
  const std::uint32_t value = readRegister(MapWord(reg));
  // The whole register must equal the on word. If an amplifier field is later changed to differ
  // from that word, the answer becomes false although other supplies are still on.
  return value != kRegisterReadFailed && value == on;
}

// ---- the 10 dB relay ----

void RFControl::SetMFC10dBEnable(bool enable, bool force) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFC10dBEnable(%d)", enable ? 1 : 0);
  OperationLock lock(*this);
  // A relay already recorded in the wanted state is not pulsed again. The record lives in the
  // scratch pad, so force is the way to drive the relay when that record may not match its
  // position.
  if (!force && enable == GetMFC10dBEnable()) return;
  const unsigned reg = MapWord(M::kSwitches);
  const std::uint32_t current = readRegister(reg);
  if (current == kRegisterReadFailed) {
    // Rewriting the whole register from a failed read would throw every switch of the module.
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::SetMFC10dBEnable - switch register not read, relay left unchanged");
    return;
  }
  const unsigned clearMask = MapWord(m_mfc18GHzModule ? M::kRelayClearMask18Word : M::kRelayClearMask32Word);
  // Clears the relay's bits as the map's mask for this module names them and keeps the other
  // switches as they were read, within the 16-bit register.
  const std::uint32_t base = current & ~clearMask & 0xFFFFu;
  std::uint32_t state = 0;
  // The state bits differ by module: 32 GHz has one field for on and another for off, while 18 GHz
  // has a field for off and leaves the state at 0 for on.
  if (enable && !m_mfc18GHzModule) state = MapField(M::kRelayOnState32Field).Mask();
  if (!enable) state = MapField(m_mfc18GHzModule ? M::kRelayOffState18Field : M::kRelayOffState32Field).Mask();
  const std::uint32_t coil = MapField(enable ? M::kRelaySetCoilField : M::kRelayResetCoilField).Mask();
  // The coil bit is set with the new state, then the second write drops the coil bit and leaves
  // the state standing. The pause request between the two writes is what gives the coil its pulse
  // time, so the three steps must stay in this order.
  writeRegister(reg, base | state | coil);
  WriteScratchPadU16(kMailboxSequencerPauseMs, kControlLinePulseMs);
  writeRegister(reg, base | state);
  // Recorded last, after both switch writes have been issued. The early return on a failed read
  // leaves the old record in place, matching the relay that was not moved.
  WriteScratchPadU16(kScratchPadRelayState, enable ? 1u : 0u);
}

bool RFControl::GetMFC10dBEnable() {
  if (!ModuleReady()) return false;
  // Any value other than 1 counts as off, including a word that was never written by
  // SetMFC10dBEnable().
  return ReadScratchPadU16(kScratchPadRelayState) == 1u;
}

// Both attenuator name pairs drive the same relay without force, so a repeated request through
// either name causes no new pulse.
void RFControl::SetMFC10dBAttenuator(bool enable) { SetMFC10dBEnable(enable, false); }
bool RFControl::GetMFC10dBAttenuator() { return GetMFC10dBEnable(); }
void RFControl::SetMFC10dBAttenuatorAlt(bool enable) { SetMFC10dBEnable(enable, false); }
bool RFControl::GetMFC10dBAttenuatorAlt() { return GetMFC10dBEnable(); }

// ---- high-band path ----

void RFControl::SetMFCHighBandSelect(bool enable) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCHighBandSelect(%d)", enable ? 1 : 0);
  if (m_mfc18GHzModule) {
    // Field and code words come in separate sets for the two modules, so the field and its on and
    // off words must be chosen together.
    WriteMapField(M::kSwitches, M::kHighBand18Field, MapWord(enable ? M::kHighBandOn18Word : M::kHighBandOff18Word));
  } else {
    WriteMapField(M::kSwitches, M::kHighBand32Field, MapWord(enable ? M::kHighBandOn32Word : M::kHighBandOff32Word));
  }
}

bool RFControl::GetMFCHighBandSelect() {
  if (!ModuleReady()) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCHighBandSelect");
  const std::uint32_t value =
      ReadMapField(M::kSwitches, m_mfc18GHzModule ? M::kHighBand18Field : M::kHighBand32Field);
  // Compared with the on word and not with zero, since off has a code word of its own. A field
  // holding neither code reads as off.
  return value != kRegisterReadFailed && value == MapWord(m_mfc18GHzModule ? M::kHighBandOn18Word : M::kHighBandOn32Word);
}

void RFControl::SetMFCHighBandPath(bool enable) {
  if (!ModuleReady()) return;
  // Held over both steps so that another operation cannot come between the module's switch and the
  // instrument's IF and LO1 switches. SetMFCIFSW2SelectMFC() takes the lock again inside, so it
  // must allow nesting.
  OperationLock lock(*this);
  SetMFCHighBandSelect(enable);
  SetMFCIFSW2SelectMFC(enable);
}

// True when both switches point to the module. The LO1 output, which the setter moves as well, is
// not checked here.
bool RFControl::GetMFCHighBandPath() { return GetMFCHighBandSelect() && GetMFCIFSW2SelectMFC(); }

void RFControl::SetMFCIFSW2SelectMFC(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetMFCIFSW2SelectMFC(%d)", enable ? 1 : 0);
  if (ForcedOn(OPT_FORCE_MFC_IF_SW2, "OPT_FORCE_MFC_IF_SW2 forcing MFC")) enable = true;
  // The switch sits in the register of module paths and is guarded by the register map alone, so
  // unlike the module setters it can be moved without a ready module.
  if (!HaveRegisterMap("SetMFCIFSW2SelectMFC")) return;
  OperationLock lock(*this);
  WriteMapField(M::kMfcPaths, M::kMFCIFSW2SelectMFCField, enable ? 1u : 0u);
  // The LO1 output follows the value after forcing, so OPT_FORCE_MFC_IF_SW2 also brings the LO1
  // output to the module on boards that have that path.
  SetLO1OutMFCPathSelect(enable);
}

bool RFControl::GetMFCIFSW2SelectMFC() {
  return NamedFieldSet("GetMFCIFSW2SelectMFC", M::kMfcPaths, M::kMFCIFSW2SelectMFCField);
}

void RFControl::SetLO1OutMFCPathSelect(bool enable) {
  // Boards below PCB revision 8 have no such output, so the request is dropped silently and the
  // getter answers false.
  if (m_pcbRevision < kFirstMfcLO1PathPcbRevision) return;
  RFC_LOG(LOG_HW, "RFControl::SetLO1OutMFCPathSelect(%d)", enable ? 1 : 0);
  if (ForcedOn(OPT_FORCE_LO1_MFC_EN, "OPT_FORCE_LO1_MFC_EN forcing MFC")) enable = true;
  if (!HaveRegisterMap("SetLO1OutMFCPathSelect")) return;
  WriteMapField(M::kMfcPaths, M::kLO1OutMFCPathSelectField, enable ? 1u : 0u);
}

bool RFControl::GetLO1OutMFCPathSelect() {
  if (m_pcbRevision < kFirstMfcLO1PathPcbRevision) return false;
  return NamedFieldSet("GetLO1OutMFCPathSelect", M::kMfcPaths, M::kLO1OutMFCPathSelectField);
}

// ---- amplifiers and switches ----

void RFControl::SetMFCPreampEnable(bool enable) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCPreampEnable(%d)", enable ? 1 : 0);
  // The preamplifier is switched through the product object, and without one the request does
  // nothing. The getter reads the supplies register directly, so it reports the hardware field and
  // not the last request.
  if (m_product != nullptr) m_product->SetPreampEnable(enable);
}

bool RFControl::GetMFCPreampEnable() {
  if (!ModuleReady()) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCPreampEnable");
  const std::uint32_t value = ReadMapField(m_mfc18GHzModule ? M::kSupplies18 : M::kSupplies32, M::kPreampField);
  return value != kRegisterReadFailed && value != 0u;
}

void RFControl::SetMFCMEAmpEnable(bool enable) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCMEAmpEnable(%d)", enable ? 1 : 0);
  // The 32 GHz module has no field for this amplifier: a request is logged and ignored, and the
  // getter answers false.
  if (!m_mfc18GHzModule) return;
  WriteMapField(M::kSupplies18, M::kMEAmpField, MapWord(enable ? M::kMEAmpOnWord : M::kMEAmpOffWord));
}

bool RFControl::GetMFCMEAmpEnable() {
  if (!ModuleReady()) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCMEAmpEnable");
  if (!m_mfc18GHzModule) return false;
  const std::uint32_t value = ReadMapField(M::kSupplies18, M::kMEAmpField);
  return value != kRegisterReadFailed && value == MapWord(M::kMEAmpOnWord);
}

void RFControl::SetMFCLOAmpEnable(bool enable) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCLOAmpEnable(%d)", enable ? 1 : 0);
  if (!m_mfc18GHzModule) return;
  WriteMapField(M::kSupplies18, M::kLOAmpField, enable ? 1u : 0u);
}

bool RFControl::GetMFCLOAmpEnable() {
  if (!ModuleReady()) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCLOAmpEnable");
  if (!m_mfc18GHzModule) return false;
  const std::uint32_t value = ReadMapField(M::kSupplies18, M::kLOAmpField);
  return value != kRegisterReadFailed && value != 0u;
}

void RFControl::SetMFC20dBSwitchEnable(bool enable) {
  // This switch is handled for the 32 GHz module alone; on 18 GHz the setter returns before
  // logging and the getter answers false.
  if (!ModuleReady() || m_mfc18GHzModule) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFC20dBSwitchEnable(%d)", enable ? 1 : 0);
  WriteMapField(M::kSwitches, M::k20dBSwitchField, MapWord(enable ? M::k20dBSwitchOnWord : M::k20dBSwitchOffWord));
}

bool RFControl::GetMFC20dBSwitchEnable() {
  if (!ModuleReady() || m_mfc18GHzModule) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFC20dBSwitchEnable");
  const std::uint32_t value = ReadMapField(M::kSwitches, M::k20dBSwitchField);
  return value != kRegisterReadFailed && value == MapWord(M::k20dBSwitchOnWord);
}

void RFControl::SetMFCPreampSwitchEnable(bool enable) {
  if (!ModuleReady() || m_mfc18GHzModule) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCPreampSwitchEnable(%d)", enable ? 1 : 0);
  WriteMapField(M::kSwitches, M::kPreampSwitchField,
                MapWord(enable ? M::kPreampSwitchOnWord : M::kPreampSwitchOffWord));
}

bool RFControl::GetMFCPreampSwitchEnable() {
  if (!ModuleReady() || m_mfc18GHzModule) return false;
  RFC_LOG(LOG_HW, "RFControl::GetMFCPreampSwitchEnable");
  const std::uint32_t value = ReadMapField(M::kSwitches, M::kPreampSwitchField);
  return value != kRegisterReadFailed && value == MapWord(M::kPreampSwitchOnWord);
}

void RFControl::SetMFC20dBThruPreampSwitchOut(int path) {
  if (!ModuleReady() || m_mfc18GHzModule) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFC20dBThruPreampSwitchOut(%d)", path);
  if (path < 0 || path > 2) {
    RFC_LOG(LOG_ERROR, "RFControl::SetMFC20dBThruPreampSwitchOut() - Invalid parameter");
    return;
  }
  // The map lists the codes from path 2 down to path 0, so path 2 takes the first word and path 0
  // the third. The range check above keeps the index inside those three words.
  WriteMapField(M::kSwitches, M::kSwitchOutField, MapWord(M::kSwitchOutPath2Word + 2 - path));
}

int RFControl::GetMFC20dBThruPreampSwitchOut() {
  if (!ModuleReady() || m_mfc18GHzModule) return kNoThruPreampPath;
  RFC_LOG(LOG_HW, "RFControl::GetMFC20dBThruPreampSwitchOut");
  return ThruPreampPathOf(*m_controlRegisters, ReadMapField(M::kSwitches, M::kSwitchOutField), M::kSwitchOutPath2Word);
}

void RFControl::SetMFC20dBThruPreampPath(int path) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFC20dBThruPreampPath(%d)", path);
  if (path < 0 || path > 2) {
    RFC_LOG(LOG_ERROR, "RFControl::SetMFC20dBThruPreampPath() - Invalid parameter");
    return;
  }
  // Unlike the switch-out field above, this path exists on both modules, each with its own field
  // and its own run of three codes.
  const int field = m_mfc18GHzModule ? M::kPath18Field : M::kPath32Field;
  const int words = m_mfc18GHzModule ? M::kPath18Path2Word : M::kPath32Path2Word;
  WriteMapField(M::kSwitches, field, MapWord(words + 2 - path));
}

int RFControl::GetMFC20dBThruPreampPath() {
  if (!ModuleReady()) return kNoThruPreampPath;
  RFC_LOG(LOG_HW, "RFControl::GetMFC20dBThruPreampPath");
  const int field = m_mfc18GHzModule ? M::kPath18Field : M::kPath32Field;
  const int words = m_mfc18GHzModule ? M::kPath18Path2Word : M::kPath32Path2Word;
  return ThruPreampPathOf(*m_controlRegisters, ReadMapField(M::kSwitches, field), words);
}

void RFControl::SetMFCRFAttenuatorLevel(double attenuationDb) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCRFAttenuatorLevel(%f)", attenuationDb);
  const FieldDescriptor field = MapField(M::kAttenuatorField);
  // The largest level is the field's mask moved down to bit 0, which for the five-bit field is 31.
  const double most = static_cast<double>(field.Mask() >> (static_cast<unsigned>(field.lsb) % 32u));
  // Fractions are dropped towards zero, so 12.9 dB sets 12 dB and -0.5 dB sets 0 dB without an
  // error.
  double level = std::trunc(attenuationDb);
  // A level the attenuator cannot hold would otherwise lose its high bits in
  // the five-bit field (40 dB becoming 8 dB).
  if (!(level >= 0.0) || level > most) {
    // 40 dB becomes 31 dB and -3 dB becomes 0 dB. NaN fails the comparison with zero, is not
    // greater than the limit either, and so also ends as 0 dB, which keeps the later conversion to
    // unsigned defined.
    level = level > most ? most : 0.0;
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::SetMFCRFAttenuatorLevel(%f) - outside 0 to %.0f dB, %.0f dB set",
            attenuationDb, most, level);
  }
  WriteMapField(M::kRFAttenuator, M::kAttenuatorField, static_cast<unsigned>(level));
}

double RFControl::GetMFCRFAttenuatorLevel() {
  if (!ModuleReady()) return 0.0;
  RFC_LOG(LOG_HW, "RFControl::GetMFCRFAttenuatorLevel");
  const std::uint32_t value = ReadMapField(M::kRFAttenuator, M::kAttenuatorField);
  // A failed read gives 0.0, which a caller cannot tell from an attenuator set to 0 dB.
  return value == kRegisterReadFailed ? 0.0 : static_cast<double>(value);
}

// ---- preselector ----

void RFControl::SetMfcPreselectorPath(int path) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMfcPreselectorPath(%d)", path);
  const bool is18 = m_mfc18GHzModule;
  const bool revA = m_mfcBoardRevision == kRevACode;
  // Both words stay 0 for path 9, which is how off is written.
  unsigned select = 0;
  unsigned filter = 0;
  if (path == 0) {
    // Revision A reaches its bypass through a filter code and the first select word; the other
    // boards use the bypass select word with filter code 0.
    if (revA) {
      filter = MapWord(M::kRevABypassFilterWord);
      select = MapWord(M::kSelectPath1Word);
    } else {
      select = MapWord(M::kBypassSelectWord) | (is18 ? 0u : MapWord(M::kSelectPath1Word));
    }
  } else if (path >= 1 && path <= (is18 ? kLastPreselectorFilter18 : kLastPreselectorFilter)) {
    filter = MapWord((revA ? M::kFilterTableAWord : M::kFilterTableBWord) + path - 1);
    // Select words 942 to 945 (0x3, 0xC, 0x30, 0xC0) by path; the 32 GHz
    // module moves paths 3 and 5 up one.
    static constexpr int kSelect18[] = {0, 0, 0, 1, 1};
    static constexpr int kSelect32[] = {0, 0, 1, 1, 2, 2, 3, 3};
    // Path 5 shows the difference: on 18 GHz index 4 gives 1, the second select word, and on 32
    // GHz it gives 2, the third.
    select = MapWord(M::kSelectPath1Word + (is18 ? kSelect18[path - 1] : kSelect32[path - 1]));
  } else if (path != kPreselectorOff) {
    RFC_LOG(LOG_ERROR, "RFControl::SetMfcPreselectorPath() - Invalid parameter");
    return;
  }
  OperationLock lock(*this);
  // The select register is written whole, and on 32 GHz it also holds the mid-engine filter field.
  // Set the mid-engine band after the preselector path, or this write replaces it. On 18 GHz that
  // field lies in the filter register, where the next line changes the preselector's field alone.
  writeRegister(MapWord(M::kPreselectorSelect), select);
  WriteMapField(M::kPreselectorFilter, is18 ? M::kFilter18Field : M::kFilter32Field, filter);
}

int RFControl::GetMfcPreselectorPath() {
  if (!ModuleReady()) return kPreselectorUnknown;
  RFC_LOG(LOG_HW, "RFControl::GetMfcPreselectorPath");
  OperationLock lock(*this);
  const bool is18 = m_mfc18GHzModule;
  const std::uint32_t filterRegister = readRegister(MapWord(M::kPreselectorFilter));
  if (filterRegister == kRegisterReadFailed) return kPreselectorUnknown;
  const FieldDescriptor field = MapField(is18 ? M::kFilter18Field : M::kFilter32Field);
  const std::uint32_t filter = (filterRegister & field.Mask()) >> (static_cast<unsigned>(field.lsb) % 32u);
  // The table must be the one the setter used, so a change of the stored board revision between
  // setting and reading can change the answer.
  const int table = m_mfcBoardRevision == kRevACode ? M::kFilterTableAWord : M::kFilterTableBWord;
  for (int path = 1; path <= kLastPreselectorFilter; ++path) {
    // A matching filter code settles the path at once; the select register is consulted when no
    // filter matches, to tell bypass from off.
    if (filter == MapWord(table + path - 1)) return path;
  }
  const std::uint32_t select = readRegister(MapWord(M::kPreselectorSelect));
  if (select == kRegisterReadFailed) return kPreselectorUnknown;
  const std::uint32_t bypass = MapWord(M::kBypassSelectWord) | (is18 ? 0u : MapWord(M::kSelectPath1Word));
  // All bypass bits must be set, but further bits in the register are allowed.
  if ((select & bypass) == bypass) return 0;
  if (select == 0u) return kPreselectorOff;
  return kPreselectorUnknown;
}

// ---- mid-engine amplifier filter band ----

void RFControl::SetMFCMidEngineAmpFilterBandSelect(int band) {
  if (!ModuleReady()) return;
  if (!m_mfc18GHzModule && m_mfcBoardRevision != kRevCCode) {
    RFC_LOG(LOG_ERROR, "RFControl::SetMFCMidEngineAmpFilterBandSelect() - Only valid for MFC 18G and 32G-Qual modules");
    return;
  }
  RFC_LOG(LOG_HW, "RFControl::SetMFCMidEngineAmpFilterBandSelect(%d)", band);
  // Any band outside 0 to 2 writes 0 to the field without an error, and the getter reports that
  // zero as 3.
  const bool known = band >= 0 && band <= 2;
  if (m_mfc18GHzModule) {
    WriteMapField(M::kPreselectorFilter, M::kMidEngine18Field, known ? MapWord(M::kMidEngine18Band0Word + band) : 0u);
  } else {
    WriteMapField(M::kPreselectorSelect, M::kMidEngine32Field, known ? MapWord(M::kMidEngine32Band0Word + band) : 0u);
  }
}

int RFControl::GetMFCMidEngineAmpFilterBandSelect() {
  // 0 is also the number of a real band, so a caller cannot tell a missing filter or an unready
  // module from band 0 by this answer.
  if (!ModuleReady() || (!m_mfc18GHzModule && m_mfcBoardRevision != kRevCCode)) return 0;
  RFC_LOG(LOG_HW, "RFControl::GetMFCMidEngineAmpFilterBandSelect");
  const std::uint32_t value = m_mfc18GHzModule ? ReadMapField(M::kPreselectorFilter, M::kMidEngine18Field)
                                               : ReadMapField(M::kPreselectorSelect, M::kMidEngine32Field);
  const int words = m_mfc18GHzModule ? M::kMidEngine18Band0Word : M::kMidEngine32Band0Word;
  for (int band = 0; band <= 2; ++band) {
    if (value == MapWord(words + band)) return band;
  }
  // 3 stands for a field at zero, 4 for a value that is neither zero nor one of the three band
  // codes.
  return value == 0u ? 3 : 4;
}

// ---- LO1 band paths ----

void RFControl::BuildMfcLO1InputBandPathRegValue(int inputPath, std::uint32_t* word) {
  if (word == nullptr || !HaveRegisterMap("BuildMfcLO1InputBandPathRegValue")) {
    if (word == nullptr) RFC_LOG(LOG_ERROR, "RFControl::BuildMfcLO1InputBandPathRegValue() - Invalid parameter");
    // The caller's word is left untouched on this way out, which is why the callers start theirs
    // at 0.
    return;
  }
  *word = 0;
  // Paths 0 to 2 take consecutive map words. Path 3 is a valid request for 0, while other numbers
  // also give 0 but are logged as errors.
  if (inputPath >= 0 && inputPath <= 2) {
    *word = MapWord(M::kLO1InputPath0Word + inputPath);
  } else if (inputPath != 3) {
    RFC_LOG(LOG_ERROR, "RFControl::BuildMfcLO1InputBandPathRegValue() - Invalid parameter");
  }
}

void RFControl::BuildMfcLO1X2BandPathRegValues(int x2Path, std::uint32_t* x2Word, std::uint32_t* x2BandWord) {
  if (x2Word == nullptr || x2BandWord == nullptr || !HaveRegisterMap("BuildMfcLO1X2BandPathRegValues")) {
    if (x2Word == nullptr || x2BandWord == nullptr) {
      RFC_LOG(LOG_ERROR, "RFControl::BuildMfcLO1X2BandPathRegValues() - Invalid parameter");
    }
    return;
  }
  *x2Word = 0;
  *x2BandWord = 0;
  // Paths 0 and 1 are told apart by the band word and leave the x2 word at 0. Paths 2 to 4 share
  // one band word and differ in the x2 word. Path 5 is both words 0. On boards other than revision
  // A, paths 0 and 1 end in the error branch with both words 0.
  const bool revA = m_mfcBoardRevision == kRevACode;
  if (revA && (x2Path == 0 || x2Path == 1)) {
    *x2BandWord = MapWord(x2Path == 0 ? M::kLO1X2BandPath0Word : M::kLO1X2BandPath1Word);
  } else if (x2Path >= 2 && x2Path <= 4) {
    *x2Word = MapWord(M::kLO1X2Path2Word + x2Path - 2);
    *x2BandWord = MapWord(M::kLO1X2BandWord);
  } else if (x2Path != 5) {
    RFC_LOG(LOG_ERROR, "RFControl::BuildMfcLO1X2BandPathRegValues() - Invalid parameter");
  }
}

void RFControl::SetMfcLO1InputBandPath(int inputPath) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMfcLO1InputBandPath(%d)", inputPath);
  std::uint32_t word = 0;
  BuildMfcLO1InputBandPathRegValue(inputPath, &word);
  // An invalid path is not held back here: its word is 0, so the field is written as for path 3.
  WriteMapField(M::kLO1Path, M::kLO1InputField, word);
}

void RFControl::SetMfcLO1X2BandPath(int x2Path) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMfcLO1X2BandPath(%d)", x2Path);
  std::uint32_t x2Word = 0;
  std::uint32_t bandWord = 0;
  BuildMfcLO1X2BandPathRegValues(x2Path, &x2Word, &bandWord);
  OperationLock lock(*this);
  // The band register is written for the 32 GHz module alone; 18 GHz uses just the x2 field of the
  // path register.
  if (!m_mfc18GHzModule) writeRegister(MapWord(M::kLO1X2Band), bandWord);
  WriteMapField(M::kLO1Path, M::kLO1X2Field, x2Word);
}

void RFControl::SetMfcLO1BandPath(int inputPath, int x2Path) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMfcLO1BandPath(%d, %d)", inputPath, x2Path);
  std::uint32_t inputWord = 0;
  std::uint32_t x2Word = 0;
  std::uint32_t bandWord = 0;
  BuildMfcLO1InputBandPathRegValue(inputPath, &inputWord);
  BuildMfcLO1X2BandPathRegValues(x2Path, &x2Word, &bandWord);
  // The x2 word is built unshifted and has to be moved to its field's position, while the input
  // word goes in as it stands. With a field starting at bit 4, for example, input 0x1 and x2 0x2
  // would join to 0x21.
  const unsigned x2Shift = static_cast<unsigned>(MapField(M::kLO1X2Field).lsb) % 32u;
  OperationLock lock(*this);
  if (!m_mfc18GHzModule) writeRegister(MapWord(M::kLO1X2Band), bandWord);
  // One write of the whole register changes input and x2 path together, where calling the two
  // single setters would pass through a mix of old and new paths.
  writeRegister(MapWord(M::kLO1Path), (inputWord | (x2Word << x2Shift)) & 0xFFFFu);
}

int RFControl::GetMfcLO1InputBandPath() {
  if (!ModuleReady()) return 0;
  RFC_LOG(LOG_HW, "RFControl::GetMfcLO1InputBandPath");
  const std::uint32_t value = ReadMapField(M::kLO1Path, M::kLO1InputField);
  for (int path = 0; path <= 2; ++path) {
    if (value == MapWord(M::kLO1InputPath0Word + path)) return path;
  }
  return value == 0u ? 3 : 4;
}

int RFControl::GetMfcLO1X2BandPath() {
  if (!ModuleReady()) return 0;
  RFC_LOG(LOG_HW, "RFControl::GetMfcLO1X2BandPath");
  OperationLock lock(*this);
  // The band register is asked first because paths 0 and 1 leave the x2 field at 0, which would
  // otherwise be reported as path 5.
  if (!m_mfc18GHzModule) {
    const std::uint32_t band = readRegister(MapWord(M::kLO1X2Band));
    if (band != kRegisterReadFailed && band == MapWord(M::kLO1X2BandPath1Word)) return 1;
    if (band != kRegisterReadFailed && band == MapWord(M::kLO1X2BandPath0Word)) return 0;
  }
  const std::uint32_t value = ReadMapField(M::kLO1Path, M::kLO1X2Field);
  // The failure value must be caught before the bit tests below, which could find a path's bit in
  // it.
  if (value == kRegisterReadFailed) return 6;
  for (int path = 2; path <= 4; ++path) {
    // Tested by bits and not by equality, so if several paths' bits are set the lowest path number
    // is returned.
    if ((value & MapWord(M::kLO1X2Path2Word + path - 2)) != 0u) return path;
  }
  // 5 is a field at zero, 6 a value without any known path bit; a failed read gives 6 as well.
  return value != 0u ? 6 : 5;
}

// ---- LO control DAC ----

void RFControl::SetMFCLOControlDAC(std::uint16_t code) {
  if (!ModuleReady()) return;
  RFC_LOG(LOG_HW, "RFControl::SetMFCLOControlDAC(%d)", static_cast<int>(code));
  iDAC* dac = GetAuxDAC2();
  // Without a DAC object the request is logged as an error and dropped; otherwise the 16-bit code
  // is passed on without scaling or a range check.
  if (dac == nullptr) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::SetMFCLOControlDAC - no LO control DAC");
    return;
  }
  dac->SetValue(code);
}

}  // namespace VYX_API
