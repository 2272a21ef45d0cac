/*
 * Declares a set of virtual operations with inline bodies, so a derived class replaces just the
 * ones it supports and the rest still link and can be called. A call made through a base reference
 * or pointer lands in the override if there is one, and otherwise in the fixed body here. The
 * class has no data members, so nothing links a setter to its getter, or opening a transaction to
 * closing it, until a derived class supplies the state. Status queries and switches, accessors
 * that hand out chip interfaces, and the raw register, SPI and scratch-pad calls all share this
 * one table.
 */
#pragma once
// The one door through which everything above the USB transport programs the
// instrument: FPGA registers and their named fields, the SPI chips behind the
// FPGA, the scratch-pad mailbox of the FPGA sequencer and the control lines of
// the frequency-converter module. RFControl implements it; both device
// libraries receive it by reference and reach every operation by its position
// in the table of virtual functions, so the order of the 322 operations below
// (slot numbers in the comments) is a binary contract: never add, remove or
// reorder one.
//
// The bodies here never touch hardware and never answer 9901: they do nothing
// or answer a fixed value. Two names appear twice as overloads (LO1Locked at
// 27/28, SetFreqBandSelect at 88/89); both positions are part of the contract.

#include <cstdint>
#include <vector>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/MfcBoardRevision.h"
#include "api/hardware/RegisterEntry.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iCGen.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/hardware/iVoltSense.h"
#include "api/manager/ReturnStatus.h"

namespace VYX_API {

// A forward declaration is enough because slot 299 only returns a pointer to this type, which
// keeps its header out of everything that includes this one. Code that calls a member through that
// pointer must include devices/common/cControlRegisters.h itself. The declaration has to stay
// inside VYX_API, since at global scope it would name a different type.
class cControlRegisters;

// Because no operation is pure, an override whose signature differs slightly still compiles and
// the fixed body here stays in its slot; writing override in the derived class turns that into an
// error. Fixed answers are not all zero: GetTriggerTransition() gives 1 even after
// SetTriggerTransition(0), and GetLOArchitecture() gives -1. Bodies that fail leave output
// arguments unwritten: GetControlLine returns -1 without setting *state, and the two
// Build...RegValue(s) calls leave their words alone, so callers initialise them first. Chip
// accessors return nullptr here, so test the pointer before use. A derived class declaring one
// SetFreqBandSelect overload hides the other.
class RFControlBase {
 public:
  // Slots run from 0 to 321 with the destructor counted as slot 0, which gives 321 + 1 = 322. The
  // number is written by hand and the compiler does not compare it with the declarations below, so
  // it holds only while they stay as they are. Being static, it takes no room in objects and none
  // in the virtual table. Slot numbers count declarations: under the Itanium C++ ABI a virtual
  // destructor fills two table entries, so a raw table index there is one higher than the slot
  // number for everything after slot 0.
  static constexpr int kSlotCount = 322;

