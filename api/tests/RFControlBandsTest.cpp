// RF control's band select on a recording controller: the filter-bank field
// from the PCB revision's switch map, the module band settings written
// through the module band cache (repeats writing nothing, the high-band path
// switched on and off with the module bands, a failed write packet making the
// next band write everything again), the band information of the gain plan,
// and the Orlin three-bit band field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/hardware/BandSwitchMaps.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

// Reaches the inherited module fields directly, so a test chooses the module it needs without
// going through detection, and can read the band cache's active flag.
class BandRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  // The revision follows is18GHz alone. With present false and is18GHz false, as BandModule::None
  // gives, the revision is still the 32 GHz one, so "no module" rests on m_mfcPresent.
  void SetModule(bool present, bool is18GHz) {
    m_mfcPresent = present;
    m_mfc18GHzModule = is18GHz;
    m_mfcBoardRevision = is18GHz ? Mfc18BoardRevision_RevB : Mfc32BoardRevision_RevC;
  }
  bool BandActive() const { return m_mfcBandCache.active != 0; }
};

enum class BandModule { None, Ghz18, Ghz32 };

struct BandsRig {
  // The family goes in first, so the PCB revision and module fields set afterwards are the ones
  // the test runs with.
  explicit BandsRig(BandModule module = BandModule::Ghz32, std::uint8_t pcbRevision = 5) {
    rf.InstallFamily(1, NewBexelRegisterMap());
    rf.SetPCBRevision(pcbRevision);
    rf.SetModule(module != BandModule::None, module == BandModule::Ghz18);
  }
  // Every register write since the last Clear, in order.
  std::vector<RegisterEntry> Writes() const {
    std::vector<RegisterEntry> all;
    for (const auto& p : usb.WritePackets()) all.insert(all.end(), p.items.begin(), p.items.end());
    return all;
  }
  // The writes to the module registers 0x2800 to 0x2FFF (either alias).
  std::vector<RegisterEntry> ModuleWrites() const {
    std::vector<RegisterEntry> module;
    for (const RegisterEntry& e : Writes()) {
      // The mask drops the two alias bits at the top and the low eleven address bits. 0x6820 and
      // 0xA820 both reduce to 0x2800 and are kept; 0x8034 and 0x4036 reduce to 0 and are left out.
      if ((e.address & 0x3800u) == 0x2800u) module.push_back(e);
    }
    return module;
  }
  void Clear() { usb.ClearPackets(); }
  // Must stay declared before rf: members are built in this order and destroyed in reverse, so the
  // controller never outlives the USB object whose address it is given.
  RecordingUSBController usb;
  BandRFControl rf{nullptr, &usb};
};

// The filter-bank field write of a field value: clear alias with the mask,
// then the set alias (one set-alias write when every bit is set).
std::vector<RegisterEntry> BankWrites(std::uint32_t field) {
  // A full field needs no clearing and an empty one needs no setting, so each is one write. Field
  // 0x02 takes two: clear 0x1F00, then set 0x0200.
  if (field == 0x1F) return {Pair(0x8036, 0x1F00)};
  if (field == 0) return {Pair(0x4036, 0x1F00)};
  return {Pair(0x4036, 0x1F00), Pair(0x8036, field << 8)};
}

