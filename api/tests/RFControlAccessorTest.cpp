// The named accessors of RF control against both families' register maps:
// one table walks every plain field accessor (the writes each setter sends
// through the aliases, the answer of each getter for a preset register, a
// field the family lacks writing no bit and reading inactive, a failed read
// never answering the active state), then the accessors that gate, forward,
// combine fields or ask the USB controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

// A write to a register's address plus one of these bits changes just the bits that are 1 in the
// value: 0x8033 with 0x10 sets bit 4 of register 0x33, 0x4033 with 0x10 clears it. A setter
// therefore needs no read first, and its neighbours in the register keep their state.
constexpr std::uint32_t kSet = 0x8000;
constexpr std::uint32_t kClear = 0x4000;

// A field as one family's map has it; width 0: the family lacks it.
struct Field {
  std::uint16_t reg;
  int lsb;
  int width;
  // Mask is in register position and AllOnes in field position. For F(0x35, 8, 2) the mask is ((1
  // << 2) - 1) << 8 = 0x0300, while AllOnes is 3. Registers are 16 bits wide, so lsb + width must
  // not exceed 16.
  std::uint32_t Mask() const { return width == 0 ? 0u : ((1u << width) - 1u) << lsb; }
  std::uint32_t AllOnes() const { return width == 0 ? 0u : (1u << width) - 1u; }
};
// A lacking field is register 0 with an empty mask. The tests count on that address: they preload
// register 0 to see whether an accessor for such a field disturbs it or lets its contents through.
constexpr Field kDash{0, 0, 0};

constexpr Field F(std::uint16_t reg, int lsb, int width = 1) { return Field{reg, lsb, width}; }

// bool: 1 for true; inv: active low; int: the value itself; nonzero: a
// setter taking any integer, writing 1 for non-zero, with a getter that
// answers the field value (NonZero) or field != 0 (NonZeroBool).
enum class FieldKind { Bool, Inv, Int, NonZero, NonZeroBool };

struct Row {
  const char* name;
  std::function<void(TestRFControl&, unsigned)> set;  // null: no setter
  std::function<std::uint32_t(TestRFControl&)> get;   // null: no getter
  FieldKind kind;
  Field bexel;
  Field orlin;
  // Some accessors do nothing unless the LO architecture matches, so a gated row must name the one
  // that lets it through, otherwise the table would see no write. It comes last so that rows
  // content with 1 can leave it out.
  int loArchitecture = 1;  // passes the row's gate
};

// A row's setter and getter: S takes a bool (SETGET), an unsigned (SETINT) or an int (SETNZ).
#define GETTER(G) [](TestRFControl& r) { return static_cast<std::uint32_t>(r.G()); }
// The macro expands to two initialisers with a comma between them, so one SETGET fills both set
// and get of a Row. The lambdas capture nothing; they get the control to work on from the caller.
#define SETGET(S, G) [](TestRFControl& r, unsigned v) { r.S(v != 0); }, GETTER(G)
#define GETONLY(G) nullptr, GETTER(G)
#define SETINT(S, G) [](TestRFControl& r, unsigned v) { r.S(v); }, GETTER(G)
// The cast keeps the number whole, so 5 reaches the setter as 5 and the setter itself has to
// reduce it to 1. SETGET would have turned it into true before the call.
#define SETNZ(S, G) [](TestRFControl& r, unsigned v) { r.S(static_cast<int>(v)); }, GETTER(G)

