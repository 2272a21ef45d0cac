#pragma once
// LMX2594 wide-band synthesizer (VCO 7.5 to 15 GHz): the first LO of the
// Bexel/Cazmir boards of PCB revision 9.  The family set-up creates it and
// hands it out as LO1; the device library tunes it through iLO inside its
// register transaction.
//
// The chip sits behind a window of FPGA registers: chip register n is the
// 16-bit FPGA register (window base OR n).  The image holds registers 0 to
// 109 (what the next write sends); the last-known words also keep the
// read-back registers 110 to 112.  GetField reads the last-known words only.
//
// For every tuning request the driver picks the phase-detector frequency
// from small tables of reference-path settings (PfdTable):
// - integer mode first: the highest fPfd that divides the VCO frequency and
//   whose multiples stay more than kMinResidualDistanceHz away from the
//   requested centre frequency (SelectIntegerModePfd);
// - otherwise every candidate is rated for fractional-N operation by its
//   distance to the nearest integer boundary and to the centre's residual
//   (RatePfd, SelectRatedPfd), and the fraction and sigma-delta order are
//   derived from the winner (ComputeFractionalN, SelectMashOrder).
// An identifier may be forced (one retune from the scratch pad, or the LO
// override file), which skips the spur checks.  The built-in integer table
// has five entries; the built-in fractional table is empty and only the PFD
// table override file fills one.
//
// The decision steps below work on the tables and the driver state alone
// (no register access), so they can be exercised without an instrument;
// programming the chosen state is a separate step on top of them.
//
// Construction while OPT_DISABLE_INTERNAL_LO1 is set powers the chip down
// (R0 = 0x2011, written once) and skips the field registration with the
// override reader, the default registers and the VCO calibration file for
// the object's lifetime.
//
// Nothing reports a tuning status: failures are logged.  No lock of its own
// (RF control's register lock) except around the VCO calibration data, which
// every instance shares.
#include <cstddef>
#include <cstdint>
#include <map>