  /*   0 */ virtual ~RFControlBase() = default;
  /*   1 */ virtual void InitializeFamily(unsigned family) {}
  /*   2 */ virtual int GetPlatformType() { return 3; }
  /*   3 */ virtual void PowerDownRFPaths() {}
  /*   4 */ virtual std::uint8_t GetPCBRevision() { return 0; }
  /*   5 */ virtual int GetFX3Version() { return 0; }
  /*   6 */ virtual bool IsMFCInterfacePresent() { return false; }
  /*   7 */ virtual bool IsMFCPresent() { return false; }
  /*   8 */ virtual bool IsMFC18GHzModule() { return false; }
  /*   9 */ virtual int GetLOArchitecture() { return -1; }
  /*  10 */ virtual unsigned GetProjectCode() { return 0; }
  /*  11 */ virtual unsigned QueryPCBRevision() { return 0; }
  /*  12 */ virtual bool Is3GHzBoard() { return false; }
  /*  13 */ virtual bool IsTGPresent() { return false; }
  /*  14 */ virtual unsigned GetFWMajorRev() { return 0; }
  /*  15 */ virtual unsigned GetFWMinorRev() { return 0; }
  /*  16 */ virtual std::uint64_t GetFPGASerial() { return 0; }
  /*  17 */ virtual int QueryFX3Version() { return 0; }
  /*  18 */ virtual bool IsPCBRevisionAbove2() { return false; }
  /*  19 */ virtual bool IsFirmwareFlag238Set() { return false; }
  /*  20 */ virtual bool IsMFCModel() { return false; }
  /*  21 */ virtual bool GetLastLockWaitResult() { return false; }
  /*  22 */ virtual std::uint16_t GetLastLockWaitMask() { return 0; }
  /*  23 */ virtual void SetExtRefSelect(bool enable) {}
  /*  24 */ virtual bool GetExtRefSelect() { return false; }
  /*  25 */ virtual bool TGLocked() { return false; }
  /*  26 */ virtual bool LO2Locked() { return false; }
  /*  27 */ virtual bool LO1Locked(bool checkTg, bool checkLo1Clock) { return false; }
  /*  28 */ virtual bool LO1Locked() { return false; }
  /*  29 */ virtual bool LO1VcoLocked() { return false; }
  /*  30 */ virtual bool RefClkLocked() { return false; }
  /*  31 */ virtual bool RefClkLockedSticky() { return false; }
  /*  32 */ virtual bool LO1ClockLocked() { return false; }
  /*  33 */ virtual bool LO1ClockLockedSticky() { return false; }
  /*  34 */ virtual void SetTGLockEn(bool enable) {}
  /*  35 */ virtual bool GetTGLockEn() { return false; }
  /*  36 */ virtual void SetLO2LockEn(bool enable) {}
  /*  37 */ virtual bool GetLO2LockEn() { return false; }
  /*  38 */ virtual void SetLO1LockEn(bool enable) {}
  /*  39 */ virtual bool GetLO1LockEn() { return false; }
  /*  40 */ virtual void SetLO1ClockLockEn(bool enable) {}
  /*  41 */ virtual bool GetLO1ClockLockEn() { return false; }
  /*  42 */ virtual void SetRefClkLockEn(bool enable) {}
  /*  43 */ virtual bool GetRefClkLockEn() { return false; }
  /*  44 */ virtual void SetLO1ClockEnable(bool enable) {}
  /*  45 */ virtual bool GetReferenceCountOverflow() { return false; }
  /*  46 */ virtual bool GetReferenceCountDone() { return false; }
  /*  47 */ virtual void SetReferenceCountStart(bool enable) {}
  /*  48 */ virtual bool GetReferenceCountStart() { return false; }
  /*  49 */ virtual void SetReferenceCountEnable(bool enable) {}
  /*  50 */ virtual bool GetReferenceCountEnable() { return false; }
  /*  51 */ virtual void Set28VoltOutputEnable(bool enable) {}
  /*  52 */ virtual bool Get28VoltOutputEnable() { return false; }
  /*  53 */ virtual void Set28VoltPowerEnable(bool enable) {}
  /*  54 */ virtual bool Get28VoltPowerEnable() { return false; }
  /*  55 */ virtual ReturnStatus GetControlLine(unsigned line, unsigned* state) { return -1; }
  /*  56 */ virtual ReturnStatus GetControlLines(const unsigned* lines, unsigned* states, unsigned count) { return -1; }
  /*  57 */ virtual ReturnStatus SetControlLine(unsigned line, unsigned state) { return -1; }
  /*  58 */ virtual ReturnStatus SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) { return -1; }
  /*  59 */ virtual void SetLFAmpEnable(bool enable) {}
  /*  60 */ virtual bool GetLFAmpEnable() { return false; }
  /*  61 */ virtual void SetHBAmpEnable(bool enable) {}
  /*  62 */ virtual bool GetHBAmpEnable() { return false; }
  /*  63 */ virtual void SetMEAmpEnable(bool enable) {}
  /*  64 */ virtual bool GetMEAmpEnable() { return false; }
  /*  65 */ virtual void SetPreampEnable(bool enable) {}
  /*  66 */ virtual bool GetPreampEnable() { return false; }
  /*  67 */ virtual void SetInputEnable(bool enable) {}
  /*  68 */ virtual bool GetInputEnable() { return false; }
  /*  69 */ virtual void SetPreampSelect(bool enable) {}
  /*  70 */ virtual bool GetPreampSelect() { return false; }
  /*  71 */ virtual void SetNrmSourceSelect(bool enable) {}
  /*  72 */ virtual bool GetNrmSourceSelect() { return false; }
  /*  73 */ virtual void SetNrmSourceEnable(bool enable) {}
  /*  74 */ virtual bool GetNrmSourceEnable() { return false; }
  /*  75 */ virtual void Set20dBAttenSelect(bool enable) {}
  /*  76 */ virtual bool Get20dBAttenSelect() { return false; }
  /*  77 */ virtual void Set20dBAttenEnable(bool enable) {}
  /*  78 */ virtual bool Get20dBAttenEnable() { return false; }
  /*  79 */ virtual void Set5VEn(bool enable) {}
  /*  80 */ virtual bool Get5VEn() { return false; }
  /*  81 */ virtual void Set3_3VEn(bool enable) {}
  /*  82 */ virtual bool Get3_3VEn() { return false; }
  /*  83 */ virtual void SetLFPathPowerUp(bool enable) {}
  /*  84 */ virtual bool GetLFPathPowerUp() { return false; }
  /*  85 */ virtual void SetLFPathEnable(bool enable) {}
  /*  86 */ virtual bool GetLFPathEnable() { return false; }
  /*  87 */ virtual void ClearMFCBandActive() {}
  /*  88 */ virtual void SetFreqBandSelect(std::int32_t band) {}
  /*  89 */ virtual void SetFreqBandSelect(std::uint8_t band) {}
  /*  90 */ virtual unsigned GetFreqBandSelect() { return 0; }
  /*  91 */ virtual void SetDisableRefToLO1(bool enable) {}
  /*  92 */ virtual bool GetDisableRefToLO1() { return false; }
  /*  93 */ virtual void SetFirstMixerEnable(bool enable) {}
  /*  94 */ virtual bool GetFirstMixerEnable() { return false; }
  /*  95 */ virtual void SetFirstIFSelect(bool enable) {}
  /*  96 */ virtual bool GetFirstIFSelect() { return false; }
  /*  97 */ virtual void SetLO1OutEnable(bool enable) {}
  /*  98 */ virtual bool GetLO1OutEnable() { return false; }
  /*  99 */ virtual void SetLO1Power(bool enable) {}
  /* 100 */ virtual bool GetLO1Power() { return false; }
  /* 101 */ virtual void SetIFPowerMode(bool enable) {}
  /* 102 */ virtual bool GetIFPowerMode() { return false; }
  /* 103 */ virtual void SetIFPathEnable(bool enable) {}
  /* 104 */ virtual bool GetIFPathEnable() { return false; }
  /* 105 */ virtual void SetLO2Enable(bool enable) {}
  /* 106 */ virtual bool GetLO2Enable() { return false; }
  /* 107 */ virtual void SetSecondMixerEnable(bool enable) {}
  /* 108 */ virtual bool GetSecondMixerEnable() { return false; }
  /* 109 */ virtual void SetIFPathSelect(bool enable) {}
  /* 110 */ virtual bool GetIFPathSelect() { return false; }
  /* 111 */ virtual void SetHighIFEnable(bool enable) {}
  /* 112 */ virtual bool GetHighIFEnable() { return false; }
  /* 113 */ virtual void SetLowIFEnable(bool enable) {}
  /* 114 */ virtual bool GetLowIFEnable() { return false; }
  /* 115 */ virtual void SetLO1SynthEnable(bool enable) {}
  /* 116 */ virtual bool GetLO1SynthEnable() { return false; }
  /* 117 */ virtual bool GetLO2LowFreqPowerEnable() { return false; }
  /* 118 */ virtual void SetLO2LowFreqPowerEnable(bool enable) {}
  /* 119 */ virtual bool GetIFAmp3Enable() { return false; }
  /* 120 */ virtual void SetIFAmp3Enable(bool enable) {}
  /* 121 */ virtual bool GetLO2HighFreqPowerEnable() { return false; }
  /* 122 */ virtual void SetLO2HighFreqPowerEnable(bool enable) {}
  /* 123 */ virtual void SetIFAmpEnable(bool enable) {}
  /* 124 */ virtual bool GetIFAmpEnable() { return false; }
  /* 125 */ virtual void SetIFAmpLowPowerMode(bool enable) {}
  /* 126 */ virtual bool GetIFAmpLowPowerMode() { return false; }
  /* 127 */ virtual bool GetNarrowIFFilterInputSelectNarrow() { return false; }
  /* 128 */ virtual void SetNarrowIFFilterInputSelectNarrow(bool enable) {}
  /* 129 */ virtual bool GetNarrowIFFilterOutputSelectWide() { return false; }
  /* 130 */ virtual void SetNarrowIFFilterOutputSelectWide(bool enable) {}
  /* 131 */ virtual bool GetMFCIFSW2SelectMFC() { return false; }
  /* 132 */ virtual void SetMFCIFSW2SelectMFC(bool enable) {}
  /* 133 */ virtual bool GetTGBandHighbandSelect() { return false; }
  /* 134 */ virtual void SetTGBandHighbandSelect(bool enable) {}
  /* 135 */ virtual bool GetTGMBHBSourceHighbandSelect() { return false; }
  /* 136 */ virtual void SetTGMBHBSourceHighbandSelect(int select) {}
  /* 137 */ virtual unsigned GetTGBridgeSelect() { return 2; }
  /* 138 */ virtual void SetTGBridgeSelect(unsigned bridge) {}
  /* 139 */ virtual bool GetTGBridgeEnable() { return false; }
  /* 140 */ virtual void SetTGBridgeEnable(unsigned enable) {}
  /* 141 */ virtual bool GetNarrowTGLoopBWFilterEnable() { return false; }
  /* 142 */ virtual void SetNarrowTGLoopBWFilterEnable(bool enable) {}
  /* 143 */ virtual bool GetTGCrossover() { return false; }
  /* 144 */ virtual void SetTGCrossover(bool enable) {}
  /* 145 */ virtual bool GetTGEnableState() { return false; }
  /* 146 */ virtual bool GetTGEnable() { return false; }
  /* 147 */ virtual void SetTGEnable(bool enable) {}
  /* 148 */ virtual void StartTGVcoReadback() {}
  /* 149 */ virtual std::uint32_t GetTGVcoReadback() { return 0; }
  /* 150 */ virtual void SetTGVNASelect(bool enable) {}
  /* 151 */ virtual bool GetTGVNASelect() { return false; }
  /* 152 */ virtual bool GetLO1ClockBypass() { return false; }
  /* 153 */ virtual void SetLO1ClockBypass(bool enable) {}
  /* 154 */ virtual bool GetIF2LowSelect() { return false; }
  /* 155 */ virtual void SetIF2LowSelect(bool enable) {}
  /* 156 */ virtual bool GetFilterSelect2_4() { return false; }
  /* 157 */ virtual void SetFilterSelect2_4(bool enable) {}
  /* 158 */ virtual bool GetFilter2_4OutSelect4() { return false; }
  /* 159 */ virtual void SetFilter2_4OutSelect4(bool enable) {}
  /* 160 */ virtual bool GetFilter2_4InSelect2() { return false; }
  /* 161 */ virtual void SetFilter2_4InSelect2(bool enable) {}
  /* 162 */ virtual bool GetFilter1_3OutSelect1() { return false; }
  /* 163 */ virtual void SetFilter1_3OutSelect1(bool enable) {}
  /* 164 */ virtual bool GetFilter1_3InSelect3() { return false; }
  /* 165 */ virtual void SetFilter1_3InSelect3(bool enable) {}
  /* 166 */ virtual bool GetLO2RFHighbandSelect() { return false; }
  /* 167 */ virtual void SetLO2RFHighbandSelect(bool enable) {}
  /* 168 */ virtual unsigned GetLO1RfOutput() { return 0; }
  /* 169 */ virtual void SetLO1RfOutput(int output) {}
  /* 170 */ virtual bool GetLO1RFLowbandSelect() { return false; }
  /* 171 */ virtual void SetLO1RFLowbandSelect(bool enable) {}
  /* 172 */ virtual bool GetRFLowPathSelect() { return false; }
  /* 173 */ virtual void SetRFLowPathSelect(bool enable) {}
  /* 174 */ virtual bool GetMEAmpSelect() { return false; }
  /* 175 */ virtual void SetMEAmpSelect(bool enable) {}
  /* 176 */ virtual bool GetBridgeSwitchSelect() { return false; }
  /* 177 */ virtual void SetBridgeSwitchSelect(bool enable) {}
  /* 178 */ virtual bool GetInputSwitchSelect() { return false; }
  /* 179 */ virtual void SetInputSwitchSelect(bool enable) {}
  /* 180 */ virtual void StartLO1VcoReadback() {}
  /* 181 */ virtual std::uint32_t GetLO1VcoReadback() { return 0; }
  /* 182 */ virtual bool GetPRBSOutputDisable() { return false; }
  /* 183 */ virtual void SetPRBSOutputDisable(bool enable) {}
  /* 184 */ virtual bool GetPRBSHiResEnable() { return false; }
  /* 185 */ virtual void SetPRBSHiResEnable(bool enable) {}
  /* 186 */ virtual bool GetPRBSEnable() { return false; }
  /* 187 */ virtual void SetPRBSEnable(bool enable) {}
  /* 188 */ virtual bool GetNorm125MHzSelect() { return false; }
  /* 189 */ virtual void SetNorm125MHzSelect(bool enable) {}
  /* 190 */ virtual bool GetNorm10MHzEnable() { return false; }
  /* 191 */ virtual void SetNorm10MHzEnable(bool enable) {}
  /* 192 */ virtual bool GetInternalReferenceOut() { return false; }
  /* 193 */ virtual void SetInternalReferenceOut(bool enable) {}
  /* 194 */ virtual bool GetNormPRBSReset() { return false; }
  /* 195 */ virtual void SetNormPRBSReset(bool enable) {}
  /* 196 */ virtual void SetSPITimeout(std::uint16_t timeout) {}
  /* 197 */ virtual std::uint64_t GetFPGaTimeStamp() { return 0; }
  /* 198 */ virtual std::uint32_t GetFrameID() { return 0; }
  /* 199 */ virtual bool CheckIfBusyGPIF() { return false; }
  /* 200 */ virtual int GetDigitalPathDelaySamples() { return 0; }
  /* 201 */ virtual bool GetSelGps1PpsMode() { return false; }
  /* 202 */ virtual void SetSelGps1PpsMode(bool enable) {}
  /* 203 */ virtual unsigned GetTriggerMode() { return 0; }
  /* 204 */ virtual void SetTriggerMode(unsigned mode) {}
  /* 205 */ virtual void SetIFPowerComputation(bool enable) {}
  /* 206 */ virtual bool GetIFPowerComputation() { return false; }
  /* 207 */ virtual void SetTriggerTransition(unsigned transition) {}
  /* 208 */ virtual unsigned GetTriggerTransition() { return 1; }
  /* 209 */ virtual void SetTriggerSource(unsigned source) {}
  /* 210 */ virtual unsigned GetTriggerSource() { return 0; }
  /* 211 */ virtual void Set1PPsEnable(bool enable) {}
  /* 212 */ virtual bool Get1PPsEnable() { return false; }
  /* 213 */ virtual void SetDataInv(bool enable) {}
  /* 214 */ virtual bool GetDataInv() { return false; }
  /* 215 */ virtual iADC* GetIFADC() { return nullptr; }
  /* 216 */ virtual iADC* GetMonitorADC1() { return nullptr; }
  /* 217 */ virtual iADC* GetMonitorADC2() { return nullptr; }
  /* 218 */ virtual iADC* GetMonitorADC3() { return nullptr; }
  /* 219 */ virtual iADC* GetMonitorADC4() { return nullptr; }
  /* 220 */ virtual iADC* GetMonitorADC5() { return nullptr; }
  /* 221 */ virtual iTempSense* GetTempSensor() { return nullptr; }
  /* 222 */ virtual iTempSense* GetTempSensor2() { return nullptr; }
  /* 223 */ virtual iDAC* GetRefOscDAC() { return nullptr; }
  /* 224 */ virtual iDAC* GetAuxDAC1() { return nullptr; }
  /* 225 */ virtual iDAC* GetAuxDAC2() { return nullptr; }
  /* 226 */ virtual iLO* GetLO1() { return nullptr; }
  /* 227 */ virtual iLO* GetLO1ClockSynth() { return nullptr; }
  /* 228 */ virtual iLO* GetLO1Pll() { return nullptr; }
  /* 229 */ virtual iLO* GetLO2() { return nullptr; }
  /* 230 */ virtual iLO* GetTGLO() { return nullptr; }
  /* 231 */ virtual iGain* GetIFGain() { return nullptr; }
  /* 232 */ virtual iGain* GetLFGain() { return nullptr; }
  /* 233 */ virtual iAttenuator* GetIFAttenuator() { return nullptr; }
  /* 234 */ virtual iAttenuator* GetRFAttenuator() { return nullptr; }
  /* 235 */ virtual iAttenuator* GetRFAttenuator2() { return nullptr; }
  /* 236 */ virtual iAttenuator* GetStepAttenuator() { return nullptr; }
  /* 237 */ virtual iVoltSense* GetVoltageMonitor() { return nullptr; }
  /* 238 */ virtual iCGen* GetClockGenerator() { return nullptr; }
  /* 239 */ virtual iLO* GetExternalSigGen() { return nullptr; }
  /* 240 */ virtual void PauseMicroseconds(unsigned microseconds) {}
  /* 241 */ virtual void ResetSyncTimer() {}
  /* 242 */ virtual void SynchronizedSleep(unsigned milliseconds) {}
  /* 243 */ virtual void SetLO2Band(bool high) {}
  /* 244 */ virtual bool GetLO2Band() { return false; }
  /* 245 */ virtual void SetLO1Clock2Disable(bool enable) {}
  /* 246 */ virtual bool GetLO1Clock2Disable() { return false; }
  /* 247 */ virtual void SetLO1ClockInHighFreqPathSelect(bool enable) {}
  /* 248 */ virtual bool GetLO1ClockInHighFreqPathSelect() { return false; }
  /* 249 */ virtual void SetLO1OutFilteredPathSelect(bool enable) {}
  /* 250 */ virtual bool GetLO1OutFilteredPathSelect() { return false; }
  /* 251 */ virtual void SetLO1OutMFCPathSelect(bool enable) {}
  /* 252 */ virtual bool GetLO1OutMFCPathSelect() { return false; }
  /* 253 */ virtual MfcBoardRevision GetMFCBoardRevision() { return MfcBoardRevision_Unknown; }
  /* 254 */ virtual bool ProbeMFC18GHzModulePresent() { return false; }
  /* 255 */ virtual double GetMFCFPGAVersion() { return 0.0; }
  /* 256 */ virtual void SetMFCHighBandPath(bool enable) {}
  /* 257 */ virtual bool GetMFCHighBandPath() { return false; }
  /* 258 */ virtual void SetMFCPowerSuppliesEnable(bool enable) {}
  /* 259 */ virtual bool GetMFCPowerSuppliesEnable() { return false; }
  /* 260 */ virtual void SetMFC10dBEnable(bool enable, bool force) {}
  /* 261 */ virtual bool GetMFC10dBEnable() { return false; }
  /* 262 */ virtual void SetMFC10dBAttenuator(bool enable) {}
  /* 263 */ virtual bool GetMFC10dBAttenuator() { return false; }
  /* 264 */ virtual void SetMFC10dBAttenuatorAlt(bool enable) {}
  /* 265 */ virtual bool GetMFC10dBAttenuatorAlt() { return false; }
  /* 266 */ virtual void SetMFCHighBandSelect(bool enable) {}
  /* 267 */ virtual bool GetMFCHighBandSelect() { return false; }
  /* 268 */ virtual void SetMFCPreampEnable(bool enable) {}
  /* 269 */ virtual bool GetMFCPreampEnable() { return false; }
  /* 270 */ virtual void SetMFCMEAmpEnable(bool enable) {}
  /* 271 */ virtual bool GetMFCMEAmpEnable() { return false; }
  /* 272 */ virtual void SetMFCLOAmpEnable(bool enable) {}
  /* 273 */ virtual bool GetMFCLOAmpEnable() { return false; }
  /* 274 */ virtual void SetMFC20dBSwitchEnable(bool enable) {}
  /* 275 */ virtual bool GetMFC20dBSwitchEnable() { return false; }
  /* 276 */ virtual void SetMFCPreampSwitchEnable(bool enable) {}
  /* 277 */ virtual bool GetMFCPreampSwitchEnable() { return false; }
  /* 278 */ virtual void SetMFC20dBThruPreampSwitchOut(int path) {}
  /* 279 */ virtual int GetMFC20dBThruPreampSwitchOut() { return 1; }
  /* 280 */ virtual void SetMFC20dBThruPreampPath(int path) {}
  /* 281 */ virtual int GetMFC20dBThruPreampPath() { return 1; }
  /* 282 */ virtual void SetMFCRFAttenuatorLevel(double attenuationDb) {}
  /* 283 */ virtual double GetMFCRFAttenuatorLevel() { return 0.0; }
  /* 284 */ virtual void SetMfcPreselectorPath(int path) {}
  /* 285 */ virtual int GetMfcPreselectorPath() { return 1; }
  /* 286 */ virtual void SetMFCMidEngineAmpFilterBandSelect(int band) {}
  /* 287 */ virtual int GetMFCMidEngineAmpFilterBandSelect() { return 0; }
  /* 288 */ virtual void SetMfcLO1BandPath(int inputPath, int x2Path) {}
  /* 289 */ virtual void SetMfcLO1InputBandPath(int inputPath) {}
  /* 290 */ virtual void BuildMfcLO1InputBandPathRegValue(int inputPath, std::uint32_t* word) {}
  /* 291 */ virtual int GetMfcLO1InputBandPath() { return 0; }
  /* 292 */ virtual void SetMfcLO1X2BandPath(int x2Path) {}
  /* 293 */ virtual void BuildMfcLO1X2BandPathRegValues(int x2Path, std::uint32_t* x2Word, std::uint32_t* x2BandWord) {}
  /* 294 */ virtual int GetMfcLO1X2BandPath() { return 2; }
  /* 295 */ virtual void SetMFCLOControlDAC(std::uint16_t code) {}
  /* 296 */ virtual int ReservedSlot296() { return 0; }
  /* 297 */ virtual bool GetMfcBandInfo(std::int32_t band, std::int32_t* moduleBandIndex, std::uint8_t* attenuation) { return false; }
  /* 298 */ virtual void SetFrameDescriptor(std::uint16_t descriptor) {}
  /* 299 */ virtual cControlRegisters* GetControlRegisters() { return nullptr; }
  /* 300 */ virtual void openTransaction() {}
  /* 301 */ virtual void closeTransaction() {}
  /* 302 */ virtual void discardTransaction() {}
  /* 303 */ virtual std::uint32_t readRegister(unsigned address) { return 0; }
  /* 304 */ virtual bool readRegisters(RegisterEntry* entries, std::int32_t count, bool keepPendingWrites) { return false; }
  /* 305 */ virtual void writeRegister(unsigned address, unsigned value) {}
  /* 306 */ virtual std::uint32_t readRegisterField(unsigned reg, const FieldDescriptor* field) { return 0; }
  /* 307 */ virtual void writeRegisterField(unsigned reg, const FieldDescriptor* field, unsigned value) {}
  /* 308 */ virtual void spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask, const std::vector<std::uint32_t>& words) {}
  /* 309 */ virtual void WriteScratchPadDouble(unsigned id, double value) {}
  /* 310 */ virtual double ReadScratchPadDouble(unsigned id) { return 0.0; }
  /* 311 */ virtual void WriteScratchPadU16(unsigned id, unsigned value) {}
  /* 312 */ virtual std::uint16_t ReadScratchPadU16(unsigned id) { return 0; }
  /* 313 */ virtual void WriteTestRegister(unsigned value) {}
  /* 314 */ virtual std::uint32_t ReadTestRegister() { return 0; }
  /* 315 */ virtual double ReadTemp() { return 0.0; }
  /* 316 */ virtual bool IsSPIReadbackEnabled() { return false; }
  /* 317 */ virtual bool SaveFX3Log() { return false; }
  /* 318 */ virtual void WriteScratchPadDoubleQueue(unsigned id, double value) {}
  /* 319 */ virtual void WriteScratchPadU16Queue(unsigned id, unsigned value) {}
  /* 320 */ virtual void ClearScratchPadQueue() {}
  /* 321 */ virtual void CommitScratchPadQueue() {}
};

}  // namespace VYX_API
