// RF control's frequency-converter module operations on a recording
// controller and the Bexel/Cazmir register map: the detection and its
// options, kind and board revision, the 10 dB relay pulse, the switch and
// path words of both module kinds, the attenuator, preselector, mid-engine
// filter and LO1 band paths, the LO control DAC, and silence without a module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

// The LO control DAC: records every one-argument code.
class RecordingLoDAC : public iDAC {
 public:
  using iDAC::SetValue;
  void SetValue(unsigned code) override { codes.push_back(code); }
  // Kept in call order. The tests hold on to the raw pointer after installing the DAC and read the
  // codes through it.
  std::vector<unsigned> codes;
};

// Replaces the product's preamplifier switching with a record of the requests, so a test can see
// that RF control forwards the call.
class PreampProduct : public RFControlProduct {
 public:
  using RFControlProduct::RFControlProduct;
  void SetPreampEnable(bool on) override { preamp.push_back(on); }
  std::vector<bool> preamp;
};

// An RF control whose module state a test chooses, as the detection and the
// board revision query would leave it.
class ModuleStateRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  // Sets the cached fields directly, without bus traffic, so a test starts with an empty packet
  // record and can choose any combination of kind and revision.
  void SetModule(bool present, bool is18GHz, int revision) {
    m_mfcPresent = present;
    m_mfc18GHzModule = is18GHz;
    m_mfcBoardRevision = revision;
  }
  // The previous DAC is deleted before its pointer is replaced. Pass an object made with new and
  // do not delete it in the test; a second install would delete it.
  void InstallAuxDAC2(iDAC* dac) {
    delete m_auxDAC2;
    m_auxDAC2 = dac;
  }
};

// The 32 GHz revisions are separate because they differ in preselector words, LO1 x2 paths and the
// mid-engine filter field.
enum class Module { None, Ghz18, Ghz32RevA, Ghz32RevB, Ghz32RevC };

// A fresh controller and RF control in a chosen module state. The default PCB revision 3 lies
// below 8, from which the main board also switches the LO1 output to the module.
struct ModuleRig {
  explicit ModuleRig(Module module = Module::Ghz32RevB, std::uint8_t pcbRevision = 3) {
    rf.InstallFamily(1, NewBexelRegisterMap());
    rf.SetPCBRevision(pcbRevision);
    switch (module) {
      case Module::None: rf.SetModule(false, false, -1); break;
      case Module::Ghz18: rf.SetModule(true, true, Mfc18BoardRevision_RevB); break;
      case Module::Ghz32RevA: rf.SetModule(true, false, Mfc32BoardRevision_RevA); break;
      case Module::Ghz32RevB: rf.SetModule(true, false, Mfc32BoardRevision_RevB); break;
      case Module::Ghz32RevC: rf.SetModule(true, false, Mfc32BoardRevision_RevC); break;
    }
  }
  // Joins the items of all write packets in order. Packet boundaries are lost, so a test that
  // cares about them has to use WritePackets() itself.
  std::vector<RegisterEntry> Writes() const {
    std::vector<RegisterEntry> all;
    for (const auto& p : usb.WritePackets()) all.insert(all.end(), p.items.begin(), p.items.end());
    return all;
  }
  // Lists each address read, in order and with repeats, cut to its low 16 bits.
  std::vector<std::uint32_t> ReadAddresses() const {
    std::vector<std::uint32_t> all;
    for (const auto& p : usb.Packets()) {
      if (p.kind != RecordingUSBController::Kind::Read) continue;
      for (const RegisterEntry& e : p.items) all.push_back(e.address & 0xFFFFu);
    }
    return all;
  }
  // Declared before the RF control, which is given its address and must be destroyed first.
  RecordingUSBController usb;
  ModuleStateRFControl rf{nullptr, &usb};
};

// Finds the text anywhere in the process log, so it proves neither order nor count. Text from an
// earlier rig in the same run matches as well.
bool Logged(const std::string& text) { return ProcessLog().find(text) != std::string::npos; }

// ---- detection and identity ----

TEST(RFControlModule, InterfacePresentFollowsBit15AndFromPcbRevision8Bit10) {
  // The low four bits of the identity word carry the PCB revision. 0x8007 needs bit 15 alone,
  // while 0x8008 is refused until bit 10 joins it as in 0x8408. Bit 10 without bit 15 is not
  // enough, as 0x0407 and 0x040F show.
  const struct {
    std::uint16_t identity;
    bool present;
  } cases[] = {{0x0003, false}, {0x8003, true}, {0x8007, true},  {0x0407, false},
               {0x8008, false}, {0x8408, true}, {0x040F, false}, {0x850F, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identity);
    // The rig caches PCB revision 3 for every case, so the rule for revision 8 has to come from
    // the word just read, not from the cached value.
    ModuleRig rig(Module::None);
    rig.usb.SetRegister(0x01, c.identity);
    EXPECT_EQ(rig.rf.IsMFCInterfacePresent(), c.present);
    // The query only reads; the enable bits at 0x28 are left to the detection.
    EXPECT_TRUE(rig.Writes().empty());
  }
  ModuleRig failed(Module::None);
  failed.usb.FailAllReads(true);
  EXPECT_FALSE(failed.rf.IsMFCInterfacePresent());
}

TEST(RFControlModule, DetectionPulsesTheInterfaceAndProbesTheKind) {
  ModuleRig rig(Module::None);
  // Revision 3 with bit 15 set, so the interface counts as present and the handshake begins.
  rig.usb.SetRegister(0x01, 0x8403);
  rig.usb.SetRegister(0x28, 0x2000);  // the module's answer
  rig.usb.SetRegister(0x2800, 0xA526);
  // High byte 1 marks the 18 GHz kind; the low byte is the board revision.
  rig.usb.SetRegister(0x2802, 0x0101);
  EXPECT_TRUE(rig.rf.DetectMFCModule());
  // 0x8000 and 0x4000 are set at register 0x28 and cleared in the opposite order, through the set
  // address 0x8028 and the clear address 0x4028. The interface is left disabled even though a
  // module was found.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x8028, 0x8000), Pair(0x8028, 0x4000),
                                                       Pair(0x4028, 0x4000), Pair(0x4028, 0x8000)}));
  // Each read depends on the one before: interface identity, module answer, module identity word,
  // then the board word with the kind.
  EXPECT_EQ(rig.ReadAddresses(), (std::vector<std::uint32_t>{0x01, 0x28, 0x2800, 0x2802}));
  EXPECT_TRUE(rig.rf.IsMFCPresent());
  EXPECT_TRUE(rig.rf.IsMFC18GHzModule());
}

