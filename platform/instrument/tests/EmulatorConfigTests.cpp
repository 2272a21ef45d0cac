// The VYX_EMULATOR grammar.
#include <gtest/gtest.h>

#include "platform/instrument/EmulatorConfig.h"

namespace VYX_API {
namespace {

// The same vector goes through each call, so every successful Parse must replace the earlier
// instruments and not add to them. An empty description and "1" both give one instrument.
TEST(EmulatorConfig, DefaultsAndOptions) {
  std::vector<InstrumentSpec> s;
  std::string error;
  ASSERT_TRUE(EmulatorConfig::Parse("", s, error));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, InstrumentKind::Bexel);
  EXPECT_EQ(s[0].serial, "B0000001");
  ASSERT_TRUE(EmulatorConfig::Parse("1", s, error));
  EXPECT_EQ(s.size(), 1u);

  // Spaces around entries, names and values are dropped, but one inside a value stays, as in "PCB
  // 7". Kinds are matched in either case.
  ASSERT_TRUE(EmulatorConfig::Parse(
      " Bexel:B021234 , model=VYXB03A, usb2 ,fx3=3.14, fpga=4.2, large=0, ov=0, mfc, reboot=20,"
      " board=PCB 7, options=TG; ORLIN ; bootloader", s, error)) << error;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].serial, "B021234");
  EXPECT_EQ(s[0].model, "VYXB03A");
  EXPECT_FALSE(s[0].superSpeed);
  EXPECT_EQ(s[0].fx3Major, 3);
  // The minor version is a whole number after the point, not a decimal fraction: 3.14 is major 3,
  // minor 14.
  EXPECT_EQ(s[0].fx3Minor, 14);
  EXPECT_EQ(s[0].fpgaMajor, 4);
  EXPECT_EQ(s[0].fpgaMinor, 2);
  EXPECT_FALSE(s[0].largePackets);
  EXPECT_FALSE(s[0].overrideWrite);
  EXPECT_TRUE(s[0].mfc);
  EXPECT_EQ(s[0].rebootMs, 20u);
  EXPECT_EQ(s[0].boardSerial, "PCB 7");
  EXPECT_EQ(s[0].options, "TG");
  EXPECT_EQ(s[0].extRefLockMs, -1) << "no external reference unless described";
  EXPECT_EQ(s[1].kind, InstrumentKind::Orlin);
  EXPECT_EQ(s[1].productId, 0x6B0E);
  // Places count from 1, so the second entry gets number 2 after its kind's letter, just as a lone
  // Bexel gets B0000001.
  EXPECT_EQ(s[1].serial, "O0000002") << "default serial from the place on the bus";
  EXPECT_EQ(s[1].model, "VYXO01");
  EXPECT_EQ(s[2].vendorId, 0x04B4);
  EXPECT_EQ(s[2].productId, 0x00F3);
  EXPECT_FALSE(s[2].AnswersCommands());
  EXPECT_TRUE(s[0].rfTones.empty());

  // A repeated tone option adds a tone instead of replacing the last one, and the order is kept.
  // The numbers have exact binary forms, so they can be compared for equality.
  ASSERT_TRUE(EmulatorConfig::Parse("bexel, tone=1501000000:8000 ,TONE= 950000.25 : 0.5", s, error)) << error;
  ASSERT_EQ(s[0].rfTones.size(), 2u);
  EXPECT_EQ(s[0].rfTones[0].frequencyHz, 1501000000.0);
  EXPECT_EQ(s[0].rfTones[0].amplitude, 8000.0);
  EXPECT_EQ(s[0].rfTones[1].frequencyHz, 950000.25);
  EXPECT_EQ(s[0].rfTones[1].amplitude, 0.5);

  ASSERT_TRUE(EmulatorConfig::Parse("bexel,extref=0;cazmir,EXTREF=60000", s, error)) << error;
  // Zero is a described reference with no lock delay, distinct from the -1 of none at all. 60000
  // is the largest value taken; 60001 is refused in the next test.
  EXPECT_EQ(s[0].extRefLockMs, 0);
  EXPECT_EQ(s[1].extRefLockMs, 60000);
}

// Many rows sit one step past a limit. The limits of 16 tones, faults and instruments are tried
// with 17 well-formed ones, so only the count can be at fault, and the faults share one limit
// across kinds: sixteen stalls and one unlock are too many. An option missing its value counts as
// unknown, while an empty value is reported under the option's name. An empty entry between
// semicolons is refused, although a wholly empty description is not.
TEST(EmulatorConfig, RefusesWhatIsNotInTheGrammar) {
  struct Case {
    const char* description;
    // Text that the error must contain, so that a row refused for some other reason does not pass.
    const char* mentions;
  } cases[] = {
      {"bexl", "unknown kind"},
      {"bexel:", "serial"},
      {"bexel:B 1", "serial"},
      {"bexel:B1/../x", "serial"},
      {"bexel,model=VYXB01AAAAAAAAAAA", "model"},
      {"bexel,fx3=1", "fx3"},
      {"bexel,fx3=256.0", "fx3"},
      {"bexel,fpga=3", "fpga"},
      {"bexel,large=2", "large"},
      {"bexel,reboot=-1", "reboot"},
      {"bexel,reboot=600001", "reboot"},
      {"bexel,extref=-1", "extref"},
      {"bexel,extref=60001", "extref"},
      {"bexel,extref", "unknown option"},
      {"bexel,usb3", "unknown option"},
      {"bexel,tone=1e9:100", "tone"},
      {"bexel,tone=1000000", "tone"},
      {"bexel,tone=1000000:40000", "tone"},
      {"bexel,tone=-5:100", "tone"},
      {"bexel,tone=200000000000:100", "tone"},
      {"bexel,tone=1.2.3:100", "tone"},
      {"bexel,tone=1:1,tone=2:1,tone=3:1,tone=4:1,tone=5:1,tone=6:1,tone=7:1,tone=8:1,tone=9:1,tone=10:1,"
       "tone=11:1,tone=12:1,tone=13:1,tone=14:1,tone=15:1,tone=16:1,tone=17:1", "more than 16 tones"},
      {"bexel,usb2=1", "unknown option"},
      {"bexel,pcb", "unknown option"},
      {"bexel,mfc=", "mfc"},
      {"bexel,mfc=18c", "mfc"},
      {"bexel,unlock=lo3:5", "unlock"},
      {"bexel,unlock=lo1", "unlock"},
      {"bexel,unlock=lo1:-1", "unlock"},
      {"bexel,unlock=:5", "unlock"},
      {"bexel,remove=3600001", "remove"},
      {"bexel,stall", "unknown option"},
      {"bexel,datafail=1.5", "datafail"},
      {"bexel,short=", "short"},
      {"bexel,corrupt=x", "corrupt"},
      {"bexel,stall=1,stall=2,stall=3,stall=4,stall=5,stall=6,stall=7,stall=8,stall=9,stall=10,stall=11,"
       "stall=12,stall=13,stall=14,stall=15,stall=16,unlock=lo1:17", "more than 16 faults"},
      {"bexel;;orlin", "unknown kind"},
      {"bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel;bexel",
       "more than 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<InstrumentSpec> s;
    std::string error;
    EXPECT_FALSE(EmulatorConfig::Parse(c.description, s, error));
    EXPECT_TRUE(s.empty());
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace VYX_API