#include "api/hardware/TableDrivenLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT LO_LMX2594 : public TableDrivenLO {
 public:
  // Indices of the field table.
  enum Field : std::uint8_t {
    kPOWERDN, kRESET, kMUXOUT_LD_SEL, kFCAL_EN, kFCAL_LPFD_ADJ, kFCAL_HPFD_ADJ, kOUT_MUTE, kVCO_PHASE_SYNC_EN,
    kRAMP_EN, kCAL_CLK_DIV, kDOBUF_OVRD, kVCO_CAPCTRL_FORCE, kVCO_DACISET_FORCE, kOSC_2X, kMULT, kPLL_R,
    kPLL_R_PRE, kCP_EN, kCP_IUP, kCP_IDN, kVCO_DACISET, kVCO_DACISET_STRT, kVCO_CAPCTRL, kVCO_SEL_FORCE, kVCO_SEL,
    kVCO_SEL_START, kPLL_N_18_16, kPLL_N, kPFD_DLY_SEL, kMASH_SYNC_EN, kPLL_DEN_31_16, kPLL_DEN, kMASH_SEED_31_16,
    kMASH_SEED, kPLL_NUM_31_16, kPLL_NUM, kMASH_ORDER, kMASH_RESET_N, kOUTA_PD, kOUTB_PD, kOUTA_PWR, kOUTB_PWR,
    kOUT_ISEL, kOUTA_MUX, kOUTB_MUX, kLD_TYPE, kLD_DLY, kMASH_RST_CNT_31_16, kMASH_RST_CNT, kSYSREF_REPEAT,
    kSYSREF_EN, kSYSREF_PULSE, kSYSREF_DIV_PRE, kSYSREF_DIV, kJESD_DAC1_CTRL, kJESD_DAC2_CTRL, kJESD_DAC3_CTRL,
    kJESD_DAC4_CTRL, kSYSREF_PULSE_CNT, kCHDIV, kVCO_CAPCODE_START, kVCO_CAPCODE, kQUICK_RECAL_EN, kRB_VCO_SEL,
    kRB_LD_VTUNE, kRB_VCO_CAPCTRL, kRB_VCO_DACISET, kFieldCount
  };

  static constexpr std::int32_t kDeviceNumber = 2594;
  static constexpr std::size_t kImageRegisters = 110;  // R0 .. R109
  static constexpr std::size_t kKnownRegisters = 113;  // R110 .. R112 are read back only
  // R0 bits that every write carries besides its fields.
  static constexpr std::uint16_t kR0FixedBits = 0x2010;

  static constexpr double kMinLoFreqHz = 4.62e9;
  static constexpr double kMaxLoFreqHz = 13.59e9;
  // LO frequencies below it use the channel divider by 2.
  static constexpr double kDividerThresholdHz = 7.5e9;
  static constexpr double kMinVcoFreqHz = 7.5e9;
  static constexpr double kMaxVcoFreqHz = 15e9;

  static constexpr double kOscInLowHz = 336e6;     // reference select 0
  static constexpr double kOscInHighHz = 1120e6;   // reference select 1 (the LO1 clock's high-frequency path)
  static constexpr double kMinIntegerDistanceHz = 6e6;
  static constexpr double kMinResidualDistanceHz = 22e6;
  // Centre frequencies at or above it are not checked for residual spurs.
  static constexpr double kSpurAvoidanceLimitHz = 7.5e9;
  // What DistanceToResidual answers when the centre is not checked.
  static constexpr double kUncheckedResidualHz = 100 * kMinResidualDistanceHz;
  // Fractional candidates above it are not rated.
  static constexpr double kMaxRatedPfdHz = 300e6;
  // Integer mode: the fractional part of VCO / fPfd must stay below it.
  static constexpr double kIntegerTolerance = 1e-6;
  static constexpr double kMaxFrequencyErrorHz = 0.1;

  // Tuning frequencies with a meaning of their own (integer part compared).
  static constexpr std::uint32_t kReloadFreqHz = 99987654;
  static constexpr std::uint32_t kResetFreqHz = 1000000;

  // One set of reference-path settings and what the fraction is built from.
  struct PfdTableEntry {
    double fPfdHz = 0.0;                 // what the settings below produce
    std::uint8_t refSelect = 0;          // 1: OSCin kOscInHighHz, 0: kOscInLowHz
    std::uint8_t osc2x = 0;              // reference doubler
    std::uint8_t pllRPre = 0;            // pre-R divider
    std::uint8_t mult = 0;               // reference multiplier
    std::uint8_t pllR = 0;               // R divider
    std::uint32_t fractionType = 0;      // 0 reduced, 1 plain, 2 largest denominator
    std::uint32_t baseDenominator = 1;   // at least 1
    double spare = -1.0;                 // carried from the override file, not used for tuning
    std::int32_t numeratorOffset = 0;    // added to NUM in fractional operation
    std::int8_t delayOffset = 0;         // added to the PFD delay the MASH order implies
  };
  // Walked in ascending identifier order.
  using PfdTable = std::map<std::int32_t, PfdTableEntry>;

  // What the chip is (or is about to be) programmed with; validateLMXsettings
  // checks one.  The last five members are read from the chip at Initialize.
  struct State {
    double oscInHz = 0.0;
    double vcoFreqHz = 0.0;
    double fPfdHz = 0.0;
    std::uint32_t pllN = 0;
    std::uint32_t pllNum = 0;
    std::uint32_t pllDen = 0;
    std::uint32_t mashOrder = 0;         // 0 integer mode, 1..4 sigma-delta order
    std::uint16_t pfdDelay = 0;          // PFD_DLY_SEL
    double freqErrorHz = 0.0;            // programmed minus wanted VCO frequency
    std::uint32_t outASource = 0;        // OUTA_MUX: 0 channel divider, 1 VCO
    std::uint16_t fcalLpfdAdj = 0;
    std::uint16_t fcalHpfdAdj = 0;
    std::uint16_t calClkDiv = 0;
    std::uint16_t outAPower = 0;         // OUTA_PWR
    std::uint8_t outISel = 0;            // OUT_ISEL
    bool outAPoweredDown = false;
    bool outBPoweredDown = false;
    bool vcoPhaseSync = false;
    std::uint16_t outBSource = 0;        // OUTB_MUX
    std::uint16_t chDiv = 0;             // CHDIV
  };

  // getFracOrderParams: what a sigma-delta order needs.
  struct FracOrderParams {
    std::uint32_t minN = 0;
    std::uint16_t pfdDelay = 0;
    double vcoPerMinN = 0.0;  // VCO / minN, Hz
  };
  // The division ratio N + NUM / DEN and the frequency error it leaves.
  struct Fraction {
    std::uint32_t n = 0;
    std::uint32_t num = 0;
    std::uint32_t den = 0;
    double freqErrorHz = 0.0;
  };
  struct PfdRating {
    double rating = 0.0;
    double altRating = 0.0;
    double distanceToIntegerHz = 0.0;
    double distanceToResidualHz = 0.0;  // -1 MHz when the centre is not checked
  };
  struct FcalAdjust {
    std::uint16_t lpfdAdj = 0;
    std::uint16_t hpfdAdj = 0;
    std::uint16_t calClkDiv = 0;
  };
  struct MashChoice {
    std::uint32_t order = 0;
    std::uint16_t pfdDelay = 0;
  };

  // Tuning frequency of the false-lock test, and the lock wait without an override.
  static constexpr double kFalseLockTestFreqHz = 6.12e9;
  static constexpr std::uint16_t kDefaultLockWaitUs = 500;
  // Register numbers ReadRegisters takes at most in one request.
  static constexpr int kMaxReadRegisters = 113;
  // Scratch-pad mailboxes the driver writes (doubles: 0 and 4; the others 16-bit words).
  static constexpr unsigned kMailboxLoFreq = 0;          // LO1 frequency, Hz
  static constexpr unsigned kMailboxCenterFreq = 4;      // centre frequency, Hz (written by the device library)
  static constexpr unsigned kMailboxLoFreq250kHz = 12;   // LO1 frequency in 250 kHz units, rounded
  static constexpr unsigned kMailboxPfd10kHz = 22;       // fPfd in 10 kHz units, truncated
  // Sequencer pauses: after the reset pulse, after Initialize, in the false-lock test.
  static constexpr unsigned kResetPauseMs = 10;
  static constexpr unsigned kInitializePauseUs = 50000;
  static constexpr unsigned kFalseLockPauseUs = 20000;
  // The power-down wait of the reset command.
  static constexpr unsigned kResetSleepMs = 500;

  // The engineering files (c:\temp\... paths, mapped to the engineering folder).
  static constexpr const char* kVcoCalibrationFile = "c:\\temp\\_pelterra\\qz_lmx2594_vcoCal.csv";
  static constexpr const char* kPfdTableOverrideFile = "c:\\temp\\_pelterra\\qz_LO1PfdTableOverride.txt";

  // VCO core, band and bias that a calibration row forces for one LO frequency.
  struct VcoCalEntry {
    std::uint8_t vcoSel = 0;
    std::uint8_t vcoCapCtrl = 0;
    std::uint16_t vcoDacIset = 0;
  };

  // rf: not owned.  windowBase: FPGA address of chip register 0 (from the
  // series register map).  Unless OPT_DISABLE_INTERNAL_LO1 is set, the VCO
  // calibration file is read again here (for every instance).
  LO_LMX2594(RFControl* rf, std::uint16_t windowBase);
  ~LO_LMX2594() override;

  // Resets the chip, writes every register and reads the resulting state back.
  void Initialize(CalibrationBase* calibration) override;
  // The tuning request; the reference and the write-all flag change nothing.
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) override;
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) override;
  void SetLOFreq(double freqHz, bool writeAll) override;
  void SetLOFreq(double freqHz) override;
  // Tunes again to scratch-pad doubles 0 (LO) and 4 (centre) with PFD-table identifier id forced.
  void RetuneFromScratchPad(std::uint32_t id) override;
  double GetLOFreq() override { return m_currentLoFreqHz; }
  void SetLoRfOutput(LoRfOutput output) override { m_outputState = static_cast<std::uint8_t>(output); }
  LoRfOutput GetLoRfOutput() override { return static_cast<LoRfOutput>(m_outputState); }
  // keys, values [size: count]: the identifiers and the fPfd bit patterns of
  // the active integer table, then of the active fractional table.
  int GetPfdTable(std::uint16_t* keys, std::uint64_t* values, int count) override;
  // Microseconds; the override file's "LockWait" line while OPT_USE_LO_OVERRIDES.
  std::uint16_t GetLockWaitTime() override;
  // Halves fPfd while N stays, so the loop cannot lock; EndFalseLockTest tunes normally again.
  bool SetupFalseLockTest() override;
  void EndFalseLockTest() override;
  // Changed registers from R109 down (all with force), R0 always and last.
  void WriteAllRegisters(bool force, bool vcoCached) override;
  void WriteAllRegisters(bool force) { WriteAllRegisters(force, false); }
  // The image keeps 16 bits per register.
  void SetShadowRegister(std::uint8_t reg, std::uint32_t value) override;
  // From the chip through the register window; RFControl::kRegisterReadFailed
  // (last-known word kept) when the read fails.
  std::uint32_t ReadShadowRegister(std::uint8_t reg) override;
  // regs, values [size: count, at most kMaxReadRegisters]: one read request;
  // register numbers are taken modulo 128.
  bool ReadRegisters(const std::uint8_t* regs, std::uint32_t* values, int count) override;

  // Empties the shared VCO calibration data and reads the file again.
  static void readVcoCalibrationFile();
  // The shared VCO calibration row of exactly loFreqHz.
  static bool FindVcoCalibration(double loFreqHz, VcoCalEntry* entry);
  static std::size_t VcoCalibrationCount();
  // Reads the PFD table override file into the override tables; false when
  // it cannot be opened (no change) or has a syntax error (tables emptied).
  bool readPfdTableOverrideFile();

  // Empties the image and stores the default words of R109 down to R0.
  void LoadDefaultRegisters();

  static const LoFieldTableEntry* LmxFieldTable();
  static const PfdTable& BuiltInIntegerTable();
  static const PfdTable& BuiltInFractionalTable();
  // OSCin of a reference select value.
  static double OscInHz(std::uint8_t refSelect) { return refSelect == 1 ? kOscInHighHz : kOscInLowHz; }

  // Distance from the centre c to the nearest multiple of the fPfd p, in
  // whole hertz, when 0 < c < kSpurAvoidanceLimitHz; else kUncheckedResidualHz.
  static double DistanceToResidual(double centerHz, double fPfdHz);
  // How well fPfd p suits fractional-N operation at VCO v for centre c (0: unusable).
  static PfdRating RatePfd(double centerHz, double vcoHz, double fPfdHz);
  // Minimum N and PFD delay of mashOrder at VCO v, the entry's delay offset
  // applied (1..10).  An invalid order is logged and leaves params as given.
  static void getFracOrderParams(const PfdTableEntry& entry, std::uint32_t mashOrder, double vcoHz,
                                 FracOrderParams& params);
  // N, NUM, DEN and the frequency error for VCO v at fPfd p; a fraction type
  // other than 0..2 keeps NUM and DEN of fraction (the previous tuning).
  static void ComputeFractionalN(double fPfdHz, double vcoHz, std::uint32_t baseDenominator,
                                 std::uint32_t fractionType, std::int32_t numeratorOffset, Fraction& fraction);
  static MashChoice SelectMashOrder(const PfdTableEntry& entry, double vcoHz, std::uint32_t n);
  static FcalAdjust ComputeFcalAdjust(double fPfdHz, double oscInHz);
  // Logs every table entry whose settings do not give its fPfd; answers
  // whether all do.  Bad entries stay.
  static bool ValidatePfdTable(const PfdTable& table);
  // Logs under LOG_ERROR each way state breaks the chip's operating limits;
  // changes nothing.
  static void validateLMXsettings(const State& state, const PfdTableEntry& entry);

  // Read-only views (log dumps, tests).
  const State& CurrentState() const { return m_state; }
  double CenterFreqHz() const { return m_centerFreqHz; }
  double LoFreqHz() const { return m_loFreqHz; }
  std::uint16_t OutputDivider() const { return m_outputDivider; }
  std::int32_t ForcedIdentifier() const { return m_forcedId; }
  const PfdTable& ActiveIntegerTable() const { return *m_activeIntegerTable; }
  const PfdTable& ActiveFractionalTable() const { return *m_activeFractionalTable; }
  const PfdTable& OverrideIntegerTable() const { return m_overrideIntegerTable; }
  const PfdTable& OverrideFractionalTable() const { return m_overrideFractionalTable; }

 protected:
  void SendRegisterWord(std::uint8_t reg, std::uint32_t word) override;
  void LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) override;

  // The decision steps of one tuning request, in the order a tuning runs them:
  // Stores the centre, clamps the LO frequency to [kMinLoFreqHz, kMaxLoFreqHz]
  // (the current LO frequency from here on) and derives divider and VCO.
  void SetTuningTarget(double freqHz, double centerFreqHz);
  // Chooses the active tables, the forced identifier (requested one, else the
  // override file's PFDOverrideCF / PFDOverrideLO1 line) and the entry, and
  // computes fPfd, N, NUM, DEN, MASH order, PFD delay and frequency error
  // into the state.  nullptr (logged) when no entry is usable: the state's
  // tuning values are then unchanged.
  const PfdTableEntry* FindPfd();
  // Integer mode over table: the highest dividing fPfd that passes.
  const PfdTableEntry* SelectIntegerModePfd(const PfdTable& table);
  // Fractional mode over table: the best-rated entry (see RatePfd).
  const PfdTableEntry* SelectRatedPfd(const PfdTable& table, bool fallbackAllowed);
  // Makes id the forced identifier when it names an entry of the active
  // integer table or, failing that, the active fractional table.
  bool ForceIdentifier(std::int32_t id);
  // Programs the state FindPfd chose: path switches, output level, VCO
  // calibration row, registers and scratch pad.  requestedHz: the tuning
  // argument before clamping (the VCO calibration key).
  void ProgramPfd(double centerFreqHz, double requestedHz, const PfdTableEntry& entry);
  // OPT_DISABLE_INTERNAL_LO1, read at every call.
  static bool InternalLo1Disabled();

  std::uint16_t m_windowBase;
  // Last clamped tuning frequency (GetLOFreq).
  double m_currentLoFreqHz = kDefaultRefFrequencyHz;
  double m_centerFreqHz = 0.0;
  std::uint8_t m_outputState = 0;      // SetLoRfOutput / GetLoRfOutput
  double m_loFreqHz = 0.0;
  std::uint16_t m_outputDivider = 1;   // 2: channel divider by 2, 1: VCO direct
  State m_state;

  PfdTable m_overrideIntegerTable;
  PfdTable m_overrideFractionalTable;
  const PfdTable* m_activeIntegerTable;
  const PfdTable* m_activeFractionalTable;
  const PfdTableEntry* m_chosenEntry = nullptr;  // entry of the forced identifier
  std::int32_t m_forcedId = -1;
  std::int32_t m_requestedId = -1;               // one retune from the scratch pad
};

}  // namespace VYX_API