TEST(RFControlModule, DetectionWithoutAnswerOrIdentity) {
  // Interface without an answering module: absent, nothing probed.
  ModuleRig silent(Module::None);
  silent.usb.SetRegister(0x01, 0x8003);
  EXPECT_FALSE(silent.rf.DetectMFCModule());
  EXPECT_FALSE(silent.rf.IsMFCPresent());
  EXPECT_EQ(silent.ReadAddresses(), (std::vector<std::uint32_t>{0x01, 0x28}));
  // No interface: no handshake at all.
  ModuleRig none(Module::None);
  // The answer bit is there, but without an interface it must not count.
  none.usb.SetRegister(0x28, 0x2000);
  EXPECT_FALSE(none.rf.DetectMFCModule());
  EXPECT_TRUE(none.Writes().empty());
  // An answer but a foreign identity word: present, kind not probed (32 GHz).
  ModuleRig foreign(Module::None);
  foreign.usb.SetRegister(0x01, 0x8003);
  foreign.usb.SetRegister(0x28, 0x2000);
  foreign.usb.SetRegister(0x2800, 0x1234);
  // The board word says 18 GHz, so a probe that ignored the foreign identity word would be caught
  // by the kind as well as by the read list.
  foreign.usb.SetRegister(0x2802, 0x0101);
  EXPECT_TRUE(foreign.rf.DetectMFCModule());
  EXPECT_FALSE(foreign.rf.IsMFC18GHzModule());
  EXPECT_EQ(foreign.ReadAddresses(), (std::vector<std::uint32_t>{0x01, 0x28, 0x2800}));
}

TEST(RFControlModule, MinimalConnectDetectsWithoutTouchingTheHardware) {
  // The first pass only starts the rerun with a private log and checks its outcome. The body below
  // executes in that rerun, where changes to the option mask and the log do not reach the other
  // tests.
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW, OPT_MINIMAL_CONNECT);
  // Starts with an 18 GHz module already known, so flags left alone can be told from flags that
  // were cleared.
  ModuleRig rig(Module::Ghz18);
  // The registers describe a present module, so the false result below comes from the option and
  // not from the hardware.
  rig.usb.SetRegister(0x01, 0x8403);
  rig.usb.SetRegister(0x28, 0x2000);
  EXPECT_FALSE(rig.rf.DetectMFCModule());
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
  EXPECT_TRUE(rig.rf.IsMFCPresent()) << "the present flag is left as it was";
  EXPECT_FALSE(rig.rf.ProbeMFC18GHzModulePresent());
  EXPECT_TRUE(rig.rf.IsMFC18GHzModule()) << "so is the kind";
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
  // The option mask is global to the process and is reset before the private run ends.
  GLOGGER().setCurrentOptionMask(0);
  EndPrivateRun();
}

TEST(RFControlModule, SimulatedModuleWithoutHardware) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW | LOG_CONNECTION, OPT_SIM_MFC_32GHz);
  ModuleRig rig(Module::None);
  rig.usb.SetRegister(0x2802, 0x0101);  // would read as an 18 GHz module
  EXPECT_TRUE(rig.rf.DetectMFCModule());
  EXPECT_TRUE(rig.rf.IsMFCPresent());
  EXPECT_FALSE(rig.rf.IsMFC18GHzModule());
  EXPECT_TRUE(Logged("MFC not present, continuing with simulated MFC"));
  EXPECT_TRUE(Logged("MFC 32GHz module selected by simulation"));
  // Drops the traffic of the detection, so the count below belongs to the revision query.
  rig.usb.ClearPackets();
  EXPECT_EQ(rig.rf.GetMFCBoardRevision(), Mfc32BoardRevision_RevC);
  EXPECT_EQ(rig.usb.PacketCount(), 0u) << "the revision is not read from a module";
  EXPECT_TRUE(Logged("*** OPT_SIM_MFC_32GHZ active, returning Mfc32BoardRevision_RevC"));
  GLOGGER().setCurrentOptionMask(0);
  EndPrivateRun();
}