// The table is built on the first call and shared afterwards. Two rows may name the same bit: bit
// 6 of register 0x36 is LO1RfOutput on architecture 0 and LO1OutFilteredPathSelect on 2, and bit
// 14 is shared likewise by LO1ClockBypass and LO1ClockInHighFreqPathSelect. Bit 0 of register 0x30
// even changes polarity with the family: an active-high select on Bexel, an active-low enable on
// Orlin. When adding a row, check the column, the kind and the architecture together.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Identity.
      {"ProjectCode", GETONLY(GetProjectCode), FieldKind::Int, F(0x00, 0, 16), F(0x00, 0, 16)},
      {"PCBRevision", GETONLY(QueryPCBRevision), FieldKind::Int, F(0x01, 0, 4), F(0x01, 0, 4)},
      {"Is3GHzBoard", GETONLY(Is3GHzBoard), FieldKind::Bool, F(0x01, 8), kDash},
      {"IsTGPresent", GETONLY(IsTGPresent), FieldKind::Bool, F(0x01, 9), kDash},
      {"FWMajorRev", GETONLY(GetFWMajorRev), FieldKind::Int, F(0x02, 8, 8), F(0x02, 8, 8)},
      {"FWMinorRev", GETONLY(GetFWMinorRev), FieldKind::Int, F(0x02, 0, 8), F(0x02, 0, 8)},
      // Reference, locks, reference counter.
      {"ExtRefSelect", SETGET(SetExtRefSelect, GetExtRefSelect), FieldKind::Bool, F(0x14, 0), F(0x14, 0)},
      {"RefClkLocked", GETONLY(RefClkLocked), FieldKind::Bool, F(0x16, 0), F(0x16, 0)},
      {"RefClkLockedSticky", GETONLY(RefClkLockedSticky), FieldKind::Bool, F(0x1B, 0), kDash},
      {"TGLocked", GETONLY(TGLocked), FieldKind::Bool, F(0x16, 3), kDash},
      {"LO1ClockLockedSticky", GETONLY(LO1ClockLockedSticky), FieldKind::Bool, F(0x16, 11), kDash},
      {"RefClkLockEn", SETGET(SetRefClkLockEn, GetRefClkLockEn), FieldKind::Bool, F(0x15, 0), F(0x15, 0)},
      {"LO1LockEn", SETGET(SetLO1LockEn, GetLO1LockEn), FieldKind::Bool, F(0x15, 1), F(0x15, 1)},
      {"LO2LockEn", SETGET(SetLO2LockEn, GetLO2LockEn), FieldKind::Bool, F(0x15, 2), F(0x15, 2)},
      {"TGLockEn", SETGET(SetTGLockEn, GetTGLockEn), FieldKind::Bool, F(0x15, 3), kDash},
      {"LO1ClockLockEn", SETGET(SetLO1ClockLockEn, GetLO1ClockLockEn), FieldKind::Bool, F(0x15, 4), kDash},
      {"ReferenceCountEnable", SETGET(SetReferenceCountEnable, GetReferenceCountEnable), FieldKind::Bool, F(0x18, 4),
       kDash},
      {"ReferenceCountStart", SETGET(SetReferenceCountStart, GetReferenceCountStart), FieldKind::Bool, F(0x18, 5),
       kDash},
      {"ReferenceCountDone", GETONLY(GetReferenceCountDone), FieldKind::Bool, F(0x18, 6), kDash},
      {"ReferenceCountOverflow", GETONLY(GetReferenceCountOverflow), FieldKind::Bool, F(0x18, 7), kDash},
      // Trigger and data control.
      {"DataInv", SETGET(SetDataInv, GetDataInv), FieldKind::Bool, F(0x40, 0), F(0x40, 0)},
      {"1PPsEnable", SETGET(Set1PPsEnable, Get1PPsEnable), FieldKind::Bool, F(0x40, 1), F(0x40, 1)},
      {"TriggerSource", SETINT(SetTriggerSource, GetTriggerSource), FieldKind::Int, F(0x40, 2), F(0x40, 2)},
      {"TriggerTransition", SETINT(SetTriggerTransition, GetTriggerTransition), FieldKind::Int, F(0x40, 3, 2),
       F(0x40, 3, 2)},
      {"IFPowerComputation", SETGET(SetIFPowerComputation, GetIFPowerComputation), FieldKind::Bool, F(0x40, 5),
       F(0x40, 5)},
      {"TriggerMode", SETINT(SetTriggerMode, GetTriggerMode), FieldKind::Int, F(0x40, 6), F(0x40, 6)},
      {"SelGps1PpsMode", SETGET(SetSelGps1PpsMode, GetSelGps1PpsMode), FieldKind::Bool, F(0x40, 7), F(0x40, 7)},
      // Supplies and front end.
      {"28VoltOutputEnable", SETGET(Set28VoltOutputEnable, Get28VoltOutputEnable), FieldKind::Bool, F(0x18, 2), kDash},
      {"28VoltPowerEnable", SETGET(Set28VoltPowerEnable, Get28VoltPowerEnable), FieldKind::Bool, F(0x18, 1), kDash},
      {"5VEn", SETGET(Set5VEn, Get5VEn), FieldKind::Bool, kDash, F(0x12, 0)},
      {"LFPathPowerUp", SETGET(SetLFPathPowerUp, GetLFPathPowerUp), FieldKind::Bool, F(0x31, 1), F(0x32, 0)},
      {"LFPathEnable", SETGET(SetLFPathEnable, GetLFPathEnable), FieldKind::Bool, F(0x31, 0), kDash},
      {"HBAmpEnable", SETGET(SetHBAmpEnable, GetHBAmpEnable), FieldKind::Bool, F(0x30, 7), kDash},
      {"PreampEnable (getter)", GETONLY(GetPreampEnable), FieldKind::Bool, F(0x30, 4), F(0x30, 4)},
      {"PreampSelect", SETGET(SetPreampSelect, GetPreampSelect), FieldKind::Bool, F(0x30, 3), F(0x30, 3)},
      {"NrmSourceSelect", SETGET(SetNrmSourceSelect, GetNrmSourceSelect), FieldKind::Bool, F(0x30, 2), F(0x30, 2)},
      {"20dBAttenSelect", SETGET(Set20dBAttenSelect, Get20dBAttenSelect), FieldKind::Bool, F(0x30, 0), kDash},
      {"20dBAttenEnable", SETGET(Set20dBAttenEnable, Get20dBAttenEnable), FieldKind::Inv, kDash, F(0x30, 0)},
      {"BridgeSwitchSelect", SETGET(SetBridgeSwitchSelect, GetBridgeSwitchSelect), FieldKind::Bool, F(0x36, 1), kDash},
      {"InputSwitchSelect", SETGET(SetInputSwitchSelect, GetInputSwitchSelect), FieldKind::Bool, F(0x36, 0), kDash},
      {"RFLowPathSelect", SETGET(SetRFLowPathSelect, GetRFLowPathSelect), FieldKind::Bool, F(0x36, 4), kDash},
      {"DisableRefToLO1", SETGET(SetDisableRefToLO1, GetDisableRefToLO1), FieldKind::Bool, F(0x32, 4), kDash},
      {"FirstMixerEnable", SETGET(SetFirstMixerEnable, GetFirstMixerEnable), FieldKind::Bool, kDash, F(0x34, 3)},
      {"FirstIFSelect", SETGET(SetFirstIFSelect, GetFirstIFSelect), FieldKind::Bool, kDash, F(0x34, 2)},
      {"LO1OutEnable", SETGET(SetLO1OutEnable, GetLO1OutEnable), FieldKind::Bool, kDash, F(0x34, 1)},
      {"LO1Power", SETGET(SetLO1Power, GetLO1Power), FieldKind::Bool, kDash, F(0x34, 0)},
      {"LO1SynthEnable", SETGET(SetLO1SynthEnable, GetLO1SynthEnable), FieldKind::Bool, F(0x32, 0), kDash},
      {"LO1RFLowbandSelect", SETGET(SetLO1RFLowbandSelect, GetLO1RFLowbandSelect), FieldKind::Bool, F(0x36, 5), kDash},
      {"LO1RfOutput", SETNZ(SetLO1RfOutput, GetLO1RfOutput), FieldKind::NonZero, F(0x36, 6), kDash, 0},
      {"LO1OutFilteredPathSelect", SETGET(SetLO1OutFilteredPathSelect, GetLO1OutFilteredPathSelect), FieldKind::Bool,
       F(0x36, 6), kDash, 2},
      {"LO1ClockEnable", [](TestRFControl& r, unsigned v) { r.SetLO1ClockEnable(v != 0); }, nullptr, FieldKind::Inv,
       F(0x37, 9), kDash},
      {"LO1ClockBypass", SETGET(SetLO1ClockBypass, GetLO1ClockBypass), FieldKind::Bool, F(0x36, 14), kDash, 1},
      {"LO1ClockInHighFreqPathSelect", SETGET(SetLO1ClockInHighFreqPathSelect, GetLO1ClockInHighFreqPathSelect),
       FieldKind::Bool, F(0x36, 14), kDash, 2},
      {"LO1Clock2Disable", SETGET(SetLO1Clock2Disable, GetLO1Clock2Disable), FieldKind::Bool, F(0x36, 15), kDash, 2},
      {"IFPowerMode", SETGET(SetIFPowerMode, GetIFPowerMode), FieldKind::Bool, kDash, F(0x35, 3)},
      {"IFPathEnable", SETGET(SetIFPathEnable, GetIFPathEnable), FieldKind::Bool, kDash, F(0x35, 2)},
      {"SecondMixerEnable", SETGET(SetSecondMixerEnable, GetSecondMixerEnable), FieldKind::Bool, kDash, F(0x35, 0)},
      {"IFPathSelect", SETGET(SetIFPathSelect, GetIFPathSelect), FieldKind::Bool, kDash, F(0x35, 4)},
      {"HighIFEnable", SETGET(SetHighIFEnable, GetHighIFEnable), FieldKind::Bool, F(0x32, 2), kDash},
      {"LowIFEnable", SETGET(SetLowIFEnable, GetLowIFEnable), FieldKind::Bool, F(0x32, 1), kDash},
      // Active low on the table's board revision (3); revisions below are checked on their own.
      {"LO2LowFreqPowerEnable", SETGET(SetLO2LowFreqPowerEnable, GetLO2LowFreqPowerEnable), FieldKind::Inv, F(0x33, 4),
       kDash},
      {"LO2HighFreqPowerEnable", SETGET(SetLO2HighFreqPowerEnable, GetLO2HighFreqPowerEnable), FieldKind::Inv,
       F(0x33, 2), kDash},
      {"IFAmp3Enable", SETGET(SetIFAmp3Enable, GetIFAmp3Enable), FieldKind::Bool, F(0x33, 3), kDash},
      {"IFAmpEnable", SETGET(SetIFAmpEnable, GetIFAmpEnable), FieldKind::Bool, F(0x33, 0), kDash},
      {"IFAmpLowPowerMode", SETGET(SetIFAmpLowPowerMode, GetIFAmpLowPowerMode), FieldKind::Bool, F(0x33, 1), kDash},
      {"NarrowIFFilterInputSelectNarrow",
       SETGET(SetNarrowIFFilterInputSelectNarrow, GetNarrowIFFilterInputSelectNarrow), FieldKind::Bool, F(0x34, 4),
       kDash},
      {"NarrowIFFilterOutputSelectWide", SETGET(SetNarrowIFFilterOutputSelectWide, GetNarrowIFFilterOutputSelectWide),
       FieldKind::Bool, F(0x34, 3), kDash},
      {"IF2LowSelect", SETGET(SetIF2LowSelect, GetIF2LowSelect), FieldKind::Bool, F(0x36, 13), kDash},
      {"LO2RFHighbandSelect", SETGET(SetLO2RFHighbandSelect, GetLO2RFHighbandSelect), FieldKind::Bool, F(0x36, 7),
       kDash},
      {"FilterSelect2_4", SETGET(SetFilterSelect2_4, GetFilterSelect2_4), FieldKind::Bool, F(0x36, 12), kDash},
      {"Filter2_4OutSelect4", SETGET(SetFilter2_4OutSelect4, GetFilter2_4OutSelect4), FieldKind::Bool, F(0x36, 11),
       kDash},
      {"Filter2_4InSelect2", SETGET(SetFilter2_4InSelect2, GetFilter2_4InSelect2), FieldKind::Bool, F(0x36, 10), kDash},
      {"Filter1_3OutSelect1", SETGET(SetFilter1_3OutSelect1, GetFilter1_3OutSelect1), FieldKind::Bool, F(0x36, 9),
       kDash},
      {"Filter1_3InSelect3", SETGET(SetFilter1_3InSelect3, GetFilter1_3InSelect3), FieldKind::Bool, F(0x36, 8), kDash},
      // Tracking generator.
      {"TGEnable", SETGET(SetTGEnable, GetTGEnable), FieldKind::Bool, F(0x35, 0), kDash},
      {"TGBandHighbandSelect (getter)", GETONLY(GetTGBandHighbandSelect), FieldKind::Bool, F(0x35, 4), kDash},
      {"TGMBHBSourceHighbandSelect", SETNZ(SetTGMBHBSourceHighbandSelect, GetTGMBHBSourceHighbandSelect),
       FieldKind::NonZeroBool, F(0x35, 7), kDash},
      {"TGBridgeSelect", SETINT(SetTGBridgeSelect, GetTGBridgeSelect), FieldKind::Int, F(0x35, 8, 2), kDash},
      {"TGBridgeEnable (getter)", GETONLY(GetTGBridgeEnable), FieldKind::Bool, F(0x35, 1), kDash},
      {"NarrowTGLoopBWFilterEnable", SETGET(SetNarrowTGLoopBWFilterEnable, GetNarrowTGLoopBWFilterEnable),
       FieldKind::Bool, F(0x35, 11), kDash},
      {"TGCrossover", SETGET(SetTGCrossover, GetTGCrossover), FieldKind::Inv, F(0x35, 10), kDash},
      {"TGVNASelect", SETGET(SetTGVNASelect, GetTGVNASelect), FieldKind::Inv, F(0x35, 2), kDash},
      // PRBS, normalisation source and reference output.
      {"PRBSOutputDisable", SETGET(SetPRBSOutputDisable, GetPRBSOutputDisable), FieldKind::Bool, F(0x37, 8), kDash},
      {"PRBSHiResEnable", SETGET(SetPRBSHiResEnable, GetPRBSHiResEnable), FieldKind::Bool, F(0x37, 7), kDash},
      {"PRBSEnable", SETGET(SetPRBSEnable, GetPRBSEnable), FieldKind::Bool, F(0x37, 6), kDash},
      {"Norm125MHzSelect", SETGET(SetNorm125MHzSelect, GetNorm125MHzSelect), FieldKind::Bool, F(0x37, 3), kDash},
      {"Norm10MHzEnable", SETGET(SetNorm10MHzEnable, GetNorm10MHzEnable), FieldKind::Bool, F(0x37, 2), kDash},
      {"InternalReferenceOut", SETGET(SetInternalReferenceOut, GetInternalReferenceOut), FieldKind::Bool, F(0x37, 1),
       kDash},
      {"NormPRBSReset", SETGET(SetNormPRBSReset, GetNormPRBSReset), FieldKind::Bool, F(0x37, 0), kDash},
  };
  return rows;
}