// The first list is taken by value, so calls can be nested to build longer sequences in the order
// the writes are expected.
std::vector<RegisterEntry> Concat(std::vector<RegisterEntry> a, const std::vector<RegisterEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The high-band path of the 32 GHz module switched on or off (PCB revision 5: no LO1 path).
std::vector<RegisterEntry> Path32(bool on) {
  // Bits 4 and 5 of 0x2820 are cleared together, then one is set: bit 5 for on, bit 4 for off. Bit
  // 1 of 0x34 follows last, set for on and cleared for off.
  return {Pair(0x6820, 0x0030), Pair(0xA820, on ? 0x0020 : 0x0010), Pair(on ? 0x8034 : 0x4034, 0x0002)};
}

TEST(RFControlBands, FilterBankFromThePcbRevisionsMap) {
  // The rows also cover fallbacks: revision 0 answers like revision 4, revision 9 like revision 5,
  // and band -1 like band 0. Bands 2 and 3 tell the maps apart, as 0x17 on revision 4 is 0x0D on
  // revision 5.
  const struct {
    std::uint8_t pcb;
    std::int32_t band;
    std::uint32_t field;  // bits 12:8 of 0x36
  } cases[] = {
      {4, 1, 0x0E},  // bits 9, 10, 11
      {5, 1, 0x02},  // bit 9 only
      {5, 7, 0x0F},  // no entry: band 0's switches of revision 5
      {4, 0, 0x1F}, {4, 2, 0x17}, {4, 3, 0x0D}, {4, 4, 0x1B}, {0, 3, 0x0D}, {4, -1, 0x1F},
      {5, 0, 0x0F}, {5, 2, 0x0D}, {5, 3, 0x17}, {5, 4, 0x1B}, {9, 2, 0x0D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("revision " + std::to_string(c.pcb) + " band " + std::to_string(c.band));
    BandsRig rig(BandModule::None, c.pcb);
    // Bits 12:8 start clear and all others set, so a write that touched a neighbouring bit would
    // show in the final value. Field 0x02 must end as 0xE2FF.
    rig.usb.SetRegister(0x36, 0xE0FF);
    rig.rf.SetFreqBandSelect(c.band);
    EXPECT_EQ(rig.Writes(), BankWrites(c.field));
    EXPECT_EQ(rig.usb.Register(0x36), 0xE0FF | (c.field << 8)) << "only the filter-bank bits change";
  }
}

TEST(RFControlBands, WithoutAModuleBandsTenTo45SetOnlyTheFilterBank) {
  // 37 has no entry in the module map, yet without a module it behaves like the others: revision 5
  // has no switches for these bands and uses band 0's field, 0x0F.
  for (std::int32_t band : {10, 22, 37, 45}) {
    SCOPED_TRACE(band);
    BandsRig rig(BandModule::None);
    rig.rf.SetFreqBandSelect(band);
    EXPECT_EQ(rig.Writes(), BankWrites(0x0F));
  }
}

TEST(RFControlBands, RepeatedModuleBandWritesNothingToTheModule) {
  BandsRig rig(BandModule::Ghz32);
  rig.rf.SetFreqBandSelect(22);
  // Order matters here: the path is switched on first, then the module words go out, and the
  // filter bank comes last.
  EXPECT_EQ(rig.Writes(), Concat(Concat(Path32(true), {Pair(0x2824, 0x3), Pair(0x2826, 0x3), Pair(0x2828, 0x30),
                                                       Pair(0x282A, 0x3)}),
                                 BankWrites(0x0F)));
  EXPECT_TRUE(rig.rf.BandActive());
  rig.Clear();
  rig.rf.SetFreqBandSelect(22);
  EXPECT_EQ(rig.Writes(), BankWrites(0x0F)) << "no module write, no path switch";

  BandsRig r18(BandModule::Ghz18);
  r18.rf.SetFreqBandSelect(22);
  // The 18 GHz path is a single set of bit 3 in 0x2820, with no clear before it. ModuleWrites
  // leaves out whatever is written outside the module's address range.
  EXPECT_EQ(r18.ModuleWrites(), (std::vector<RegisterEntry>{Pair(0xA820, 0x0008), Pair(0x2824, 0x3), Pair(0x2826, 0x3),
                                                             Pair(0x2828, 0x30)}))
      << "the 18 GHz module has no x2 band register";
}

TEST(RFControlBands, IndexBandsLeavingTheModuleAndComingBack) {
  BandsRig rig(BandModule::Ghz32);
  rig.rf.SetFreqBandSelect(22);
  rig.Clear();
  rig.rf.SetFreqBandSelect(10);
  // Band 10 has a non-zero band index, so the index register alone is written and band 22's words
  // are not replaced one by one.
  EXPECT_EQ(rig.Writes(), Concat({Pair(0x282C, 1)}, BankWrites(0x0F))) << "only the band index";
  rig.Clear();
  rig.rf.SetFreqBandSelect(23);
  // Band 10 sent only its index, yet its whole map entry now counts as the module's settings. Band
  // 23 is compared with that entry, and its index of 0 is not written.
  EXPECT_EQ(rig.ModuleWrites(), (std::vector<RegisterEntry>{Pair(0x2828, 0x0303)}))
      << "only the word that differs from band 10's entry";
  rig.Clear();
  rig.rf.SetFreqBandSelect(5);
  EXPECT_EQ(rig.Writes(), Concat(Path32(false), BankWrites(0x0F)));
  EXPECT_FALSE(rig.rf.BandActive());
  rig.Clear();
  rig.rf.SetFreqBandSelect(3);
  EXPECT_EQ(rig.Writes(), BankWrites(0x17)) << "the path is already off";
  rig.Clear();
  rig.rf.SetFreqBandSelect(10);
  // Leaving the module cleared the active flag, so coming back needs the path as well as the
  // index.
  EXPECT_EQ(rig.Writes(), Concat(Concat(Path32(true), {Pair(0x282C, 1)}), BankWrites(0x0F)));
  EXPECT_TRUE(rig.rf.BandActive());
}

TEST(RFControlBands, BandWithoutModuleSettingsOnlySwitchesThePath) {
  BandsRig rig(BandModule::Ghz32);
  rig.rf.SetFreqBandSelect(37);
  EXPECT_EQ(rig.Writes(), Concat(Path32(true), BankWrites(0x0F)));
  // With no entry to load, the cache stays inactive. That is why the repeat below cannot skip the
  // path writes.
  EXPECT_FALSE(rig.rf.BandActive());
  rig.Clear();
  rig.rf.SetFreqBandSelect(37);
  EXPECT_EQ(rig.Writes(), Concat(Path32(true), BankWrites(0x0F))) << "switched on again";
}

TEST(RFControlBands, BandWithoutModuleSettingsIsLoggedAsAnError) {
  // The log check needs a process of its own. The ordinary run starts that process, takes its
  // result and stops here; the code below runs only in the private one.
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW | LOG_ERROR);
  BandsRig rig(BandModule::Ghz18);
  rig.rf.SetFreqBandSelect(38);
  const std::string log = ProcessLog();
  EXPECT_NE(log.find("RFControl::SetFreqBandSelect(38)"), std::string::npos);
  EXPECT_NE(log.find("no module settings for band 38"), std::string::npos);
  EndPrivateRun();
}

TEST(RFControlBands, ClearingTheActiveFlagSwitchesThePathOnAtTheNextModuleBand) {
  BandsRig rig(BandModule::Ghz32);
  rig.rf.SetFreqBandSelect(10);
  rig.rf.ClearMFCBandActive();
  // The path is switched off behind the cache's back. Only the cleared active flag makes the next
  // select switch it on again.
  rig.rf.SetMFCHighBandPath(false);
  rig.Clear();
  rig.rf.SetFreqBandSelect(10);
  EXPECT_EQ(rig.Writes(), Concat(Path32(true), BankWrites(0x0F))) << "the index is still known";
}

TEST(RFControlBands, FailedWritePacketMakesTheNextBandWriteEverything) {
  BandsRig rig(BandModule::Ghz32);
  rig.rf.openTransaction();
  rig.rf.SetFreqBandSelect(22);
  // Failure starts after the select was queued, so it hits the packet sent by closeTransaction and
  // not the building of it.
  rig.usb.FailAllWrites(true);
  rig.rf.closeTransaction();
  ASSERT_EQ(rig.usb.WritePackets().size(), 1u) << "the band select left in one packet";
  rig.usb.FailAllWrites(false);
  rig.Clear();
  rig.rf.SetFreqBandSelect(22);
  EXPECT_EQ(rig.Writes(), Concat(Concat(Path32(true), {Pair(0x2824, 0x3), Pair(0x2826, 0x3), Pair(0x2828, 0x30),
                                                       Pair(0x282A, 0x3)}),
                                 BankWrites(0x0F)));
  rig.Clear();
  rig.rf.SetFreqBandSelect(22);
  EXPECT_EQ(rig.Writes(), BankWrites(0x0F)) << "known again once written";

  // A failure while the path was being switched off: the next band outside the module switches it off again.
  rig.usb.FailAllWrites(true);
  // No transaction is open, so these writes fail during the call itself.
  rig.rf.SetFreqBandSelect(4);
  rig.usb.FailAllWrites(false);
  rig.Clear();
  rig.rf.SetFreqBandSelect(4);
  EXPECT_EQ(rig.Writes(), Concat(Path32(false), BankWrites(0x1B)));
  rig.Clear();
  rig.rf.SetFreqBandSelect(4);
  EXPECT_EQ(rig.Writes(), BankWrites(0x1B));
}

TEST(RFControlBands, BandInformationForTheGainPlan) {
  BandsRig rig(BandModule::None);
  // Start values that no lookup gives, so a refused band can be shown to leave both outputs
  // untouched.
  std::int32_t index = -5;
  std::uint8_t attenuation = 9;
  EXPECT_FALSE(rig.rf.GetMfcBandInfo(37, &index, &attenuation));
  EXPECT_EQ(index, -5);
  EXPECT_EQ(attenuation, 9);
  EXPECT_TRUE(rig.rf.GetMfcBandInfo(45, &index, &attenuation));
  EXPECT_EQ(index, 7);
  EXPECT_EQ(attenuation, 0);
  EXPECT_TRUE(rig.rf.GetMfcBandInfo(30, &index, &attenuation));
  EXPECT_EQ(index, 0);
  // 9 and 46 lie just outside the map's range of 10 to 45; 37 above is the gap inside it.
  EXPECT_FALSE(rig.rf.GetMfcBandInfo(9, &index, &attenuation));
  EXPECT_FALSE(rig.rf.GetMfcBandInfo(46, &index, &attenuation));
  // The lookup works with no module fitted and sends nothing over USB.
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
}

TEST(RFControlBands, ModuleMapCoversItsBands) {
  std::vector<std::int32_t> bands;
  for (const auto& [band, settings] : MfcBandMap) {
    bands.push_back(band);
    EXPECT_EQ(settings.active, 1) << band;
    EXPECT_EQ(settings.attenuation, 0) << band;
    EXPECT_EQ(settings.bandIndex == 0, band >= 22 && band <= 36) << band;
  }
  // 10 to 45 is 36 bands, less 37 and 38, which leaves 34. This is an ASSERT because front and
  // back below need a list that is not empty.
  ASSERT_EQ(bands.size(), 34u);
  EXPECT_EQ(bands.front(), 10);
  EXPECT_EQ(bands.back(), 45);
  EXPECT_EQ(MfcBandMap.count(37) + MfcBandMap.count(38), 0u);
  // Spot checks of the words: the first band of each kind of entry and the last.
  const MfcBandSettings& b14 = MfcBandMap.at(14);
  EXPECT_EQ(b14.lo1BandWord, 0x7030u);
  const MfcBandSettings& b27 = MfcBandMap.at(27);
  EXPECT_EQ(b27.filterWord, 0x60u);
  EXPECT_EQ(b27.x2BandWord, 0xCu);
  const MfcBandSettings& b45 = MfcBandMap.at(45);
  EXPECT_EQ(b45.selectWord, 0xCu);
  EXPECT_EQ(b45.filterWord, 0xC300u);
  EXPECT_EQ(b45.lo1BandWord, 0x3030u);
  EXPECT_EQ(b45.x2BandWord, 0u);
}

TEST(RFControlBands, OrlinBandField) {
  BandsRig orlin(BandModule::None);
  // Replaces the family and register map installed by the rig's constructor.
  orlin.rf.InstallFamily(0, NewOrlinRegisterMap());
  orlin.usb.SetRegister(0x33, 0x00F0);
  // The cast picks the std::uint8_t overload, which writes the three-bit field. A plain 5 is an
  // int and would go to the band select tested above.
  orlin.rf.SetFreqBandSelect(static_cast<std::uint8_t>(5));
  EXPECT_EQ(orlin.Writes(), (std::vector<RegisterEntry>{Pair(0x4033, 0x7), Pair(0x8033, 0x5)}));
  EXPECT_EQ(orlin.rf.GetFreqBandSelect(), 5u);
  // 9 is binary 1001; the low three bits leave 1, and the 0xF0 next to the field survives.
  orlin.rf.SetFreqBandSelect(static_cast<std::uint8_t>(9));
  EXPECT_EQ(orlin.rf.GetFreqBandSelect(), 1u) << "the field keeps three bits";
  EXPECT_EQ(orlin.usb.Register(0x33), 0x00F1);
  orlin.rf.SetFreqBandSelect(static_cast<std::uint8_t>(7));
  EXPECT_EQ(orlin.rf.GetFreqBandSelect(), 7u);

  BandsRig bexel(BandModule::None);
  // Register 0 is filled with ones, so a read that fell through to address 0 for the absent field
  // would not give 0.
  bexel.usb.SetRegister(0x00, 0xFFFF);
  EXPECT_EQ(bexel.rf.GetFreqBandSelect(), 0u) << "the Bexel/Cazmir map has no such field";
}

}  // namespace
}  // namespace VYX_API::test