TEST(RFControlModule, BoardRevisionCodes) {
  // The high byte gives the kind and the low four bits the revision. 18 GHz boards count from 1
  // (0x0101 is RevA), 32 GHz boards from 0 (0x0000 is RevA). 0x00F2 still gives RevC because bits
  // 7:4 are ignored.
  const struct {
    std::uint16_t board;
    MfcBoardRevision code;
  } cases[] = {{0x0101, Mfc18BoardRevision_RevA}, {0x0102, Mfc18BoardRevision_RevB},
               {0x0100, MfcBoardRevision_Unknown}, {0x0103, MfcBoardRevision_Unknown},
               {0x0000, Mfc32BoardRevision_RevA},  {0x0001, Mfc32BoardRevision_RevB},
               {0x0002, Mfc32BoardRevision_RevC},  {0x0003, MfcBoardRevision_Unknown},
               {0x00F2, Mfc32BoardRevision_RevC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    // The rig is set up as a 32 GHz module in every case, so the 18 GHz codes can only come from
    // the kind in the board word.
    ModuleRig rig(Module::Ghz32RevB);
    rig.usb.SetRegister(0x2802, c.board);
    EXPECT_EQ(rig.rf.GetMFCBoardRevision(), c.code);
  }
  ModuleRig none(Module::None);
  EXPECT_EQ(none.rf.GetMFCBoardRevision(), MfcBoardRevision_Unknown);
  // Without a module the answer is given before any read.
  EXPECT_EQ(none.usb.PacketCount(), 0u);
  ModuleRig failed(Module::Ghz32RevB);
  // A failed read must give Unknown, not RevA, which is what a word of 0 would mean on a 32 GHz
  // board.
  failed.usb.FailAllReads(true);
  EXPECT_EQ(failed.rf.GetMFCBoardRevision(), MfcBoardRevision_Unknown);
}

TEST(RFControlModule, FpgaVersionIsMajorPlusMinorThousandths) {
  ModuleRig rig;
  rig.usb.SetRegister(0x2804, 0x0203);
  EXPECT_DOUBLE_EQ(rig.rf.GetMFCFPGAVersion(), 2.003);
  // Both bytes are plain binary: 0x11 is 17 and 0xFF is 255, giving 17 + 255/1000 = 17.255. The
  // minor part ends at 0.255 and so cannot carry into the major.
  rig.usb.SetRegister(0x2804, 0x11FF);
  EXPECT_DOUBLE_EQ(rig.rf.GetMFCFPGAVersion(), 17.255);
  ModuleRig none(Module::None);
  none.usb.SetRegister(0x2804, 0x0203);
  EXPECT_DOUBLE_EQ(none.rf.GetMFCFPGAVersion(), 0.0);
  EXPECT_EQ(none.usb.PacketCount(), 0u);
}

// ---- the 10 dB relay ----

TEST(RFControlModule, RelayPulsesOnceAndAgainOnlyWhenForced) {
  ModuleRig rig(Module::Ghz32RevB);
  // All low bits are set at the start, so the writes show which bits the relay code replaces: 0xFF
  // becomes 0xF0, and 0x5 is added for the set pulse.
  rig.usb.SetRegister(0x2820, 0x00FF);
  rig.rf.SetMFC10dBEnable(true, false);
  // Relay bits 3:0 cleared; state bit 2 and the set coil, the pulse time, the coil released, the state stored.
  const std::vector<RegisterEntry> pulse = {Pair(0x2820, 0x00F5), Pair(0x10D6, 20), Pair(0x2820, 0x00F4),
                                            Pair(0x10E7, 1)};
  EXPECT_EQ(rig.Writes(), pulse);
  EXPECT_TRUE(rig.rf.GetMFC10dBEnable());
  // The repeated call below is judged by its own writes; the first pulse has to be out of the
  // record.
  rig.usb.ClearPackets();
  rig.rf.SetMFC10dBEnable(true, false);
  EXPECT_TRUE(rig.Writes().empty()) << "the stored state already matches";
  rig.rf.SetMFC10dBEnable(true, true);
  EXPECT_EQ(rig.Writes(), pulse) << "force pulses the set coil again";
  rig.usb.ClearPackets();
  // Works on the same relay under another name. It is not forced, but the stored state 1 differs
  // from the request, so it pulses.
  rig.rf.SetMFC10dBAttenuator(false);
  // On the 32 GHz module the reset pulse uses 0xA: 0xF4 is cut to 0xF0 and becomes 0xFA, and after
  // the pulse time bit 1 drops out, leaving 0xF8.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x2820, 0x00FA), Pair(0x10D6, 20),
                                                       Pair(0x2820, 0x00F8), Pair(0x10E7, 0)}));
  EXPECT_FALSE(rig.rf.GetMFC10dBAttenuatorAlt());
}

TEST(RFControlModule, RelayOn18GHzModuleAndInOneTransaction) {
  ModuleRig rig(Module::Ghz18);
  rig.usb.SetRegister(0x2820, 0x00FF);
  // Stored as on, so the unforced request to switch off has something to change.
  rig.usb.SetRegister(0x10E7, 1);
  rig.rf.openTransaction();
  rig.rf.SetMFC10dBAttenuatorAlt(false);
  rig.rf.closeTransaction();
  // Keeps the packet boundaries, which Writes() would hide.
  const auto packets = rig.usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u) << "the four writes leave together";
  // Bits 2:0 cleared, state bit 2 with the reset coil, then the state bit alone.
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x2820, 0x00FE), Pair(0x10D6, 20),
                                                           Pair(0x2820, 0x00FC), Pair(0x10E7, 0)}));
  rig.usb.ClearPackets();
  rig.rf.SetMFC10dBEnable(true, false);
  // Bit 2 has the opposite sense of the 32 GHz module: it is clear when on. 0xFC is cut to 0xF8,
  // the set coil makes 0xF9, and its release returns to 0xF8.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x2820, 0x00F9), Pair(0x10D6, 20),
                                                       Pair(0x2820, 0x00F8), Pair(0x10E7, 1)}));
}

TEST(RFControlModule, RelayKeepsTheSwitchesWhenTheirRegisterCannotBeRead) {
  ModuleRig rig(Module::Ghz32RevB);
  rig.usb.SetRegister(0x2820, 0x00F0);
  // Only the switch register fails. The relay writes that register as a whole word, so without its
  // present content the other switch bits would be overwritten with guesses. The stored state is
  // not written either, since no pulse took place.
  rig.usb.FailReadsOf({0x2820});
  rig.rf.SetMFC10dBEnable(true, true);
  EXPECT_TRUE(rig.Writes().empty());
  EXPECT_FALSE(rig.rf.GetMFC10dBEnable());
}

// ---- supplies, high band, amplifiers and switches ----

TEST(RFControlModule, SuppliesAndHighBandOfEachKind) {
  ModuleRig r18(Module::Ghz18);
  r18.rf.SetMFCPowerSuppliesEnable(true);
  r18.rf.SetMFCHighBandSelect(true);
  // 507 is 0x1FB, the full word that turns the 18 GHz supplies on. The high band is a single bit
  // there, so one write through the set address is enough.
  EXPECT_EQ(r18.Writes(), (std::vector<RegisterEntry>{Pair(0x280A, 507), Pair(0xA820, 0x0008)}));
  EXPECT_TRUE(r18.rf.GetMFCPowerSuppliesEnable());
  EXPECT_TRUE(r18.rf.GetMFCHighBandSelect());
  // 507 | 0x4 is 511: all the supply bits are still there, but one more is set, and the comparison
  // is with the whole word.
  r18.usb.SetRegister(0x280A, 507 | 0x4);
  EXPECT_FALSE(r18.rf.GetMFCPowerSuppliesEnable()) << "only the exact on word counts";

  ModuleRig r32(Module::Ghz32RevC);
  r32.rf.SetMFCPowerSuppliesEnable(true);
  r32.rf.SetMFCHighBandSelect(true);
  r32.rf.SetMFCHighBandSelect(false);
  r32.rf.SetMFCPowerSuppliesEnable(false);
  // The 32 GHz high band is a two-bit field at bits 5:4, with 2 for selected and 1 for deselected.
  // The set address can only add bits, so the field is cleared first; without that, going from 2
  // to 1 would leave 3.
  EXPECT_EQ(r32.Writes(), (std::vector<RegisterEntry>{Pair(0x2810, 0x1F), Pair(0x6820, 0x0030), Pair(0xA820, 0x0020),
                                                       Pair(0x6820, 0x0030), Pair(0xA820, 0x0010), Pair(0x2810, 0)}));
  EXPECT_FALSE(r32.rf.GetMFCHighBandSelect()) << "field 1 is the deselected state";
  EXPECT_FALSE(r32.rf.GetMFCPowerSuppliesEnable());
}