#undef GETTER
#undef SETGET
#undef GETONLY
#undef SETINT
#undef SETNZ

// What writeRegisterField sends for value v (already cut to the field).
std::vector<RegisterEntry> FieldWrites(const Field& f, std::uint32_t v) {
  // Zero needs just the clear alias and all ones just the set alias. Other values clear the whole
  // field first and then set their bits; the opposite order would wipe what was just set.
  // TriggerTransition = 1, two bits at bit 3 of register 0x40, gives 0x4040 with 0x18, then 0x8040
  // with 0x08. A one-bit field never gets as far as the pair of writes.
  if (v == 0) return {Pair(f.reg | kClear, f.Mask())};
  if (v == f.AllOnes()) return {Pair(f.reg | kSet, f.Mask())};
  return {Pair(f.reg | kClear, f.Mask()), Pair(f.reg | kSet, v << f.lsb)};
}

struct Family {
  const char* name;
  int platform;
  // A factory and not a map, because each rig installs a newly made one.
  cControlRegisters* (*map)();
  // A pointer to member that picks the family's column of a Row, so one loop can serve both
  // columns.
  Field Row::*field;
};
// Tests refer to these entries by index, 0 for Bexel/Cazmir and 1 for Orlin, so the order is
// fixed.
const Family kFamilies[] = {{"Bexel/Cazmir", 1, &NewBexelRegisterMap, &Row::bexel},
                            {"Orlin", 0, &NewOrlinRegisterMap, &Row::orlin}};

// One RF control of a family on its own recording controller.
struct AccessorRig {
  // The default board revision of 3 is the one the table assumes for the two LO2 power rows, which
  // are active low from that revision on. Lowering it would turn the values expected for them
  // around.
  AccessorRig(const Family& family, int loArchitecture, std::uint8_t pcbRevision = 3) {
    rf.InstallFamily(family.platform, family.map());
    rf.SetLOArchitecture(loArchitecture);
    rf.SetPCBRevision(pcbRevision);
  }
  std::vector<RegisterEntry> Writes() const {
    // Packets are flattened into one list of entries, so a comparison with Writes does not tell
    // one packet of two entries from two packets of one. A test that cares about the grouping has
    // to look at WritePackets.
    std::vector<RegisterEntry> all;
    for (const auto& p : usb.WritePackets()) all.insert(all.end(), p.items.begin(), p.items.end());
    return all;
  }
  // The controller is declared before rf, which takes its address during construction and is
  // destroyed before it.
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

// Setter values to try, and the field value each must leave.
std::vector<std::pair<unsigned, std::uint32_t>> SetterCases(const Row& row, const Field& f) {
  // First comes the argument, then the field value it must leave. Inv turns the two around, so
  // true must leave 0. The NonZero kinds pass 5 and expect 1, which a setter that merely cut the
  // number to its lowest bit would also give, but one that wrote it unreduced would not.
  switch (row.kind) {
    case FieldKind::Bool: return {{1, 1}, {0, 0}};
    case FieldKind::Inv: return {{1, 0}, {0, 1}};
    case FieldKind::NonZero:
    case FieldKind::NonZeroBool: return {{5, 1}, {0, 0}};
    case FieldKind::Int: {
      std::vector<std::pair<unsigned, std::uint32_t>> cases = {{f.AllOnes(), f.AllOnes()}, {0, 0}};
      // The value 1 in a wider field is neither zero nor all ones, so this case is the one that
      // takes the setter through the clear-then-set pair.
      if (f.width > 1) cases.push_back({1, 1});
      return cases;
    }
  }
  return {};
}

// The getter's answer when the field holds v.
std::uint32_t ExpectedField(FieldKind kind, std::uint32_t v) {
  // This follows the getter and not the setter: NonZero hands back the field as it stands, whereas
  // NonZeroBool reduces it to 0 or 1. For a two-bit Int field holding 3 the answer is 3; for an
  // Inv field holding 0 it is 1.
  switch (kind) {
    case FieldKind::Bool:
    case FieldKind::NonZeroBool: return v != 0 ? 1u : 0u;
    case FieldKind::Inv: return v == 0 ? 1u : 0u;
    case FieldKind::Int:
    case FieldKind::NonZero: return v;
  }
  return 0;
}

// Each value runs on a rig of its own, so neither packets nor register contents or cached settings
// from one case can reach the next. The traces name the family, the row and the value, since the
// failing assertion is the same line for the whole table.
TEST(RFControlAccessors, EveryTableRowOfBothFamilies) {
  for (const Family& family : kFamilies) {
    for (const Row& row : Rows()) {
      SCOPED_TRACE(std::string(family.name) + " " + row.name);
      const Field f = row.*(family.field);
      if (row.set) {
        for (const auto& [argument, fieldValue] : SetterCases(row, f)) {
          SCOPED_TRACE("set " + std::to_string(argument));
          AccessorRig rig(family, row.loArchitecture);
          if (f.width == 0) {
            // The empty mask makes a write to register 0 harmless, so the setter may send one or
            // stay silent; the loop below accepts both. The pattern 0x5A5A has ones and zeros in
            // every byte, so a stray set or clear would be likely to show in the final comparison.
            rig.usb.SetRegister(0x00, 0x5A5A);
            row.set(rig.rf, argument);
            for (const RegisterEntry& w : rig.Writes()) EXPECT_EQ(w.value, 0u) << "a lacking field changes no bit";
            EXPECT_EQ(rig.usb.Register(0x00), 0x5A5A);
          } else {
            row.set(rig.rf, argument);
            // The entries sent are compared first, then the register they leave behind. The first
            // check catches a needless or misordered write even when the final field value is
            // right.
            EXPECT_EQ(rig.Writes(), FieldWrites(f, fieldValue));
            EXPECT_EQ((rig.usb.Register(f.reg) & f.Mask()) >> f.lsb, fieldValue);
          }
        }
      }
      if (row.get) {
        std::vector<std::uint32_t> presets = {0, f.AllOnes()};
        if (f.width > 1) presets.push_back(1);
        for (std::uint32_t v : presets) {
          SCOPED_TRACE("field " + std::to_string(v));
          AccessorRig rig(family, row.loArchitecture);
          // Every other bit of the register set, so that a wrong mask shows.
          rig.usb.SetRegister(f.reg, static_cast<std::uint16_t>((~f.Mask() & 0xFFFFu) | (v << f.lsb)));
          // A lacking field counts as holding 0 even though register 0 was just filled with
          // 0xFFFF, its mask being empty. A Bool getter must then answer 0, and an Inv getter 1,
          // because it negates the empty field.
          const std::uint32_t expected = f.width == 0 ? ExpectedField(row.kind, 0) : ExpectedField(row.kind, v);
          EXPECT_EQ(row.get(rig.rf), expected);
          EXPECT_TRUE(rig.Writes().empty()) << "a getter writes nothing";
        }
        // The register holds 0, which an Inv getter reports as 1 after a read that succeeds. With
        // reads failing it must answer 0 instead, so the getter has to test for the failure before
        // it negates.
        AccessorRig failing(family, row.loArchitecture);
        failing.usb.SetRegister(f.reg, 0);  // the inactive value of an inv field: must not be reported
        failing.usb.FailAllReads(true);
        const std::uint32_t answer = row.get(failing.rf);
        // These two kinds return the number itself and can carry the failure value to the caller.
        // The yes-or-no kinds have no room for it and fall back to 0.
        if (row.kind == FieldKind::Int || row.kind == FieldKind::NonZero) {
          EXPECT_EQ(answer, RFControl::kRegisterReadFailed) << "a field value passes the failure on";
        } else {
          EXPECT_EQ(answer, 0u) << "a failed read is not the field's active state";
        }
      }
    }
  }
}

// ---- gates ----

TEST(RFControlAccessors, GatesAnswerWithoutTouchingTheInstrument) {
  struct Case {
    const char* what;
    int architecture;
    // Setters return nothing, so their lambdas use the comma operator to yield 0u and fit the same
    // signature as the getters.
    std::function<std::uint32_t(TestRFControl&)> call;
    std::uint32_t answer;
  };
  // The gated answer is not the same for every getter: GetLO1Clock2Disable reports 1 on
  // architectures 0 and 1, while the others here report 0. A change of default has to be made for
  // each accessor separately.
  const Case cases[] = {
      {"LO1Clock2Disable on 0", 0, [](TestRFControl& r) { return r.GetLO1Clock2Disable(); }, 1},
      {"LO1Clock2Disable on 1", 1, [](TestRFControl& r) { return r.GetLO1Clock2Disable(); }, 1},
      {"LO1ClockBypass on 0", 0, [](TestRFControl& r) { return r.GetLO1ClockBypass(); }, 0},
      {"LO1ClockBypass on 2", 2, [](TestRFControl& r) { return r.GetLO1ClockBypass(); }, 0},
      {"LO1RfOutput on 2", 2, [](TestRFControl& r) { return r.GetLO1RfOutput(); }, 0},
      {"LO1OutFilteredPathSelect on 1", 1, [](TestRFControl& r) { return r.GetLO1OutFilteredPathSelect(); }, 0},
      {"LO1ClockInHighFreqPathSelect on 1", 1,
       [](TestRFControl& r) { return r.GetLO1ClockInHighFreqPathSelect(); }, 0},
      {"LO1ClockLockedSticky on 0", 0, [](TestRFControl& r) { return r.LO1ClockLockedSticky(); }, 0},
      {"LO1ClockLockedSticky on 2", 2, [](TestRFControl& r) { return r.LO1ClockLockedSticky(); }, 0},
      {"LO1ClockLockEn on 0", 0, [](TestRFControl& r) { return r.GetLO1ClockLockEn(); }, 0},
      {"LO1ClockLockEn on 2", 2, [](TestRFControl& r) { return r.GetLO1ClockLockEn(); }, 0},
      {"SetLO1RfOutput(5) on 2", 2, [](TestRFControl& r) { return r.SetLO1RfOutput(5), 0u; }, 0},
      {"SetLO1ClockBypass on 2", 2, [](TestRFControl& r) { return r.SetLO1ClockBypass(true), 0u; }, 0},
      {"SetLO1ClockLockEn on 2", 2, [](TestRFControl& r) { return r.SetLO1ClockLockEn(true), 0u; }, 0},
      {"SetLO1Clock2Disable on 1", 1, [](TestRFControl& r) { return r.SetLO1Clock2Disable(true), 0u; }, 0},
      {"SetLO1OutFilteredPathSelect on 0", 0,
       [](TestRFControl& r) { return r.SetLO1OutFilteredPathSelect(true), 0u; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AccessorRig rig(kFamilies[0], c.architecture);
    // If a getter did read, it would see all ones and answer non-zero, which exposes the cases
    // that expect 0. For those that expect 1 the packet count below is the check that tells.
    rig.usb.SetReadHook([](std::uint32_t) { return std::uint16_t{0xFFFF}; });
    EXPECT_EQ(c.call(rig.rf), c.answer);
    EXPECT_EQ(rig.usb.PacketCount(), 0u) << "no read and no write";
  }
}

TEST(RFControlAccessors, GateIsTestedBeforeTheLogLine) {
  // The log belongs to the process, so the body needs a run of its own. The first pass has no
  // private log, starts the test again with one and checks that run's result; the second pass
  // finds the log and goes on below. The other tests that examine the log follow the same pattern.
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW | LOG_ERROR, 0);
  AccessorRig rig(kFamilies[0], 2);
  rig.rf.SetLO1RfOutput(1);
  rig.rf.GetLO1ClockBypass();
  EXPECT_EQ(ProcessLog().find("RFControl::SetLO1RfOutput"), std::string::npos);
  EXPECT_EQ(ProcessLog().find("RFControl::GetLO1ClockBypass"), std::string::npos);
  // This setter passes its gate on architecture 2, so its line must appear. Without it, the two
  // absent lines above would prove nothing, as logging might simply be off.
  rig.rf.SetLO1Clock2Disable(true);
  EXPECT_NE(ProcessLog().find("RFControl::SetLO1Clock2Disable(1)"), std::string::npos);
  EndPrivateRun();
}

TEST(RFControlAccessors, ForcedBypassWritesTheUnfilteredPathAndLogsTheArgument) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW, OPT_FORCE_BYPASS_LO1_FILTER_PATH);
  AccessorRig rig(kFamilies[0], 2);
  // Bit 6 starts set, so the clear that the option forces is a real change. The argument true
  // would otherwise have sent 0x8036 with 0x0040.
  rig.usb.SetRegister(0x36, 0x0040);
  rig.rf.SetLO1OutFilteredPathSelect(true);
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x4036, 0x0040)}));
  EXPECT_NE(ProcessLog().find("RFControl::SetLO1OutFilteredPathSelect(1)"), std::string::npos);
  // The option mask is global to the process, so it is put back before the run ends.
  GLOGGER().setCurrentOptionMask(0);
  EndPrivateRun();
}