TEST(RFControlModule, HighBandPathSwitchesTheModuleAndTheMainBoard) {
  ModuleRig rev3(Module::Ghz32RevB, 3);
  rev3.rf.SetMFCHighBandPath(true);
  // The module's own switch comes first, then the main board's IF switch 2 at register 0x34.
  EXPECT_EQ(rev3.Writes(), (std::vector<RegisterEntry>{Pair(0x6820, 0x0030), Pair(0xA820, 0x0020), Pair(0x8034, 0x0002)}))
      << "below PCB revision 8 the LO1 output has no module path";
  EXPECT_TRUE(rev3.rf.GetMFCHighBandPath());
  EXPECT_FALSE(rev3.rf.GetLO1OutMFCPathSelect());

  ModuleRig rev8(Module::Ghz18, 8);
  rev8.rf.SetMFCHighBandPath(false);
  // From PCB revision 8 a third write switches the LO1 output. Both main-board bits are cleared
  // through 0x4034, and the module's single high band bit through 0x6820.
  EXPECT_EQ(rev8.Writes(), (std::vector<RegisterEntry>{Pair(0x6820, 0x0008), Pair(0x4034, 0x0002), Pair(0x4034, 0x0020)}));
  // Sets the LO1 bit alone, which must not make the high band path read as on.
  rev8.usb.SetRegister(0x34, 0x0020);
  EXPECT_TRUE(rev8.rf.GetLO1OutMFCPathSelect());
  EXPECT_FALSE(rev8.rf.GetMFCHighBandPath());
}

TEST(RFControlModule, ForcingOptionsTurnTheMainBoardPathsOn) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW, OPT_FORCE_MFC_IF_SW2 | OPT_FORCE_LO1_MFC_EN);
  ModuleRig rig(Module::None, 8);
  // Asks for off, yet both options turn the request into writes to the set address 0x8034. The IF
  // switch call also carries the LO1 output along from PCB revision 8.
  rig.rf.SetMFCIFSW2SelectMFC(false);
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x8034, 0x0002), Pair(0x8034, 0x0020)}))
      << "no module needed for the main-board switches";
  EXPECT_TRUE(Logged("RFControl::SetMFCIFSW2SelectMFC(0)"));
  EXPECT_TRUE(Logged("OPT_FORCE_MFC_IF_SW2 forcing MFC"));
  EXPECT_TRUE(Logged("OPT_FORCE_LO1_MFC_EN forcing MFC"));
  // Leaves only the LO1 option active. Calling the LO1 switch directly must be forced as well, and
  // must not touch the IF switch bit.
  GLOGGER().setCurrentOptionMask(OPT_FORCE_LO1_MFC_EN);
  rig.usb.ClearPackets();
  rig.rf.SetLO1OutMFCPathSelect(false);
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x8034, 0x0020)}));
  GLOGGER().setCurrentOptionMask(0);
  EndPrivateRun();
}

TEST(RFControlModule, AmplifiersOfThe18GHzModule) {
  ModuleRig rig(Module::Ghz18);
  rig.rf.SetMFCMEAmpEnable(true);
  rig.rf.SetMFCMEAmpEnable(false);
  rig.rf.SetMFCLOAmpEnable(true);
  // The mid-engine amplifier is a three-bit field at bits 7:5. On is 7, all ones, so setting alone
  // does it. Off is 5, which needs the field cleared before 0xA0 is set. The LO amplifier is the
  // single bit 0x100.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0xA80A, 0x00E0), Pair(0x680A, 0x00E0), Pair(0xA80A, 0x00A0),
                                                       Pair(0xA80A, 0x0100)}));
  EXPECT_FALSE(rig.rf.GetMFCMEAmpEnable()) << "code 5 is off";
  EXPECT_TRUE(rig.rf.GetMFCLOAmpEnable());
  // 0xE8 is the amplifier field at 7 plus bit 3, the preamplifier bit of this register on the 18
  // GHz module.
  rig.usb.SetRegister(0x280A, 0x00E8);
  EXPECT_TRUE(rig.rf.GetMFCMEAmpEnable());
  EXPECT_TRUE(rig.rf.GetMFCPreampEnable());
  // The 32 GHz switches do not exist here.
  rig.usb.ClearPackets();
  rig.rf.SetMFC20dBSwitchEnable(true);
  rig.rf.SetMFCPreampSwitchEnable(true);
  rig.rf.SetMFC20dBThruPreampSwitchOut(0);
  // Checked before the getters run, so it shows that the three setters neither write nor read.
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
  // 3 means no known output; the valid outputs are 0 to 2.
  EXPECT_EQ(rig.rf.GetMFC20dBThruPreampSwitchOut(), 3);
  EXPECT_FALSE(rig.rf.GetMFC20dBSwitchEnable());
}

TEST(RFControlModule, SwitchesOfThe32GHzModule) {
  ModuleRig rig(Module::Ghz32RevB);
  rig.rf.SetMFC20dBSwitchEnable(true);
  rig.rf.SetMFCPreampSwitchEnable(true);
  rig.rf.SetMFC20dBThruPreampSwitchOut(1);
  // Each switch has its own field and is cleared before it is set. The 20 dB switch is at bits 7:6
  // with 1 for on, the preamplifier switch at bits 9:8 with 2 for on, and the output at bits
  // 12:10, where output 1 has code 2.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x6820, 0x00C0), Pair(0xA820, 0x0040), Pair(0x6820, 0x0300),
                                                       Pair(0xA820, 0x0200), Pair(0x6820, 0x1C00), Pair(0xA820, 0x0800)}));
  EXPECT_TRUE(rig.rf.GetMFC20dBSwitchEnable());
  EXPECT_TRUE(rig.rf.GetMFCPreampSwitchEnable());
  rig.rf.SetMFCPreampSwitchEnable(false);
  rig.rf.SetMFC20dBSwitchEnable(false);
  // The two switches have opposite codes. Shifted down by 6, the pair reads 0110: the lower two
  // bits hold 2 and the upper two hold 1, and both mean off.
  EXPECT_EQ((rig.usb.Register(0x2820) >> 6) & 0xF, 0x6) << "off codes: 20 dB switch 2, preamplifier switch 1";
  EXPECT_FALSE(rig.rf.GetMFCPreampSwitchEnable());
  EXPECT_FALSE(rig.rf.GetMFC20dBSwitchEnable());
  // Switching the other two off must leave the output field as it was.
  EXPECT_EQ(rig.rf.GetMFC20dBThruPreampSwitchOut(), 1);
  // The amplifiers of the 18 GHz module do not exist here.
  rig.usb.ClearPackets();
  rig.rf.SetMFCMEAmpEnable(true);
  rig.rf.SetMFCLOAmpEnable(true);
  EXPECT_TRUE(rig.Writes().empty());
  EXPECT_FALSE(rig.rf.GetMFCLOAmpEnable());
  rig.usb.SetRegister(0x2810, 0x0008);
  EXPECT_TRUE(rig.rf.GetMFCPreampEnable()) << "the preamplifier bit of the 32 GHz supply register";
}