TEST(RFControlAccessors, LO2PowerEnablesTurnActiveLowFromBoardRevision3) {
  struct Case {
    std::uint8_t revision;
    bool enable;
    std::vector<RegisterEntry> writes;
  };
  // Revisions 2 and 3 sit on either side of the change: switching on sets bit 4 of register 0x33
  // at revision 2 and clears it at 3. Revisions 0 and 7 show that the rule is a threshold and not
  // a match on single values.
  const Case cases[] = {{0, true, {Pair(0x8033, 0x10)}}, {2, true, {Pair(0x8033, 0x10)}},
                        {2, false, {Pair(0x4033, 0x10)}}, {3, true, {Pair(0x4033, 0x10)}},
                        {7, true, {Pair(0x4033, 0x10)}},  {7, false, {Pair(0x8033, 0x10)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("revision " + std::to_string(c.revision) + (c.enable ? " on" : " off"));
    AccessorRig rig(kFamilies[0], 1, c.revision);
    rig.rf.SetLO2LowFreqPowerEnable(c.enable);
    EXPECT_EQ(rig.Writes(), c.writes);
    EXPECT_EQ(rig.rf.GetLO2LowFreqPowerEnable(), c.enable) << "the getter reads the same polarity back";
    rig.rf.SetLO2HighFreqPowerEnable(c.enable);
    EXPECT_EQ(rig.rf.GetLO2HighFreqPowerEnable(), c.enable);
    // The two enables were given the same argument, so bit 2 and bit 4 must agree, whichever level
    // means on for this revision. This checks the high-frequency setter without a second column of
    // expected writes.
    EXPECT_EQ((rig.usb.Register(0x33) & 0x04) != 0, (rig.usb.Register(0x33) & 0x10) != 0) << "same polarity";
  }
}

// ---- accessors of several fields ----

TEST(RFControlAccessors, TrackingGeneratorBandSourceAndBridge) {
  AccessorRig rig(kFamilies[0], 1);
  rig.rf.SetTGBandHighbandSelect(false);
  // Selecting the low band is two writes: bit 4 is cleared, then the source select, bit 7, is set.
  // Selecting the high band, below, touches bit 4 alone.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x4035, 0x10), Pair(0x8035, 0x80)}));
  EXPECT_TRUE(rig.rf.GetTGMBHBSourceHighbandSelect());
  // The low-band call left the source select set. Clearing it here lets the next step show that a
  // high-band call does not set it again.
  rig.rf.SetTGMBHBSourceHighbandSelect(0);
  rig.usb.ClearPackets();
  rig.rf.SetTGBandHighbandSelect(true);
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x8035, 0x10)})) << "the source select stays";
  EXPECT_FALSE(rig.rf.GetTGMBHBSourceHighbandSelect());

  rig.usb.ClearPackets();
  rig.rf.SetTGBridgeEnable(0x101);  // low 8 bits: 1
  rig.rf.SetTGBridgeEnable(0);
  // One enable drives two bits, bit 1 first and then bit 6, in both directions. The order is part
  // of the expectation, and the threading test below relies on the same pair.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x8035, 0x02), Pair(0x8035, 0x40), Pair(0x4035, 0x02),
                                                      Pair(0x4035, 0x40)}));
  EXPECT_FALSE(rig.rf.GetTGBridgeEnable());

  EXPECT_FALSE(rig.rf.GetTGEnableState());
  rig.rf.SetTGEnable(true);
  EXPECT_TRUE(rig.rf.GetTGEnableState());
  EXPECT_TRUE(rig.rf.GetTGEnable());
  rig.rf.SetTGEnable(false);
  EXPECT_FALSE(rig.rf.GetTGEnableState());
}

TEST(RFControlAccessors, LO2BandIsTheNegatedHighBandSelect) {
  AccessorRig rig(kFamilies[0], 1);
  // Bit 7 starts set, meaning high band, so that choosing the LO2 band shows up as a clear.
  rig.usb.SetRegister(0x36, 0x0080);
  rig.rf.SetLO2Band(true);
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x4036, 0x80)}));
  EXPECT_TRUE(rig.rf.GetLO2Band());
  rig.rf.SetLO2Band(false);
  EXPECT_FALSE(rig.rf.GetLO2Band());
  // The getter answers true when the bit is 0. Negating a helper that reports false on failure
  // would therefore claim the low band, so the failure has to be told apart before the negation.
  rig.usb.FailAllReads(true);
  EXPECT_FALSE(rig.rf.GetLO2Band()) << "a failed read is not the low band";
}

TEST(RFControlAccessors, VcoReadbackPulsesAndRegisterPairs) {
  struct Case {
    // The reference stays valid because kFamilies lives as long as the program.
    const Family& family;
    std::function<void(TestRFControl&)> start;
    std::function<std::uint32_t(TestRFControl&)> read;
    std::vector<RegisterEntry> pulse;
    std::vector<std::uint32_t> reads;
    std::uint32_t value;
  };
  const Case cases[] = {
      {kFamilies[0], [](TestRFControl& r) { r.StartLO1VcoReadback(); },
       [](TestRFControl& r) { return r.GetLO1VcoReadback(); }, {Pair(0x8037, 0x10), Pair(0x4037, 0x10)},
       {0x38, 0x39}, 0x39393838},
      {kFamilies[0], [](TestRFControl& r) { r.StartTGVcoReadback(); },
       [](TestRFControl& r) { return r.GetTGVcoReadback(); }, {Pair(0x8037, 0x20), Pair(0x4037, 0x20)},
       {0x3A, 0x3B}, 0x3B3B3A3A},
      // The Orlin map has neither: a zero mask, and register 0 read twice.
      {kFamilies[1], [](TestRFControl& r) { r.StartLO1VcoReadback(); },
       [](TestRFControl& r) { return r.GetLO1VcoReadback(); }, {Pair(0x4000, 0), Pair(0x4000, 0)}, {0x00, 0x00},
       0x00000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family.name);
    AccessorRig rig(c.family, 1);
    for (std::uint32_t reg : {0x38u, 0x39u, 0x3Au, 0x3Bu}) {
      // Each register gets its own number in both bytes, 0x38 becoming 0x3838, so the combined
      // value shows where each half came from. 0x39393838 means that register 0x39 supplied the
      // high 16 bits and 0x38 the low 16.
      rig.usb.SetRegister(reg, static_cast<std::uint16_t>(reg * 0x0101u));
    }
    // The caller's transaction is still open when the start returns, so both halves of the pulse,
    // set and then clear, must wait for the close and leave in one packet. A start that flushed by
    // itself would produce more than one.
    rig.rf.openTransaction();
    c.start(rig.rf);
    rig.rf.closeTransaction();
    ASSERT_EQ(rig.usb.WritePackets().size(), 1u) << "the pulse leaves with the caller's transaction";
    EXPECT_EQ(rig.Writes(), c.pulse);
    rig.usb.ClearPackets();
    EXPECT_EQ(c.read(rig.rf), c.value);
    std::vector<std::uint32_t> reads;
    // The address of the first entry is enough here, as each half is read by a packet of its own.
    for (const auto& p : rig.usb.Packets()) reads.push_back(p.items.at(0).address);
    EXPECT_EQ(reads, c.reads) << "low register first";
  }
}

TEST(RFControlAccessors, FpgaSerialFromFourFieldReads) {
  AccessorRig rig(kFamilies[0], 1);
  rig.usb.SetRegister(0x04, 0x1111);
  rig.usb.SetRegister(0x05, 0x2222);
  rig.usb.SetRegister(0x06, 0x3333);
  rig.usb.SetRegister(0x07, 0xFFFF);  // bits above the 9-bit field are not part of it
  // Register 0x04 is the lowest 16 bits and 0x07 the top. Only 9 bits of the last count, so 0xFFFF
  // contributes 0x01FF and the serial has 3 * 16 + 9 = 57 bits.
  EXPECT_EQ(rig.rf.GetFPGASerial(), 0x01FF333322221111ull);
  std::vector<std::uint32_t> reads;
  for (const auto& p : rig.usb.Packets()) reads.push_back(p.items.at(0).address);
  EXPECT_EQ(reads, (std::vector<std::uint32_t>{0x04, 0x05, 0x06, 0x07}));
  // One failure among the four reads spoils the whole serial: the answer is the failure value and
  // not a number put together from the three parts that did arrive.
  rig.usb.FailReadsOf({0x06});
  EXPECT_EQ(rig.rf.GetFPGASerial(), RFControl::kFpgaSerialReadFailed);
}

TEST(RFControlAccessors, MultiAccessAccessorsAreNotInterleavedWithOtherThreads) {
  AccessorRig rig(kFamilies[0], 1);
  // Reads give the other threads a chance to run, as a USB round trip would.
  rig.usb.SetReadHook([](std::uint32_t) {
    for (int k = 0; k < 20; ++k) std::this_thread::yield();
    return std::uint16_t{0};
  });
  constexpr unsigned kRounds = 400;
  // Each thread repeats accessors that need several packets, and all of them share one control and
  // one controller. Nothing is asserted inside the threads; the recorded packet order is examined
  // once they are done.
  std::thread pulses([&] {
    for (unsigned i = 0; i < kRounds; ++i) {
      rig.rf.StartLO1VcoReadback();
      rig.rf.GetLO1VcoReadback();
    }
  });
  std::thread bridge([&] {
    for (unsigned i = 0; i < kRounds; ++i) {
      rig.rf.SetTGBridgeEnable(1);
      rig.rf.GetTGBridgeEnable();
    }
  });
  std::thread serial([&] {
    for (unsigned i = 0; i < kRounds; ++i) rig.rf.GetFPGASerial();
  });
  // This thread supplies the traffic that could slip in between. It writes registers 0x37 and 0x35
  // as well, but bit 6 and bit 0, so its packets cannot be taken for a pulse or a bridge write
  // when they are counted.
  std::thread other([&] {
    for (unsigned i = 0; i < kRounds; ++i) {
      rig.rf.SetPRBSEnable(i % 2 == 0);
      rig.rf.SetTGEnable(i % 2 == 0);
      rig.rf.ReadTestRegister();
    }
  });
  // The packet list is complete only after the last join, so it must not be examined earlier.
  pulses.join();
  bridge.join();
  serial.join();
  other.join();

  const auto packets = rig.usb.Packets();
  unsigned pulseCount = 0, bridgeCount = 0, serialCount = 0;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const RegisterEntry& item = packets[i].items.at(0);
    // Past the end of the list this yields an empty entry, which matches none of the expected
    // ones. A sequence cut short at the end therefore fails its check instead of reading outside
    // the vector.
    const auto next = [&](std::size_t k) { return i + k < packets.size() ? packets[i + k].items.at(0) : Pair(0, 0); };
    // A sequence is recognised by its first packet, and the ones after it must follow without a
    // gap. A foreign packet between them would stand at i + 1 and fail the comparison.
    if (item == Pair(0x8037, 0x10)) {
      EXPECT_EQ(next(1), Pair(0x4037, 0x10)) << "the pulse's second half follows at " << i;
      ++pulseCount;
    }
    if (item == Pair(0x8035, 0x02)) {
      EXPECT_EQ(next(1), Pair(0x8035, 0x40)) << "the second bridge field follows at " << i;
      ++bridgeCount;
    }
    // The kind is tested because an address alone does not tell a read from a write.
    if (packets[i].kind == RecordingUSBController::Kind::Read && item.address == 0x38) {
      EXPECT_EQ(next(1).address, 0x39u) << "the read-back's high word follows at " << i;
    }
    if (packets[i].kind == RecordingUSBController::Kind::Read && item.address == 0x04) {
      EXPECT_EQ(next(1).address, 0x05u) << i;
      EXPECT_EQ(next(2).address, 0x06u) << i;
      EXPECT_EQ(next(3).address, 0x07u) << i;
      ++serialCount;
    }
  }
  // The checks inside the loop run only where a first packet was found. The counts make sure that
  // each kind of sequence was met once per round, so a loop that recognised nothing cannot pass.
  EXPECT_EQ(pulseCount, kRounds);
  EXPECT_EQ(bridgeCount, kRounds);
  EXPECT_EQ(serialCount, kRounds);
}