TEST(RFControlModule, ThruPreampPathWordsSetAllThreeSwitches) {
  // A 32 GHz word packs the three fields together. 0x4A is 100 10 10: output code 4 (output 0),
  // preamplifier on, 20 dB off. 0x26 is 010 01 10: output 1 with both off. 0x15 is 001 01 01:
  // output 2 with 20 dB on. The 18 GHz module has its own seven-bit words at bits 14:8.
  const struct {
    Module module;
    int path;
    std::uint32_t mask;
    std::uint32_t bits;
    int switchOut;  // 32 GHz only
    bool twentyDb;
    bool preamp;
  } cases[] = {
      {Module::Ghz32RevB, 0, 0x1FC0, 0x4A << 6, 0, false, true},
      {Module::Ghz32RevB, 1, 0x1FC0, 0x26 << 6, 1, false, false},
      {Module::Ghz32RevB, 2, 0x1FC0, 0x15 << 6, 2, true, false},
      {Module::Ghz18, 0, 0x7F00, 0x22 << 8, 3, false, false},
      {Module::Ghz18, 1, 0x7F00, 0x49 << 8, 3, false, false},
      {Module::Ghz18, 2, 0x7F00, 0x54 << 8, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.path) + (c.module == Module::Ghz18 ? " 18 GHz" : " 32 GHz"));
    ModuleRig rig(c.module);
    rig.rf.SetMFC20dBThruPreampPath(c.path);
    // One clear and one set cover all the fields, instead of a pair of writes for each switch.
    EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x6820, c.mask), Pair(0xA820, c.bits)}));
    EXPECT_EQ(rig.usb.Register(0x2820), c.bits);
    EXPECT_EQ(rig.rf.GetMFC20dBThruPreampPath(), c.path);
    // On the 18 GHz module the single-switch getters do not decode the word: the output reads 3
    // and both switches read off, while the path getter above knows its own words.
    EXPECT_EQ(rig.rf.GetMFC20dBThruPreampSwitchOut(), c.switchOut);
    EXPECT_EQ(rig.rf.GetMFC20dBSwitchEnable(), c.twentyDb);
    EXPECT_EQ(rig.rf.GetMFCPreampSwitchEnable(), c.preamp);
  }
  ModuleRig rig;
  rig.rf.SetMFC20dBThruPreampPath(3);
  rig.rf.SetMFC20dBThruPreampSwitchOut(-1);
  EXPECT_TRUE(rig.Writes().empty());
  // The 20 dB switch is on but the other two fields are 0, a combination that belongs to no path.
  rig.usb.SetRegister(0x2820, 0x0040);
  EXPECT_EQ(rig.rf.GetMFC20dBThruPreampPath(), 3);
  EXPECT_EQ(rig.rf.GetMFC20dBThruPreampSwitchOut(), 3);
}

TEST(RFControlModule, InvalidPathsAreLoggedAsErrors) {
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  StartPrivateLog(LOG_HW | LOG_ERROR, 0);
  // Path 6 is refused for the 18 GHz preselector although the 32 GHz modules have it; band 1 of
  // the mid-engine filter is valid here and takes a clear and a set.
  ModuleRig rig(Module::Ghz18);
  rig.rf.SetMFC20dBThruPreampPath(7);
  rig.rf.SetMfcPreselectorPath(6);
  rig.rf.SetMFCMidEngineAmpFilterBandSelect(1);
  EXPECT_TRUE(rig.Writes().size() == 2u) << "only the mid-engine filter band is written";
  // The call and its argument are logged even though the value is then refused.
  EXPECT_TRUE(Logged("RFControl::SetMFC20dBThruPreampPath(7)"));
  EXPECT_TRUE(Logged("RFControl::SetMFC20dBThruPreampPath() - Invalid parameter"));
  EXPECT_TRUE(Logged("RFControl::SetMfcPreselectorPath() - Invalid parameter"));
  ModuleRig revB(Module::Ghz32RevB);
  revB.rf.SetMFCMidEngineAmpFilterBandSelect(1);
  revB.rf.SetMFC20dBThruPreampSwitchOut(5);
  EXPECT_TRUE(revB.Writes().empty());
  EXPECT_TRUE(Logged("RFControl::SetMFCMidEngineAmpFilterBandSelect() - Only valid for MFC 18G and 32G-Qual modules"));
  EXPECT_TRUE(Logged("RFControl::SetMFC20dBThruPreampSwitchOut() - Invalid parameter"));
  // Preset to a value that is not a result, to show that an invalid path stores 0 instead of
  // leaving the caller's variable alone.
  std::uint32_t word = 7;
  revB.rf.BuildMfcLO1InputBandPathRegValue(4, &word);
  EXPECT_EQ(word, 0u);
  EXPECT_TRUE(Logged("RFControl::BuildMfcLO1InputBandPathRegValue() - Invalid parameter"));
  std::uint32_t x2 = 7;
  std::uint32_t band = 7;
  // Path 0 has a word on revision A only, so on revision B it is invalid and both outputs become
  // 0.
  revB.rf.BuildMfcLO1X2BandPathRegValues(0, &x2, &band);
  EXPECT_EQ(x2, 0u);
  EXPECT_EQ(band, 0u);
  EXPECT_TRUE(Logged("RFControl::BuildMfcLO1X2BandPathRegValues() - Invalid parameter"));
  EndPrivateRun();
}

// ---- attenuator ----