// ---- the USB controller's state ----

TEST(RFControlAccessors, ControllerVersionModelAndLockWait) {
  AccessorRig rig(kFamilies[0], 1);
  EXPECT_EQ(rig.rf.QueryFX3Version(), 311);
  rig.usb.versionKnown = false;
  // Once the controller no longer knows the version, the answer is 0; the 311 returned a moment
  // ago is not kept.
  EXPECT_EQ(rig.rf.QueryFX3Version(), 0);
  EXPECT_FALSE(rig.rf.IsMFCModel());
  rig.usb.highBandModel = true;
  EXPECT_TRUE(rig.rf.IsMFCModel());
  rig.usb.lastLockWaitResult = true;
  rig.usb.lastLockWaitMask = 0x0820;
  EXPECT_TRUE(rig.rf.GetLastLockWaitResult());
  EXPECT_EQ(rig.rf.GetLastLockWaitMask(), 0x0820);
  // Version, model and lock-wait answers come from the controller object, so asking for them costs
  // no packet to the instrument.
  EXPECT_EQ(rig.usb.PacketCount(), 0u);

  for (std::uint8_t revision : {0, 2, 3, 7}) {
    rig.rf.SetPCBRevision(revision);
    EXPECT_EQ(rig.rf.IsPCBRevisionAbove2(), revision >= 3) << int{revision};
  }
  rig.rf.SetSPITimeout(250);
  EXPECT_EQ(rig.rf.SpiTimeout(), 250);
}

TEST(RFControlAccessors, ThreeVoltEnableSwitchesThroughTheControllerAndWaits) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW | LOG_ERROR, 0);
  AccessorRig rig(kFamilies[0], 1);
  std::vector<unsigned> slept;
  rig.rf.SetMillisecondSleep([&](unsigned ms) { slept.push_back(ms); });
  // The getter answers from the state that the setter stores, and that state starts as off.
  EXPECT_FALSE(rig.rf.Get3_3VEn());
  rig.rf.Set3_3VEn(true);
  EXPECT_TRUE(rig.rf.Get3_3VEn());
  EXPECT_EQ(rig.usb.switched3_3V, (std::vector<bool>{true}));
  EXPECT_EQ(slept, (std::vector<unsigned>{5000}));
  // The successful call must leave no error line. This also makes the search after the refused
  // call meaningful, since the text cannot stem from the first one.
  EXPECT_EQ(ProcessLog().find("ERROR: RFControl::Set3_3VEn"), std::string::npos);

  // From here the controller refuses the switch. The setter logs the refusal but still stores the
  // new state and waits, so Get3_3VEn tells what was last asked for and not what the supply does.
  rig.usb.accept3_3V = false;
  rig.rf.Set3_3VEn(false);
  EXPECT_FALSE(rig.rf.Get3_3VEn()) << "the state is stored whatever the controller answered";
  EXPECT_EQ(slept, (std::vector<unsigned>{5000, 5000})) << "and the wait still runs";
  EXPECT_NE(ProcessLog().find("ERROR: RFControl::Set3_3VEn(0)"), std::string::npos);
  // The supply is switched through the controller's own call, which switched3_3V records, and not
  // by a register write.
  EXPECT_TRUE(rig.usb.WritePackets().empty());
  EndPrivateRun();
}

// ---- lock queries and forwarders ----

// Answers and notes every forwarded call.
class RecordingProduct : public RFControlProduct {
 public:
  explicit RecordingProduct(RFControlBase& rf) : RFControlProduct(rf) {}
  void SetRFSafeState() override { calls.push_back("SetRFSafeState"); }
  bool LO1Locked(bool checkTg, bool checkLo1Clock) override {
    // A bool prints as 1 or 0, so LO1Locked(true, false) is noted as "LO1Locked(1,0)". Keeping the
    // two arguments apart in the text lets the test notice if they were swapped on the way.
    calls.push_back("LO1Locked(" + std::to_string(checkTg) + "," + std::to_string(checkLo1Clock) + ")");
    return answer;
  }
  bool LO1ClockLocked() override { return Note("LO1ClockLocked"); }
  bool LO2Locked() override { return Note("LO2Locked"); }
  bool LO1VcoLocked() override { return Note("LO1VcoLocked"); }
  bool GetLO2Enable() override { return Note("GetLO2Enable"); }
  void SetLO2Enable(bool on) override { Note("SetLO2Enable", on); }
  bool GetMEAmpEnable() override { return Note("GetMEAmpEnable"); }
  void SetMEAmpEnable(bool on) override { Note("SetMEAmpEnable", on); }
  bool GetMEAmpSelect() override { return Note("GetMEAmpSelect"); }
  void SetMEAmpSelect(bool on) override { Note("SetMEAmpSelect", on); }
  bool GetLFAmpEnable() override { return Note("GetLFAmpEnable"); }
  void SetLFAmpEnable(bool on) override { Note("SetLFAmpEnable", on); }
  bool GetNrmSourceEnable() override { return Note("GetNrmSourceEnable"); }
  void SetNrmSourceEnable(bool on) override { Note("SetNrmSourceEnable", on); }
  void SetPreampEnable(bool on) override { Note("SetPreampEnable", on); }
  void SetInputEnable(bool on) override { Note("SetInputEnable", on); }
  bool GetInputEnable() override { return Note("GetInputEnable"); }

  std::vector<std::string> calls;
  bool answer = true;

 private:
  // The number of arguments chooses the overload: queries pass a name and get the current answer
  // back, setters pass the name and the value and get nothing.
  bool Note(const std::string& name) {
    calls.push_back(name);
    return answer;
  }
  void Note(const std::string& name, bool on) { calls.push_back(name + "(" + std::to_string(on) + ")"); }
};

TEST(RFControlAccessors, ForwardersReachTheSeriesProductUnchanged) {
  struct Case {
    std::function<std::uint32_t(TestRFControl&)> call;
    std::string forwarded;
  };
  // Setters and PowerDownRFPaths have no result, so their lambdas yield a constant 1 to satisfy
  // the check on the first answer. For them the recorded call is the real test. The call without
  // arguments must arrive as "LO1Locked(0,0)".
  const Case cases[] = {
      {[](TestRFControl& r) { return r.PowerDownRFPaths(), 1u; }, "SetRFSafeState"},
      {[](TestRFControl& r) { return r.LO1Locked(true, false); }, "LO1Locked(1,0)"},
      {[](TestRFControl& r) { return r.LO1Locked(false, true); }, "LO1Locked(0,1)"},
      {[](TestRFControl& r) { return r.LO1Locked(); }, "LO1Locked(0,0)"},
      {[](TestRFControl& r) { return r.LO2Locked(); }, "LO2Locked"},
      {[](TestRFControl& r) { return r.LO1VcoLocked(); }, "LO1VcoLocked"},
      {[](TestRFControl& r) { return r.LO1ClockLocked(); }, "LO1ClockLocked"},
      {[](TestRFControl& r) { return r.GetLO2Enable(); }, "GetLO2Enable"},
      {[](TestRFControl& r) { return r.SetLO2Enable(true), 1u; }, "SetLO2Enable(1)"},
      {[](TestRFControl& r) { return r.GetMEAmpEnable(); }, "GetMEAmpEnable"},
      {[](TestRFControl& r) { return r.SetMEAmpEnable(false), 1u; }, "SetMEAmpEnable(0)"},
      {[](TestRFControl& r) { return r.GetMEAmpSelect(); }, "GetMEAmpSelect"},
      {[](TestRFControl& r) { return r.SetMEAmpSelect(true), 1u; }, "SetMEAmpSelect(1)"},
      {[](TestRFControl& r) { return r.GetLFAmpEnable(); }, "GetLFAmpEnable"},
      {[](TestRFControl& r) { return r.SetLFAmpEnable(true), 1u; }, "SetLFAmpEnable(1)"},
      {[](TestRFControl& r) { return r.GetNrmSourceEnable(); }, "GetNrmSourceEnable"},
      {[](TestRFControl& r) { return r.SetNrmSourceEnable(false), 1u; }, "SetNrmSourceEnable(0)"},
      {[](TestRFControl& r) { return r.SetPreampEnable(true), 1u; }, "SetPreampEnable(1)"},
      {[](TestRFControl& r) { return r.SetInputEnable(true), 1u; }, "SetInputEnable(1)"},
      {[](TestRFControl& r) { return r.GetInputEnable(); }, "GetInputEnable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forwarded);
    AccessorRig rig(kFamilies[0], 1);
    auto* product = new RecordingProduct(rig.rf);
    rig.rf.InstallProduct(product);
    const std::uint32_t first = c.call(rig.rf);
    // The second call must reach the product again even though its answer has changed. Two
    // recorded calls show that RF control does not answer from an earlier result.
    product->answer = false;
    c.call(rig.rf);
    EXPECT_EQ(product->calls, (std::vector<std::string>{c.forwarded, c.forwarded}));
    EXPECT_EQ(first, 1u) << "the product's result is the answer";
    EXPECT_EQ(rig.usb.PacketCount(), 0u) << "nothing of its own reaches the instrument";
  }
  // Without a product object nothing happens and the queries answer false.
  AccessorRig bare(kFamilies[0], 1);
  // These calls run on a control with no product installed, so the forwarders have to check for
  // one before they use it.
  bare.rf.PowerDownRFPaths();
  EXPECT_FALSE(bare.rf.LO1Locked(true, true));
  EXPECT_FALSE(bare.rf.LO2Locked());
}

TEST(RFControlAccessors, OrlinLockQueriesReadTheStatusRegister) {
  struct Case {
    std::uint16_t status;
    bool lo1;
    bool lo2;
  };
  // LO1 counts as locked only with bits 1 and 2 both set, LO2 with bit 2 alone, so 0x0004 gives
  // LO2 but not LO1. 0xFFF9 has all bits set except these two and must read as unlocked for both,
  // which rules out a mask that is too wide.
  const Case cases[] = {{0x0007, true, true}, {0x0002, false, false}, {0x0004, false, true},
                        {0xFFF9, false, false}, {0xFFFF, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    AccessorRig rig(kFamilies[1], 0);
    auto* product = new RecordingProduct(rig.rf);
    rig.rf.InstallProduct(product);
    rig.usb.SetRegister(0x16, c.status);
    EXPECT_EQ(rig.rf.LO1Locked(), c.lo1) << "the LO1 bit alone is not lock";
    EXPECT_EQ(rig.rf.LO2Locked(), c.lo2);
    // On this family the two queries without arguments are answered from register 0x16 and pass
    // the installed product by.
    EXPECT_TRUE(product->calls.empty());
    ASSERT_EQ(rig.usb.Packets().size(), 2u);
    ASSERT_EQ(rig.usb.Packets()[0].items.size(), 1u) << "one read of the whole register";
    EXPECT_EQ(rig.usb.Packets()[0].items[0].address, 0x16u);
  }
  AccessorRig failing(kFamilies[1], 0);
  // The register would read as locked for both queries, so the false answers can only come from
  // the failed read.
  failing.usb.SetRegister(0x16, 0xFFFF);
  failing.usb.FailAllReads(true);
  EXPECT_FALSE(failing.rf.LO1Locked()) << "a failed read is not lock";
  EXPECT_FALSE(failing.rf.LO2Locked());
}

TEST(RFControlAccessors, ExternalLO1IsLockedWithoutALogLine) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW, OPT_USE_EXTERNAL_LO1);
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    AccessorRig rig(family, 1);
    auto* product = new RecordingProduct(rig.rf);
    // The product would answer false, so a true result shows that the option decided before the
    // product was asked. No packet and no log line may appear either.
    product->answer = false;
    rig.rf.InstallProduct(product);
    EXPECT_TRUE(rig.rf.LO1Locked());
    EXPECT_EQ(rig.usb.PacketCount(), 0u);
    EXPECT_TRUE(product->calls.empty());
    EXPECT_EQ(ProcessLog().find("RFControl::LO1Locked()"), std::string::npos);
    EXPECT_FALSE(rig.rf.LO1Locked(true, true)) << "the overload with arguments still asks the product";
    EXPECT_EQ(product->calls, (std::vector<std::string>{"LO1Locked(1,1)"}));
  }
  // The option mask outlives the rigs, so it is cleared by hand.
  GLOGGER().setCurrentOptionMask(0);
  EndPrivateRun();
}

// ---- write-through caches after a failed write packet ----

TEST(RFControlAccessors, FailedWritePacketInvalidatesTheTriggerCaches) {
  AccessorRig rig(kFamilies[0], 1);
  const std::vector<std::function<void(TestRFControl&)>> settings = {
      [](TestRFControl& r) { r.SetTriggerDelay(7); },
      [](TestRFControl& r) { r.SetIFPowerTriggerLevelHigh(0x1234); },
      [](TestRFControl& r) { r.SetIFPowerTriggerLevelLow(0x0042); },
      [](TestRFControl& r) { r.SetIFPowerComputation(true); },
  };
  // Single writes that fail.
  rig.usb.FailAllWrites(true);
  // The values go out but do not arrive. A setter that remembered its value regardless would skip
  // the next identical call, and the instrument would keep its old setting.
  for (const auto& set : settings) set(rig.rf);
  rig.usb.FailAllWrites(false);
  rig.usb.ClearPackets();
  for (const auto& set : settings) set(rig.rf);
  // The four settings come to six register writes. All six must be sent again, so no part of a
  // setting may be remembered on its own.
  EXPECT_EQ(rig.Writes().size(), 6u) << "every setting is written again";
  rig.usb.ClearPackets();
  for (const auto& set : settings) set(rig.rf);
  EXPECT_TRUE(rig.Writes().empty()) << "delivered values are cached";

  // A transaction whose packet fails.
  AccessorRig queued(kFamilies[0], 1);
  queued.rf.openTransaction();
  // Inside a transaction the setters return before anything is sent, so they cannot know that the
  // packet will fail. The caches have to be invalidated when the close reports the failure.
  for (const auto& set : settings) set(queued.rf);
  queued.usb.FailAllWrites(true);
  queued.rf.closeTransaction();
  queued.usb.FailAllWrites(false);
  queued.usb.ClearPackets();
  for (const auto& set : settings) set(queued.rf);
  // The same six writes as after single failures: one lost packet invalidates each of the settings
  // it carried.
  EXPECT_EQ(queued.Writes().size(), 6u);
}

}  // namespace
}  // namespace VYX_API::test