TEST(RFControlModule, AttenuatorTakesWholeDecibelsWithinItsRange) {
  // Fractions are cut off, so 12.9 becomes 12. The field is cleared and then set, and a write with
  // nothing to do is left out: 0 needs just the clear, and 31, all ones, just the set. NaN has to
  // be caught before the conversion, because converting it to an integer is undefined in C++.
  const struct {
    double db;
    std::vector<RegisterEntry> writes;
    double readBack;
  } cases[] = {
      {12.9, {Pair(0x6822, 0x1F), Pair(0xA822, 12)}, 12.0},
      {0.4, {Pair(0x6822, 0x1F)}, 0.0},
      {31.0, {Pair(0xA822, 0x1F)}, 31.0},
      // Beyond the five-bit field: held to its ends instead of losing high bits.
      {40.0, {Pair(0xA822, 0x1F)}, 31.0},
      {-3.5, {Pair(0x6822, 0x1F)}, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), {Pair(0x6822, 0x1F)}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    ModuleRig rig(Module::Ghz18);
    rig.usb.SetRegister(0x2822, 0x0005);
    rig.rf.SetMFCRFAttenuatorLevel(c.db);
    EXPECT_EQ(rig.Writes(), c.writes);
    EXPECT_DOUBLE_EQ(rig.rf.GetMFCRFAttenuatorLevel(), c.readBack);
  }
}

// ---- preselector and mid-engine filter ----

TEST(RFControlModule, PreselectorPathsOfEachModule) {
  // The select value goes to 0x2824 and the filter value to 0x2826. On the 18 GHz module and 32
  // GHz revision B a numbered path uses two neighbouring filter bits: path 3 is 0x3 << 4 = 0x0030
  // and path 5 is 0x3 << 8 = 0x0300. Revision A has its own words, such as 0x0060 for path 3. Path
  // 9 clears both, and 10 is read back when no path matches.
  const struct {
    Module module;
    int path;
    std::uint16_t select;
    std::uint16_t filter;
    int readBack;
  } cases[] = {
      {Module::Ghz18, 0, 0x8000, 0x0000, 0},  {Module::Ghz18, 1, 0x0003, 0x0003, 1},
      {Module::Ghz18, 3, 0x0003, 0x0030, 3},  {Module::Ghz18, 5, 0x000C, 0x0300, 5},
      {Module::Ghz18, 9, 0x0000, 0x0000, 9},  {Module::Ghz32RevB, 0, 0x8003, 0x0000, 0},
      {Module::Ghz32RevB, 3, 0x000C, 0x0030, 3}, {Module::Ghz32RevB, 5, 0x0030, 0x0300, 5},
      {Module::Ghz32RevB, 6, 0x0030, 0x0C00, 6}, {Module::Ghz32RevB, 8, 0x00C0, 0xC000, 8},
      {Module::Ghz32RevA, 3, 0x000C, 0x0060, 3}, {Module::Ghz32RevA, 7, 0x00C0, 0x3000, 7},
      {Module::Ghz32RevA, 0, 0x0003, 0x0010, 10},  // the revision-A bypass reads back as no known path
      {Module::Ghz32RevC, 9, 0x0000, 0x0000, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.module)) + " path " + std::to_string(c.path));
    ModuleRig rig(c.module);
    rig.usb.SetRegister(0x2826, 0xFC00);  // the 18 GHz module's mid-engine filter bits stay
    rig.rf.SetMfcPreselectorPath(c.path);
    const auto writes = rig.Writes();
    ASSERT_FALSE(writes.empty());
    // The select word goes out first, and as a whole word to the plain address.
    EXPECT_EQ(writes.front(), Pair(0x2824, c.select));
    // On the 18 GHz module the preselector owns bits 9:0 only, since bits 15:10 hold the
    // mid-engine filter. On the 32 GHz modules the whole register is the preselector's, so the
    // preset 0xFC00 must be gone unless the path uses those bits.
    const std::uint16_t filterMask = c.module == Module::Ghz18 ? 0x03FF : 0xFFFF;
    EXPECT_EQ(rig.usb.Register(0x2826) & filterMask, c.filter);
    if (c.module == Module::Ghz18) {
      EXPECT_EQ(rig.usb.Register(0x2826) & 0xFC00, 0xFC00);
    }
    EXPECT_EQ(rig.rf.GetMfcPreselectorPath(), c.readBack);
  }
  ModuleRig rig(Module::Ghz18);
  rig.rf.SetMfcPreselectorPath(6);
  rig.rf.SetMfcPreselectorPath(-1);
  EXPECT_TRUE(rig.Writes().empty());
  // The select value is that of path 1, but filter bits 0x0005 fit no path, so both registers have
  // to match.
  rig.usb.SetRegister(0x2824, 0x0003);
  rig.usb.SetRegister(0x2826, 0x0005);
  EXPECT_EQ(rig.rf.GetMfcPreselectorPath(), 10);
}

TEST(RFControlModule, MidEngineFilterBandOnThe18GHzModuleAndRevisionC) {
  ModuleRig r18(Module::Ghz18);
  r18.rf.SetMFCMidEngineAmpFilterBandSelect(1);
  // On the 18 GHz module the band is a six-bit field at bits 15:10 of 0x2826, next to the
  // preselector's filter bits, so it is changed through the clear and set addresses.
  EXPECT_EQ(r18.Writes(), (std::vector<RegisterEntry>{Pair(0x6826, 0xFC00), Pair(0xA826, 0x3000)}));
  EXPECT_EQ(r18.rf.GetMFCMidEngineAmpFilterBandSelect(), 1);
  r18.rf.SetMFCMidEngineAmpFilterBandSelect(7);
  EXPECT_EQ(r18.rf.GetMFCMidEngineAmpFilterBandSelect(), 3) << "an unknown band clears the field";

  ModuleRig revC(Module::Ghz32RevC);
  revC.rf.SetMFCMidEngineAmpFilterBandSelect(2);
  // Revision C keeps the band in bits 10:8 of 0x2824 instead, the register that also holds the
  // preselector's select bits.
  EXPECT_EQ(revC.Writes(), (std::vector<RegisterEntry>{Pair(0x6824, 0x0700), Pair(0xA824, 0x0400)}));
  EXPECT_EQ(revC.rf.GetMFCMidEngineAmpFilterBandSelect(), 2);
  // Two band bits at once match no band, which reads as 4; an empty field on the 18 GHz module
  // reads as 3.
  revC.usb.SetRegister(0x2824, 0x0300);
  EXPECT_EQ(revC.rf.GetMFCMidEngineAmpFilterBandSelect(), 4);

  ModuleRig revB(Module::Ghz32RevB);
  // 0x0400 would read as band 2 on revision C. Revision B has no such field, so it answers 0
  // without reading.
  revB.usb.SetRegister(0x2824, 0x0400);
  revB.rf.SetMFCMidEngineAmpFilterBandSelect(2);
  EXPECT_EQ(revB.usb.PacketCount(), 0u);
  EXPECT_EQ(revB.rf.GetMFCMidEngineAmpFilterBandSelect(), 0);
  EXPECT_EQ(revB.usb.PacketCount(), 0u);
}

// ---- LO1 band paths ----

TEST(RFControlModule, LO1BandPathWordsAndRevisionARules) {
  struct X2 {
    Module module;
    int path;
    std::uint32_t word;
    std::uint32_t band;
  };
  // Paths 2 to 4 have the words 0xF, 0x30 and 0x1C0 with band value 0xC, and path 5 has none.
  // Paths 0 and 1 differ only in the band value and exist on revision A alone; elsewhere both
  // outputs become 0.
  const X2 cases[] = {{Module::Ghz32RevA, 0, 0, 0x10}, {Module::Ghz32RevA, 1, 0, 0x3}, {Module::Ghz32RevB, 0, 0, 0},
                      {Module::Ghz32RevB, 1, 0, 0},    {Module::Ghz32RevB, 2, 0xF, 0xC}, {Module::Ghz18, 3, 0x30, 0xC},
                      {Module::Ghz18, 4, 0x1C0, 0xC},  {Module::Ghz18, 5, 0, 0},        {Module::Ghz18, 6, 0, 0}};
  for (const X2& c : cases) {
    SCOPED_TRACE(c.path);
    ModuleRig rig(c.module);
    // 99 is no valid word, so an output that was not written shows up, including where 0 is
    // expected.
    std::uint32_t word = 99;
    std::uint32_t band = 99;
    rig.rf.BuildMfcLO1X2BandPathRegValues(c.path, &word, &band);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(band, c.band);
  }
  ModuleRig rig;
  // Paths 0 to 2 each take two neighbouring bits. Path 3 is valid as well, with the word 0.
  const std::uint32_t inputWords[] = {0x3, 0xC, 0x30, 0};
  for (int path = 0; path <= 3; ++path) {
    std::uint32_t word = 99;
    rig.rf.BuildMfcLO1InputBandPathRegValue(path, &word);
    EXPECT_EQ(word, inputWords[path]);
  }
  EXPECT_EQ(rig.usb.PacketCount(), 0u) << "the builders only compute";
}

TEST(RFControlModule, X2PathOnThe18GHzModuleNeverUsesTheBandRegister) {
  ModuleRig rig(Module::Ghz18);
  rig.rf.SetMfcLO1X2BandPath(3);
  // The x2 word sits above the six input bits, so it is shifted by 6: the mask is 0x1FF << 6 =
  // 0x7FC0 and path 3 is 0x30 << 6 = 0x0C00. The builder also returns band value 0xC for this
  // path, but it must not be written here.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x6828, 0x7FC0), Pair(0xA828, 0x0C00)}));
  rig.usb.ClearPackets();
  // On revision A this value would mean path 1, so a getter that consulted the register would
  // answer wrongly.
  rig.usb.SetRegister(0x282A, 0x0003);
  EXPECT_EQ(rig.rf.GetMfcLO1X2BandPath(), 3);
  EXPECT_EQ(rig.ReadAddresses(), (std::vector<std::uint32_t>{0x2828})) << "0x282A is not read";
}

TEST(RFControlModule, LO1BandPathsOfThe32GHzModule) {
  ModuleRig rig(Module::Ghz32RevB);
  rig.rf.SetMfcLO1BandPath(1, 4);
  // Setting both paths at once writes 0x2828 as one whole word: input path 1 is 0x000C, x2 path 4
  // is 0x1C0 << 6 = 0x7000, together 0x700C. The band register goes first.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x282A, 0xC), Pair(0x2828, 0x000C | (0x1C0 << 6))}));
  EXPECT_EQ(rig.rf.GetMfcLO1InputBandPath(), 1);
  EXPECT_EQ(rig.rf.GetMfcLO1X2BandPath(), 4);
  rig.usb.ClearPackets();
  rig.rf.SetMfcLO1InputBandPath(3);
  rig.rf.SetMfcLO1X2BandPath(5);
  // Input path 3 and x2 path 5 both have the word 0, so each field is cleared and no set write
  // follows. The x2 path also clears the band register.
  EXPECT_EQ(rig.Writes(), (std::vector<RegisterEntry>{Pair(0x6828, 0x003F), Pair(0x282A, 0), Pair(0x6828, 0x7FC0)}));
  EXPECT_EQ(rig.rf.GetMfcLO1InputBandPath(), 3);
  EXPECT_EQ(rig.rf.GetMfcLO1X2BandPath(), 5);
  // Neither field holds a complete word. Input bits 0x5 match no path and give 4, whereas the
  // single x2 bit 0x040 is part of 0x1C0 and is enough for path 4.
  rig.usb.SetRegister(0x2828, 0x0005 | (0x040 << 6));
  EXPECT_EQ(rig.rf.GetMfcLO1InputBandPath(), 4);
  EXPECT_EQ(rig.rf.GetMfcLO1X2BandPath(), 4) << "the x2 field is tested bit-wise";

  ModuleRig revA(Module::Ghz32RevA);
  // Revision A tells paths 0 and 1 apart by register 0x282A, as their x2 words are both 0.
  revA.rf.SetMfcLO1X2BandPath(0);
  EXPECT_EQ(revA.usb.Register(0x282A), 0x10);
  EXPECT_EQ(revA.rf.GetMfcLO1X2BandPath(), 0);
  revA.rf.SetMfcLO1X2BandPath(1);
  EXPECT_EQ(revA.rf.GetMfcLO1X2BandPath(), 1);
}

// ---- LO control DAC, preamplifier forward, no module ----

TEST(RFControlModule, LOControlDacAndPreampGoThroughTheirObjects) {
  ModuleRig rig;
  // The RF control keeps the pointer given to it, and the test reads the record through the same
  // pointer while the rig is alive.
  auto* dac = new RecordingLoDAC;
  rig.rf.InstallAuxDAC2(dac);
  auto* product = new PreampProduct(rig.rf);
  rig.rf.InstallProduct(product);
  rig.rf.SetMFCLOControlDAC(0x0ABC);
  rig.rf.SetMFCPreampEnable(true);
  // The code arrives unchanged, and with the recording objects in place neither call causes a
  // packet.
  EXPECT_EQ(dac->codes, (std::vector<unsigned>{0x0ABC}));
  EXPECT_EQ(product->preamp, (std::vector<bool>{true}));
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
  ModuleRig withoutDac;
  // No DAC was installed here, so the call must cope with its absence even though a module is
  // present.
  withoutDac.rf.SetMFCLOControlDAC(5);  // logged, nothing to call
  EXPECT_EQ(withoutDac.usb.PacketCount(), 0u);
}

TEST(RFControlModule, WithoutAModuleEveryModuleOperationIsSilent) {
  ModuleRig rig(Module::None);
  auto* dac = new RecordingLoDAC;
  rig.rf.InstallAuxDAC2(dac);
  auto* product = new PreampProduct(rig.rf);
  rig.rf.InstallProduct(product);
  // The stored relay state says on, so the false answers below prove that the module check comes
  // before the stored state.
  rig.usb.SetRegister(0x10E7, 1);
  ModuleStateRFControl& rf = rig.rf;
  rf.SetMFCPowerSuppliesEnable(true);
  // Even force does not pulse a relay when no module is there.
  rf.SetMFC10dBEnable(true, true);
  rf.SetMFC10dBAttenuator(false);
  rf.SetMFCHighBandSelect(true);
  rf.SetMFCHighBandPath(true);
  rf.SetMFCPreampEnable(true);
  rf.SetMFCMEAmpEnable(true);
  rf.SetMFCLOAmpEnable(true);
  rf.SetMFC20dBSwitchEnable(true);
  rf.SetMFCPreampSwitchEnable(true);
  rf.SetMFC20dBThruPreampSwitchOut(0);
  rf.SetMFC20dBThruPreampPath(0);
  rf.SetMFCRFAttenuatorLevel(10.0);
  rf.SetMfcPreselectorPath(1);
  rf.SetMFCMidEngineAmpFilterBandSelect(0);
  rf.SetMfcLO1BandPath(0, 2);
  rf.SetMfcLO1InputBandPath(0);
  rf.SetMfcLO1X2BandPath(2);
  rf.SetMFCLOControlDAC(1);
  EXPECT_FALSE(rf.GetMFCPowerSuppliesEnable());
  EXPECT_FALSE(rf.GetMFC10dBEnable());
  EXPECT_FALSE(rf.GetMFC10dBAttenuator());
  EXPECT_FALSE(rf.GetMFCHighBandSelect());
  EXPECT_FALSE(rf.GetMFCPreampEnable());
  EXPECT_FALSE(rf.GetMFCMEAmpEnable());
  EXPECT_FALSE(rf.GetMFCLOAmpEnable());
  EXPECT_FALSE(rf.GetMFC20dBSwitchEnable());
  EXPECT_FALSE(rf.GetMFCPreampSwitchEnable());
  // The numeric getters have fixed answers without a module: 3 for the output and the path and 10
  // for the preselector, but 0 for the filter band and the LO1 paths, which is also the number of
  // a real band or path.
  EXPECT_EQ(rf.GetMFC20dBThruPreampSwitchOut(), 3);
  EXPECT_EQ(rf.GetMFC20dBThruPreampPath(), 3);
  EXPECT_DOUBLE_EQ(rf.GetMFCRFAttenuatorLevel(), 0.0);
  EXPECT_EQ(rf.GetMfcPreselectorPath(), 10);
  EXPECT_EQ(rf.GetMFCMidEngineAmpFilterBandSelect(), 0);
  EXPECT_EQ(rf.GetMfcLO1InputBandPath(), 0);
  EXPECT_EQ(rf.GetMfcLO1X2BandPath(), 0);
  EXPECT_DOUBLE_EQ(rf.GetMFCFPGAVersion(), 0.0);
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
  EXPECT_TRUE(dac->codes.empty());
  EXPECT_TRUE(product->preamp.empty());
  // Called after the first count and followed by a second, so the path getter is shown to be
  // silent on its own.
  EXPECT_FALSE(rf.GetMFCHighBandPath());
  EXPECT_EQ(rig.usb.PacketCount(), 0u);
}

TEST(RFControlModule, GettersNeverAnswerAnActiveStateWhenTheirReadFails) {
  // A module has to be present, otherwise the getters would answer before they reach the failing
  // read.
  ModuleRig rig(Module::Ghz18);
  rig.usb.FailAllReads(true);
  EXPECT_FALSE(rig.rf.GetMFCPowerSuppliesEnable());
  EXPECT_FALSE(rig.rf.GetMFCHighBandSelect());
  EXPECT_FALSE(rig.rf.GetMFCPreampEnable());
  EXPECT_FALSE(rig.rf.GetMFCMEAmpEnable());
  EXPECT_FALSE(rig.rf.GetMFCLOAmpEnable());
  // The numbers mean no known setting and differ from what a register of 0 gives: an empty
  // mid-engine field reads 3, but a failed read 4; an empty LO1 input field is path 3, but a
  // failed read 4; an empty x2 field is path 5, but a failed read 6.
  EXPECT_EQ(rig.rf.GetMFC20dBThruPreampPath(), 3);
  EXPECT_EQ(rig.rf.GetMfcPreselectorPath(), 10);
  EXPECT_EQ(rig.rf.GetMFCMidEngineAmpFilterBandSelect(), 4);
  EXPECT_EQ(rig.rf.GetMfcLO1InputBandPath(), 4);
  EXPECT_EQ(rig.rf.GetMfcLO1X2BandPath(), 6);
  EXPECT_DOUBLE_EQ(rig.rf.GetMFCFPGAVersion(), 0.0);
  // The attenuator has no separate value for a failed read: 0.0 is also what a real setting of 0
  // dB returns.
  EXPECT_DOUBLE_EQ(rig.rf.GetMFCRFAttenuatorLevel(), 0.0);
  EXPECT_FALSE(rig.rf.GetMFCIFSW2SelectMFC());
}

}  // namespace
}  // namespace VYX_API::test
