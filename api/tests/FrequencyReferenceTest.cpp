// The frequency reference through the C interface: the user setting's text
// (its golden form for the emulated instrument, decoding, the identity and
// checksum rules, the bounds a text must keep), the source selection and its
// DAC writes, the hand-set DAC, and the GNSS exports without a GNSS handler
// and with one (the real handler on a scripted receiver); on the real
// controller and the emulated instrument with fake family objects; then with
// the Bexel/Cazmir objects, the real RF control and the connect's own GNSS
// handler, so that the DAC words appear on the wire and the discipline
// corrects the emulated reference oscillator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iTempSense.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FakeGNSSHandler.h"
#include "api/tests/support/ZoneScope.h"
#include "devices/bexel/hw/DataManagerBexel.h"
#include "platform/instrument/ReferenceOscillator.h"

namespace VYX_API::test {
namespace {

// The reference-oscillator DAC: every code written, in order.
class RecordingDAC : public iDAC {
 public:
  // Keeps code and mode at the same index, so that a write can be checked as a pair. Tests that
  // clear `codes` alone leave `modes` longer; compare modes before such a clear.
  void SetValue(unsigned code, unsigned mode) override {
    codes.push_back(code);
    modes.push_back(mode);
  }
  // Answers the last recorded code, or 0 before the first write and again after a test has cleared
  // `codes`.
  unsigned GetValue() override { return codes.empty() ? 0u : codes.back(); }
  std::vector<unsigned> codes;
  std::vector<unsigned> modes;
};

// A sensor with a constant reading, so that a text which includes the temperature can be compared
// character by character.
class FixedTemperature : public iTempSense {
 public:
  explicit FixedTemperature(double degC) : m_degC(degC) {}
  double ReadTemperature() override { return m_degC; }

 private:
  double m_degC;
};

// The calibration's DAC code at connect (FakeCalibration's).
constexpr std::uint32_t kFactoryDac = 2048;

// The emulated VYXB03A B0000001 with the fake family objects, connected,
// its DAC recording and its temperature 41.25 degC; the connect makes the
// GNSS handler of MakeGnssHandler (none here).
class FrequencyReference : public ::testing::Test {
 protected:
  // Called through the factory hook at every connect. Null leaves the connection without GNSS
  // handling, and its GNSS exports then answer kGnssNotEnabled; the derived fixture overrides this
  // to supply a handler.
  virtual std::unique_ptr<GNSSHandler> MakeGnssHandler() { return nullptr; }
  void SetUp() override {
    // Has to be in place before DEVICE_Connect, which asks the factory for the handler. The lambda
    // goes through `this`, so a derived fixture's override is the one that runs.
    bench.factory->makeGnssHandler = [this](GNSSHandlerHost&) { return MakeGnssHandler(); };
    ASSERT_EQ(DEVICE_Connect(0), noError);
    // Set after the connect, on the RF control of that connection. A test that disconnects and
    // connects again has to set the DAC once more, or its writes are not recorded.
    bench.factory->rfControl->refOscDAC = &dac;
    bench.factory->rfControl->tempSensor = &temperature;
  }
  // A text of this instrument with its checksum.
  static std::string WithChecksum(const std::string& body) {
    // The checksum is the XOR of all bytes from the dollar sign up to, but not including, the
    // star, written in decimal. "$FRU," alone gives 0x24 ^ 0x46 ^ 0x52 ^ 0x55 ^ 0x2C = 0x49.
    // Reading the bytes as unsigned char keeps the result within 0 to 255 for non-ASCII text too.
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    return body + "*" + std::to_string(x);
  }
  FreqRefUserInfo Decode(const std::string& text) {
    FreqRefUserInfo info{};
    // A value the decoder has no reason to write: a call that leaves `valid` alone fails the
    // comparison with 1 as well as the check for 0.
    info.valid = 99;
    EXPECT_EQ(CONFIG_DecodeFreqRefUserSettingString(text.c_str(), &info), noError);
    return info;
  }
  // The journal's events from entry `from` on.
  std::vector<std::string> JournalSince(std::size_t from) {
    // `from` is the journal's size noted earlier by the caller, so it must not be beyond the
    // present end; equal to the end it gives an empty list.
    const std::vector<std::string> all = bench.factory->journal.Events();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  }
  // The setting as CONFIG_GetFreqRefUserSetting writes it into a buffer of
  // the documented size, with a guard after it that must stay untouched.
  std::string UserText() {
    constexpr std::size_t kGuard = 64;
    char text[FREQREF_USER_SETTING_MAX_STRLEN + kGuard];
    // Filled with a character other than the terminator: a zero found afterwards was written by
    // the export, and a write into the guard changes an 'x'.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(CONFIG_GetFreqRefUserSetting(text), noError);
    // The terminator has to lie within the documented size, not merely somewhere in the larger
    // buffer.
    EXPECT_NE(std::memchr(text, '\0', FREQREF_USER_SETTING_MAX_STRLEN), nullptr);
    EXPECT_EQ(std::string(text + FREQREF_USER_SETTING_MAX_STRLEN, kGuard), std::string(kGuard, 'x'));
    // Forces an end even when the check above has failed, since EXPECT carries on and the return
    // builds a string by looking for the terminator.
    text[FREQREF_USER_SETTING_MAX_STRLEN - 1] = '\0';
    return text;
  }

  ManagerTestBench bench{"bexel:B0000001,model=VYXB03A"};
  RecordingDAC dac;
  FixedTemperature temperature{41.25};
};

// Follows one setting through its whole cycle: stored from the instrument's present state, handed
// out as text, compared with a literal, decoded into its fields. The literal is independent of
// WithChecksum, so it also pins the checksum rule that the other tests compute.
TEST_F(FrequencyReference, AStoredSettingEncodesToTheGoldenTextAndDecodesBack) {
  const ZoneScope utc("UTC0");  // the same date-time text everywhere
  EXPECT_EQ(UserText(), "Invalid User Setting");
  // The calendar clock of the bench: 1,700,000,000 s plus the bus clock, here 10 minutes.
  ASSERT_LT(bench.clock->NowUs(), 600000000u);
  // Advances by what is left to 600 s, because the connect may already have used some of the
  // clock. The check before it keeps the unsigned subtraction from wrapping. 1,700,000,000 s is
  // 22:13:20 UTC, so ten minutes more gives the 22:23:20 of the golden text.
  bench.clock->AdvanceUs(600000000u - bench.clock->NowUs());

  // A null text means "store the present state": the DAC code of the connect, the calendar time
  // and the sensor's temperature.
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting(nullptr), noError);
  // Model, serial number, DAC code, date-time and the temperature with two decimals. The XOR of
  // the bytes before the star is 0x1E, hence the decimal 30.
  const std::string golden = "$FRU,VYXB03A,B0000001,2048,2023-11-14T22:23:20,41.25*30";
  EXPECT_EQ(UserText(), golden);
  EXPECT_TRUE(dac.codes.empty()) << "storing writes nothing to the DAC";

  const FreqRefUserInfo info = Decode(golden);
  EXPECT_EQ(info.valid, 1);
  EXPECT_EQ(info.dacValue, kFactoryDac);
  EXPECT_STREQ(info.dateTime, "2023-11-14T22:23:20");
  EXPECT_DOUBLE_EQ(info.temperature, 41.25);

  // An empty text stores the same way, from the DAC code as it is now.
  ASSERT_EQ(CONFIG_SetValueRefOscDac(1999), noError);
  // The clock has not moved since the first store, so the date-time stays and just the code, 2048
  // to 1999, and with it the checksum differ.
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting(""), noError);
  EXPECT_EQ(UserText(), WithChecksum("$FRU,VYXB03A,B0000001,1999,2023-11-14T22:23:20,41.25"));
}

// One text and what decoding has to give for it. For a refused text the last three members are not
// read; the loop expects the fixed defaults instead.
struct DecodeCase {
  const char* name;
  std::string text;
  bool valid;
  std::uint32_t dac;
  // Null for refused texts. One case points into the local string `longest`, which therefore has
  // to live as long as the table.
  const char* dateTime;
  double temperature;
};

// Runs every text through the decoder and then, unless it is empty, through the setter, so that
// both must agree on what is acceptable. Most single-field cases use the checksum -1, which
// switches off the checksum and identity rules and leaves the field under test as the one possible
// cause of a refusal.
TEST_F(FrequencyReference, DecodingRules) {
  const std::string dt = "2024-02-29T12:00:00";
  // 50 characters is the longest date-time accepted; the case after it appends one more and is
  // refused.
  const std::string longest(50, 'T');
  // The two long temperatures turn on the text they would be written back as, with two decimals:
  // 1e150 needs 151 digits plus ".00", 154 characters, and still fits the maximum, while 1e220
  // needs 224 and does not. The short input "1e220" is refused all the same, so that a stored
  // setting can be handed out in a buffer of the documented size.
  const DecodeCase cases[] = {
      {"this instrument", WithChecksum("$FRU,VYXB03A,B0000001,1500," + dt + ",25.50"), true, 1500, "2024-02-29T12:00:00", 25.5},
      {"spaces before the numbers, as the scanner takes them",
       WithChecksum("$FRU,VYXB03A,B0000001, 7," + dt + ", -3.5"), true, 7, "2024-02-29T12:00:00", -3.5},
      {"text after the checksum is ignored", WithChecksum("$FRU,VYXB03A,B0000001,1500," + dt + ",25.5") + "junk", true,
       1500, "2024-02-29T12:00:00", 25.5},
      {"another serial number", WithChecksum("$FRU,VYXB03A,B0000002,1500," + dt + ",25.5"), false, 0, nullptr, 0},
      {"another model", WithChecksum("$FRU,VYXB01A,B0000001,1500," + dt + ",25.5"), false, 0, nullptr, 0},
      {"a wrong checksum", "$FRU,VYXB03A,B0000001,1500," + dt + ",25.5*0", false, 0, nullptr, 0},
      {"checksum -1: no identity check", "$FRU,OTHER,X9,1500," + dt + ",25.5*-1", true, 1500, "2024-02-29T12:00:00",
       25.5},
      {"any negative checksum", "$FRU,VYXB03A,B0000001,3," + dt + ",1*-20", true, 3, "2024-02-29T12:00:00", 1.0},
      {"the largest DAC code", "$FRU,a,b,4294967295," + dt + ",1*-1", true, 4294967295u, "2024-02-29T12:00:00", 1.0},
      {"a DAC code beyond 32 bits", "$FRU,a,b,4294967296," + dt + ",1*-1", false, 0, nullptr, 0},
      {"a negative DAC code", "$FRU,a,b,-1," + dt + ",1*-1", false, 0, nullptr, 0},
      {"a DAC code with letters", "$FRU,a,b,12ab," + dt + ",1*-1", false, 0, nullptr, 0},
      {"a 50-character date-time", "$FRU,a,b,1," + longest + ",1*-1", true, 1, longest.c_str(), 1.0},
      {"a 51-character date-time", "$FRU,a,b,1," + longest + "T,1*-1", false, 0, nullptr, 0},
      {"a long temperature that encodes within the maximum", "$FRU,a,b,1," + dt + ",1e150*-1", true, 1,
       "2024-02-29T12:00:00", 1e150},
      {"a temperature that would not encode within the maximum", "$FRU,a,b,1," + dt + ",1e220*-1", false, 0, nullptr,
       0},
      {"a temperature followed by something else", "$FRU,a,b,1," + dt + ",1.5C*-1", false, 0, nullptr, 0},
      {"no checksum", "$FRU,VYXB03A,B0000001,1500," + dt + ",25.5*", false, 0, nullptr, 0},
      {"a checksum beyond int", "$FRU,a,b,1," + dt + ",1*-99999999999", false, 0, nullptr, 0},
      {"no star", "$FRU,VYXB03A,B0000001,1500," + dt + ",25.5", false, 0, nullptr, 0},
      {"a missing field", "$FRU,VYXB03A,1500," + dt + ",25.5*-1", false, 0, nullptr, 0},
      {"another prefix", "$FRX,VYXB03A,B0000001,1500," + dt + ",25.5*-1", false, 0, nullptr, 0},
      {"empty", "", false, 0, nullptr, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Decode itself expects noError: a text that cannot be used is reported through `valid`, not
    // through the status of the call.
    const FreqRefUserInfo info = Decode(c.text);
    EXPECT_EQ(info.valid != 0, c.valid);
    if (c.valid) {
      EXPECT_EQ(info.dacValue, c.dac);
      EXPECT_STREQ(info.dateTime, c.dateTime);
      EXPECT_DOUBLE_EQ(info.temperature, c.temperature);
      // The setter has to take what the decoder called valid. Each accepted case replaces the
      // setting stored by the one before it.
      EXPECT_EQ(CONFIG_SetFreqRefUserSetting(c.text.c_str()), noError);
    } else {
      // After a refusal the fields hold defaults, not the part that was read before the fault. A
      // wrong checksum behind the code 1500 still gives 0.
      EXPECT_EQ(info.dacValue, 0u);
      EXPECT_STREQ(info.dateTime, "0000-00-00T00:00:00");
      EXPECT_EQ(info.temperature, 0.0);
      // The empty text is left out because the setter takes it, like null, as the request to store
      // the present state, whereas the decoder calls it invalid.
      if (!c.text.empty()) {
        EXPECT_EQ(CONFIG_SetFreqRefUserSetting(c.text.c_str()), errorParameter);
      }
    }
  }
  // `valid` starts at 1 so that the 0 written for a null text shows. A null text is an answerable
  // question; a null result pointer is a parameter error, even with a good text.
  FreqRefUserInfo info{};
  info.valid = 1;
  EXPECT_EQ(CONFIG_DecodeFreqRefUserSettingString(nullptr, &info), noError);
  EXPECT_EQ(info.valid, 0);
  EXPECT_EQ(CONFIG_DecodeFreqRefUserSettingString("$FRU,a,b,1,d,1*-1", nullptr), errorParameter);
}

// Checks that a refusal has no side effect and that the identity in an accepted text is not kept:
// what is handed out names the connected instrument.
TEST_F(FrequencyReference, ARefusedTextLeavesTheStoredSettingAndAnAcceptedOneIsEncodedForThisInstrument) {
  // The checksum -1 lets the text of model OTHER, serial X9 in. It comes back as VYXB03A, B0000001
  // with a real checksum, and 25.5 becomes 25.50.
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,OTHER,X9,1500,2024-02-29T12:00:00,25.5*-1"), noError);
  const std::string stored = WithChecksum("$FRU,VYXB03A,B0000001,1500,2024-02-29T12:00:00,25.50");
  EXPECT_EQ(UserText(), stored) << "handed out again with this instrument's identity and its checksum";
  EXPECT_EQ(Decode(stored).valid, 1);
  // The checksum of this text is right, so the refusal comes from the other serial number.
  EXPECT_EQ(CONFIG_SetFreqRefUserSetting(WithChecksum("$FRU,VYXB03A,B0000002,7,x,1").c_str()), errorParameter);
  EXPECT_EQ(UserText(), stored);
  EXPECT_EQ(CONFIG_GetFreqRefUserSetting(nullptr), errorParameter);

  // A character above 0x7F counts as a byte: the checksum stays 0 to 255, so the
  // identity check still applies to the text handed out.
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,5,\xC3\xA9t\xC3\xA9,20*-1"), noError);
  // The bytes above 0x7F come back unchanged in the date-time; the full comparison below covers
  // them, the range check just the number after the last star.
  const std::string text = UserText();
  const int checksum = std::atoi(text.substr(text.rfind('*') + 1).c_str());
  EXPECT_GE(checksum, 0);
  EXPECT_LE(checksum, 255);
  EXPECT_EQ(text, WithChecksum("$FRU,VYXB03A,B0000001,5,\xC3\xA9t\xC3\xA9,20.00"));
  EXPECT_EQ(Decode(text).valid, 1);
}

// Outputs start at values other than the defaults, such as 7, 0.0 and true, so that a default
// counts as written and not as left over. The order of the checks is pinned too: bad arguments are
// reported before the lack of a handler.
TEST_F(FrequencyReference, WithoutGnssHandlingTheGnssExportsWriteTheirDefaultsAndAnswer107) {
  int mode = 7, state = 7, value = 7;
  double error = 0.0, drift = 0.0;
  bool flag = true;
  EXPECT_EQ(CONFIG_SetModeGnssFreqRefCorrection(0), errorParameter) << "mode 0 is refused first";
  // Modes 1 and 5 are here too, although a connection with a handler refuses them as parameters:
  // without one, the missing handler is reported first.
  for (int m : {1, 2, 3, 4, 5}) EXPECT_EQ(CONFIG_SetModeGnssFreqRefCorrection(m), cDataManager::kGnssNotEnabled) << m;
  EXPECT_EQ(CONFIG_GetModeGnssFreqRefCorrection(&mode), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrection(&state, &value), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(&error, &drift), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(error, -1e13);
  EXPECT_EQ(drift, -1e13);
  // Both pointers are optional in this export, so two nulls are no parameter error, unlike in the
  // getters listed further down.
  EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(nullptr, nullptr), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(CONFIG_SetEnableGnssTimeRefAlign(true), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(CONFIG_GetEnableGnssTimeRefAlign(&flag), cDataManager::kGnssNotEnabled);
  EXPECT_FALSE(flag);
  // The call before has just cleared the flag; it is raised again so that the next export has to
  // write its own default.
  flag = true;
  EXPECT_EQ(CONFIG_GetStatusGnssTimeRefAlign(&flag), cDataManager::kGnssNotEnabled);
  EXPECT_FALSE(flag);

  // These calls run while the array is filled. They expect errorParameter although no handler
  // exists, which shows that the pointers are checked first. The index in the failure message is
  // the position in this list.
  const ReturnStatus nulls[] = {
      CONFIG_GetModeGnssFreqRefCorrection(nullptr),      CONFIG_GetStatusGnssFreqRefCorrection(nullptr, &value),
      CONFIG_GetStatusGnssFreqRefCorrection(&state, nullptr), CONFIG_GetEnableGnssTimeRefAlign(nullptr),
      CONFIG_GetStatusGnssTimeRefAlign(nullptr),         CONFIG_GetFrequencyReferenceSource(nullptr),
      CONFIG_GetExternalRefEnable(nullptr),
  };
  for (std::size_t k = 0; k < std::size(nulls); ++k) EXPECT_EQ(nulls[k], errorParameter) << "getter " << k;

  // The source query cannot tell the selected source without GNSS handling.
  int source = 0;
  EXPECT_EQ(CONFIG_GetFrequencyReferenceSource(&source), cDataManager::kGnssNotEnabled);
  // 999 is the answer for "source unknown" and is written even though the call returns an error
  // status.
  EXPECT_EQ(source, 999);
  bool external = true;
  EXPECT_EQ(CONFIG_GetExternalRefEnable(&external), cDataManager::kGnssNotEnabled);
  EXPECT_FALSE(external);
}

// Without a handler a source selection still does its work on the DAC and then returns
// kGnssNotEnabled. That status therefore does not mean that nothing changed, and the DAC record
// has to be checked beside it.
TEST_F(FrequencyReference, TheSourcesWriteTheFactoryOrUserCodeWithout107OnlyForAnExternalFailure) {
  // The sources run from 0 to 3. The values on either side are refused before anything reaches the
  // DAC.
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(4), errorParameter);
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(-1), errorParameter);
  EXPECT_TRUE(dac.codes.empty());

  // No valid user setting: the user source and the GNSS source fall back to the internal one.
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(3), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(2), cDataManager::kGnssNotEnabled);
  // Two selections, two writes: falling back is an actual write of the factory code, repeated even
  // though the DAC already holds it.
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{kFactoryDac, kFactoryDac}));
  EXPECT_EQ(dac.modes, (std::vector<unsigned>{0, 0}));

  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,1000,2024-01-01T00:00:00,30*-1"), noError);
  dac.codes.clear();
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(3), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(0), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(2), cDataManager::kGnssNotEnabled) << "the user setting stands in";
  EXPECT_EQ(CONFIG_SetExternalRefEnable(false), cDataManager::kGnssNotEnabled) << "external off: the user setting";
  // One write for each of the four calls above, in order: user 1000, internal 2048, GNSS falling
  // back to 1000, external off falling back to 1000.
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{1000, kFactoryDac, 1000, 1000}));
  std::uint32_t code = 0;
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  EXPECT_EQ(code, 1000u);

  // The external reference: no DAC write, and the source query sees it without GNSS handling.
  dac.codes.clear();
  // Marks the end of the journal, so that the comparison at the end of the test sees just the two
  // switches of the external reference made from here on.
  const std::size_t journalled = bench.factory->journal.entries.size();
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(1), cDataManager::kGnssNotEnabled);
  EXPECT_TRUE(dac.codes.empty());
  int source = 0;
  ASSERT_EQ(CONFIG_GetFrequencyReferenceSource(&source), noError);
  EXPECT_EQ(source, 1);
  bool external = false;
  // The exports without the CONFIG_ prefix work on the same state: this one sees the selection
  // made through CONFIG_SetFrequencyReferenceSource.
  ASSERT_EQ(GetExternalRefEnable(&external), noError);
  EXPECT_TRUE(external);
  // Leaving the external reference is what writes the DAC, with the user code 1000; selecting it
  // wrote nothing.
  EXPECT_EQ(SetExternalRefEnable(false), cDataManager::kGnssNotEnabled);
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{1000}));
  // With the external reference off, the query needs the GNSS handler again to tell the source. It
  // answers the error status but still writes false.
  EXPECT_EQ(CONFIG_GetExternalRefEnable(&external), cDataManager::kGnssNotEnabled);
  EXPECT_FALSE(external);
  const std::vector<std::string> calls = JournalSince(journalled);
  EXPECT_EQ(calls, (std::vector<std::string>{"product SetExternalRefEnable(1)", "product SetExternalRefEnable(0)"}));
}

// The external reference is tried, fails and is undone: the product is switched on and off again,
// and the DAC gets the user code, or the factory code when no user setting exists.
TEST_F(FrequencyReference, AnExternalReferenceThatCannotLockReturnsTheFailureAndLeavesTheUserSetting) {
  bench.factory->externalRefStatus = 3009;
  // Made by the connect: the knob reaches the next product, so connect again.
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The reconnect brings a new RF control, so the recording DAC set in SetUp has to be set again.
  // The temperature sensor is not needed here, because the setting below comes as a complete text.
  bench.factory->rfControl->refOscDAC = &dac;
  // Taken after the reconnect, so that whatever the connect itself journals stays out of the
  // comparison.
  const std::size_t journalled = bench.factory->journal.entries.size();
  // The product's failure status is passed on as it is and takes precedence over kGnssNotEnabled,
  // which the fallback to the internal source would give on this connection.
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(1), 3009);
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{kFactoryDac})) << "internal without a user setting";
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,1700,2024-01-01T00:00:00,30*-1"), noError);
  EXPECT_EQ(CONFIG_SetExternalRefEnable(true), 3009);
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{kFactoryDac, 1700})) << "the user setting";
  bool external = true;
  EXPECT_EQ(CONFIG_GetExternalRefEnable(&external), cDataManager::kGnssNotEnabled);
  EXPECT_FALSE(external) << "switched off again";
  // Each failed attempt has to leave a pair of calls, on and then off. A missing second call would
  // leave the product on a reference that did not lock.
  const std::vector<std::string> calls = JournalSince(journalled);
  EXPECT_EQ(calls, (std::vector<std::string>{"product SetExternalRefEnable(1)", "product SetExternalRefEnable(0)",
                                             "product SetExternalRefEnable(1)", "product SetExternalRefEnable(0)"}));
}

// Hand-set codes go to the DAC at once, one write per call: 1234, up to 1235 and 1236, down to
// 1235. The getter then has to agree with the last write.
TEST_F(FrequencyReference, AHandSetCodeIsWrittenAtOnceAndStepsWithinTheRange) {
  ASSERT_EQ(CONFIG_SetValueRefOscDac(1234), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(true), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(true), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(false), noError);
  std::uint32_t code = 0;
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  EXPECT_EQ(code, 1235u);
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{1234, 1235, 1236, 1235}));

  // At 0 a step down keeps 0. Plain unsigned arithmetic would give 4294967295, the far end of the
  // range.
  ASSERT_EQ(CONFIG_SetValueRefOscDac(0), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(false), noError);
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  EXPECT_EQ(code, 0u) << "no wrap to the top of the range";
  // The upper bound is that of the 32-bit code, not of any particular DAC: the largest value is
  // accepted, kept and not stepped to 0.
  ASSERT_EQ(CONFIG_SetValueRefOscDac(0xFFFFFFFFu), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(true), noError);
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  EXPECT_EQ(code, 0xFFFFFFFFu);
  EXPECT_EQ(CONFIG_GetValueRefOscDac(nullptr), errorParameter);

  // Without a DAC driver the code is kept and nothing is written.
  bench.factory->rfControl->refOscDAC = nullptr;
  // Logging has to start before the call whose message is looked for. The missing driver is
  // reported in the log alone; the status stays noError and the code can be read back.
  StartLog(LOG_ERROR);
  ASSERT_EQ(CONFIG_SetValueRefOscDac(77), noError);
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  EXPECT_EQ(code, 77u);
  EXPECT_TRUE(LogHas("no reference-oscillator DAC to write 77 to"));
}

// ---- with a GNSS handler (the real handler on a scripted receiver, made by the connect) ----

class FrequencyReferenceGnss : public FrequencyReference {
 protected:
  // Ownership goes to the caller and `handler` keeps a borrowed pointer. It is replaced at every
  // connect, so it must not be used between a disconnect and the next connect.
  std::unique_ptr<GNSSHandler> MakeGnssHandler() override {
    auto made = std::make_unique<FakeGNSSHandler>();
    handler = made.get();
    return made;
  }
  // Starts from -1, which is no source, so that an export which succeeds without writing is
  // noticed.
  int Source() {
    int source = -1;
    EXPECT_EQ(CONFIG_GetFrequencyReferenceSource(&source), noError);
    return source;
  }
  int Mode() {
    int mode = -1;
    EXPECT_EQ(CONFIG_GetModeGnssFreqRefCorrection(&mode), noError);
    return mode;
  }
  // Returns state and value together. The states checked below are 0 off, 1 acquiring, 2 tracking,
  // 3 phase tracking and 4 holding; the value is the quality while tracking.
  std::pair<int, int> Status() {
    int state = -1, value = -1;
    EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrection(&state, &value), noError);
    return {state, value};
  }

  FakeGNSSHandler* handler = nullptr;
};

// Follows the handler's list of requests beside the interface's answers, so that a mode which is
// reported but not passed on, or passed on but refused, is found. The modes apply while the GNSS
// source is selected and are refused under the others.
TEST_F(FrequencyReferenceGnss, TheGnssSourceRunsTheDisciplineAndTheCorrectionModesMapToTheHandlersRequests) {
  // Internal (no user setting): the discipline is switched off; a correction mode is refused.
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  EXPECT_EQ(handler->requests, std::vector<std::int32_t>{GNSSHandler::REQUEST_OFF});
  EXPECT_EQ(Source(), 0);
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(CONFIG_SetModeGnssFreqRefCorrection(3), errorParameter) << "not while the internal source is selected";
  // Still the one request from selecting the internal source: the refused mode did not get as far
  // as the handler.
  EXPECT_EQ(handler->requests.size(), 1u);

  dac.codes.clear();
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(2), noError);
  EXPECT_EQ(handler->requests.back(), GNSSHandler::REQUEST_RUN);
  EXPECT_TRUE(dac.codes.empty()) << "the discipline steers the DAC from where it is";
  EXPECT_EQ(Source(), 2);
  EXPECT_EQ(Mode(), 2);

  // The rows depend on their order. A refused mode changes nothing, so its last two members repeat
  // what the row before it left.
  struct ModeCase {
    int mode;
    ReturnStatus status;
    std::int32_t request;  // the handler's request afterwards
    int reported;          // what the mode query then answers
  };
  // Mode 4 comes second so that the refused modes start from REQUEST_HOLD, which differs from the
  // REQUEST_RUN of a freshly selected source; a reset to that would show. The last row returns to
  // mode 2.
  const ModeCase cases[] = {
      {3, noError, GNSSHandler::REQUEST_RUN_PHASE, 3}, {4, noError, GNSSHandler::REQUEST_HOLD, 4},
      {1, errorParameter, GNSSHandler::REQUEST_HOLD, 4}, {5, errorParameter, GNSSHandler::REQUEST_HOLD, 4},
      {-2, errorParameter, GNSSHandler::REQUEST_HOLD, 4}, {0, errorParameter, GNSSHandler::REQUEST_HOLD, 4},
      {2, noError, GNSSHandler::REQUEST_RUN, 2},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::size_t before = handler->requests.size();
    EXPECT_EQ(CONFIG_SetModeGnssFreqRefCorrection(c.mode), c.status);
    // An accepted mode makes exactly one request and a refused one none.
    EXPECT_EQ(handler->requests.size(), before + (c.status == noError ? 1u : 0u));
    EXPECT_EQ(handler->GetFreqRefCorrectionType(), c.request);
    EXPECT_EQ(Mode(), c.reported);
    EXPECT_EQ(Source(), 2);
  }

  // A request type of the handler's that the interface has no mode for.
  ASSERT_TRUE(handler->SetFreqRefCorrectionMode(7));
  // Starts at -1, so the 0 below was written by the failing call: an unknown request is reported
  // as an error with mode 0, not with the handler's number 7.
  int mode = -1;
  EXPECT_EQ(CONFIG_GetModeGnssFreqRefCorrection(&mode), errorParameter);
  EXPECT_EQ(mode, 0);

  // Leaving the GNSS source switches the discipline off.
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,1600,2024-01-01T00:00:00,30*-1"), noError);
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(3), noError);
  EXPECT_EQ(handler->requests.back(), GNSSHandler::REQUEST_OFF);
  EXPECT_EQ(dac.codes, std::vector<unsigned>{1600});
  EXPECT_EQ(Source(), 3);
  // The mode belongs to the GNSS source and reads 0 once the source is left; selecting that source
  // again starts at mode 2, as shown above.
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(CONFIG_SetModeGnssFreqRefCorrection(2), errorParameter);
}

// Plays the scripted receiver until a condition holds instead of for a fixed time. Each stage
// starts from the state the previous one reached, so the order of the steps matters.
TEST_F(FrequencyReferenceGnss, TheCorrectionStatusFollowsTheHandlerFromAcquiringToTrackingAndHolding) {
  double error = 0.0, drift = 0.0;
  EXPECT_EQ(Status(), std::make_pair(0, 0)) << "off";
  ASSERT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(&error, &drift), noError);
  EXPECT_EQ(error, GNSSHandler::kNoEstimate);
  EXPECT_EQ(drift, GNSSHandler::kNoEstimate);

  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(2), noError);
  EXPECT_EQ(Status(), std::make_pair(1, 0)) << "acquiring";
  // A perfect oscillator: tracking, at the first quality, once five seconds of edges are measured.
  ASSERT_TRUE(handler->PlayUntil([&] { return handler->GetFreqRefCorrectionState() == GNSS_FREQREF_TRACKING; }));
  // The state has just become tracking and the quality is 1; playing on raises the value to 2
  // while the state stays.
  EXPECT_EQ(Status(), std::make_pair(2, 1));
  ASSERT_TRUE(handler->PlayUntil([&] { return handler->GetFreqRefQuality() == 2; }));
  EXPECT_EQ(Status(), std::make_pair(2, 2)) << "the value is the tracking quality";
  // Each output can be left out. Here just the error is asked for, and further down just the
  // drift.
  ASSERT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(&error, nullptr), noError);
  EXPECT_EQ(error, 0.0);
  EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(nullptr, nullptr), noError);

  // Phase tracking starts at a reference-time setting from the receiver.
  ASSERT_EQ(CONFIG_SetModeGnssFreqRefCorrection(3), noError);
  ASSERT_TRUE(handler->PlayUntil([&] { return handler->IsPhaseTrackingStarted(); }));
  // The value is left unchecked here; just the state is fixed by the start of phase tracking.
  EXPECT_EQ(Status().first, 3);
  // The phase drift, once ten seconds of edges are measured.
  const auto measuredDrift = [&] {
    // Reset at every call, so that a drift left over from the previous poll cannot end the wait.
    // `drift` is captured by reference and holds the measured value for the check after the loop.
    drift = -1.0;
    EXPECT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(nullptr, &drift), noError);
    return drift;
  };
  ASSERT_TRUE(handler->PlayUntil([&] { return measuredDrift() != GNSSHandler::kNoEstimate; }));
  EXPECT_EQ(drift, 0.0) << "in phase";

  ASSERT_EQ(CONFIG_SetModeGnssFreqRefCorrection(4), noError);
  // Holding reports the value 0, although a quality had been reached before.
  EXPECT_EQ(Status(), std::make_pair(4, 0)) << "holding";
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  EXPECT_EQ(Status(), std::make_pair(0, 0));
}

// Separates two flags: alignment enabled, which is true from the start, and alignment reached,
// which stays false until the receiver has been played far enough.
TEST_F(FrequencyReferenceGnss, TimeAlignmentIsTheHandlers) {
  bool flag = false;
  ASSERT_EQ(CONFIG_GetEnableGnssTimeRefAlign(&flag), noError);
  EXPECT_TRUE(flag) << "a Bexel/Cazmir handler aligns from the start";
  ASSERT_EQ(CONFIG_GetStatusGnssTimeRefAlign(&flag), noError);
  EXPECT_FALSE(flag);
  ASSERT_TRUE(handler->PlayUntil([&] { return handler->IsTimeRefAligned(); }));
  ASSERT_EQ(CONFIG_GetStatusGnssTimeRefAlign(&flag), noError);
  EXPECT_TRUE(flag);

  ASSERT_EQ(CONFIG_SetEnableGnssTimeRefAlign(false), noError);
  // One entry, for the explicit call: that alignment is on from the start does not appear in the
  // list of switches.
  EXPECT_EQ(handler->alignSwitches, std::vector<bool>{false});
  ASSERT_EQ(CONFIG_GetEnableGnssTimeRefAlign(&flag), noError);
  EXPECT_FALSE(flag);
  ASSERT_EQ(CONFIG_SetEnableGnssTimeRefAlign(true), noError);
  ASSERT_EQ(CONFIG_GetEnableGnssTimeRefAlign(&flag), noError);
  EXPECT_TRUE(flag);
}

// The reported source follows from the DAC code. With the user code 1500 stored, 1500 reads as
// source 3, 1501 matches neither the user nor the factory code and reads as 999, and a step back
// to 1500 reads as 3 again without a new selection.
TEST_F(FrequencyReferenceGnss, AHandSetDacCodeMakesTheSourceUnknownUntilOneIsSelectedAgain) {
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,1500,2024-01-01T00:00:00,30*-1"), noError);
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(3), noError);
  EXPECT_EQ(Source(), 3);
  ASSERT_EQ(CONFIG_SetValueRefOscDac(1501), noError);
  EXPECT_EQ(Source(), 999);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(false), noError);
  EXPECT_EQ(Source(), 3) << "the user code again";

  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  EXPECT_EQ(Source(), 0);
  // 2048 becomes 2049, which is neither the factory code nor the user code 1500.
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(true), noError);
  EXPECT_EQ(Source(), 999);
  bool external = true;
  // An unknown source is still known not to be the external one, so this query succeeds with
  // false.
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_FALSE(external);
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  EXPECT_EQ(Source(), 0);
  // Every selection and every step is one write, including the last one, which puts the factory
  // code back.
  EXPECT_EQ(dac.codes, (std::vector<unsigned>{1500, 1501, 1500, kFactoryDac, kFactoryDac + 1, kFactoryDac}));
}

TEST_F(FrequencyReferenceGnss, TheExternalSourceSwitchesTheDisciplineOffAndItsFailureLeavesTheUserSetting) {
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(2), noError);
  EXPECT_EQ(CONFIG_SetExternalRefEnable(true), noError);
  // Selecting the external reference has to stop the discipline, which would otherwise go on
  // steering the DAC.
  EXPECT_EQ(handler->requests, (std::vector<std::int32_t>{GNSSHandler::REQUEST_RUN, GNSSHandler::REQUEST_OFF}));
  EXPECT_EQ(Source(), 1);
  bool external = false;
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_TRUE(external);

  // An external reference that cannot lock (the product is made at connect: connect again).
  bench.factory->externalRefStatus = 3009;
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  bench.factory->rfControl->refOscDAC = &dac;
  // `handler` was replaced by MakeGnssHandler during the reconnect, so its list of requests begins
  // empty here.
  ASSERT_TRUE(handler->IsRunning()) << "the new connection's";
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,a,b,1700,2024-01-01T00:00:00,30*-1"), noError);
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(2), noError);
  // Drops earlier writes, so that the list below holds just what the failed selection wrote.
  dac.codes.clear();
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(1), 3009);
  EXPECT_EQ(handler->requests.back(), GNSSHandler::REQUEST_OFF);
  // The failure leads to a single write of the user code 1700, and the source query below
  // recognises it as source 3.
  EXPECT_EQ(dac.codes, std::vector<unsigned>{1700});
  EXPECT_EQ(Source(), 3) << "the user setting";
}

// Made without a connect. The arguments are ones a connection would accept, with pointers to real
// variables, so that errorNotConnected cannot be mistaken for a parameter error.
TEST(FrequencyReferenceExports, NeedAConnection) {
  ManagerTestBench bench;
  int i = 0;
  bool b = false;
  double d = 0.0;
  std::uint32_t u = 0;
  char text[FREQREF_USER_SETTING_MAX_STRLEN] = {};
  FreqRefUserInfo info{};
  const ReturnStatus statuses[] = {
      CONFIG_SetFrequencyReferenceSource(0),
      CONFIG_GetFrequencyReferenceSource(&i),
      CONFIG_SetExternalRefEnable(true),
      SetExternalRefEnable(true),
      CONFIG_GetExternalRefEnable(&b),
      GetExternalRefEnable(&b),
      CONFIG_DecodeFreqRefUserSettingString("$FRU,a,b,1,d,1*-1", &info),
      CONFIG_SetFreqRefUserSetting(nullptr),
      CONFIG_GetFreqRefUserSetting(text),
      CONFIG_SetValueRefOscDac(1),
      CONFIG_GetValueRefOscDac(&u),
      CONFIG_IncDecValueRefOscDac(true),
      CONFIG_SetModeGnssFreqRefCorrection(2),
      CONFIG_GetModeGnssFreqRefCorrection(&i),
      CONFIG_GetStatusGnssFreqRefCorrection(&i, &i),
      CONFIG_GetStatusGnssFreqRefCorrectionOffset(&d, &d),
      CONFIG_SetEnableGnssTimeRefAlign(true),
      CONFIG_GetEnableGnssTimeRefAlign(&b),
      CONFIG_GetStatusGnssTimeRefAlign(&b),
  };
  // The index is the position in the list above; it names the failing export, and the loop goes on
  // to the others.
  for (std::size_t k = 0; k < std::size(statuses); ++k) EXPECT_EQ(statuses[k], errorNotConnected) << "export " << k;
}

// ---- the Bexel/Cazmir objects, the real RF control, the emulated DAC and the connect's GNSS handler ----

TEST(FrequencyReferenceBexel, TheSourceRoundTripPutsTheDacWordsAndTheReferenceSelectOnTheWire) {
  // `extref=0` gives the emulated instrument an external reference. The test after this one leaves
  // it out and gets the lock failure instead.
  ManagerTestBench bench("bexel:B0000001,model=VYXB03A,pcb=6,extref=0");
  // Both switches decide which objects the connect makes, so they have to be set before it.
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  auto* rf = dynamic_cast<RFControl*>(cDataManager::Current()->GetRFControl());
  ASSERT_NE(rf, nullptr);
  ASSERT_NE(dynamic_cast<DAC121S101*>(rf->GetRefOscDAC()), nullptr) << "the DAC of board revision 6";
  // Words are picked out by the DAC's chip select, which keeps traffic to other chips on the same
  // bus out of the comparisons.
  const std::uint16_t select = ChipSelectMaskOf(rf, SmallChipMap::kRefOscDACSelect);
  // Returns the words sent since the previous call. `seen` starts at the count present now, so
  // what the connect sent is not included, and it moves on at each call. A step that is not
  // followed by a call has its words turn up in the next comparison.
  auto newWords = [&, seen = bench.Firmware().SpiTransfers(select).size()]() mutable {
    const std::vector<std::uint32_t> all = bench.Firmware().SpiTransfers(select);
    std::vector<std::uint32_t> out(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return out;
  };
  // Reads the emulated instrument's register directly, not the host's idea of it: bit 0 of
  // register 0x14 is set while the external reference is selected.
  const auto externalSelected = [&] { return (bench.Firmware().Registers().Peek(0x14) & 1u) != 0; };
  using Words = std::vector<std::uint32_t>;

  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,VYXB03A,B0000001,1800,2024-01-01T00:00:00,30*-1"), noError);
  EXPECT_EQ(newWords(), Words{}) << "storing sends nothing";
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(3), noError);
  EXPECT_EQ(newWords(), Words{DAC121S101::SpiWord(1800, 0)});
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  EXPECT_EQ(newWords(), Words{DAC121S101::SpiWord(kFactoryDac, 0)});
  EXPECT_FALSE(externalSelected());

  // The external reference of the emulated instrument locks at once.
  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(1), noError);
  EXPECT_TRUE(externalSelected());
  // Selecting the external reference changes the select bit and sends the DAC nothing.
  EXPECT_EQ(newWords(), Words{});
  bool external = false;
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_TRUE(external);
  int source = 0;
  ASSERT_EQ(CONFIG_GetFrequencyReferenceSource(&source), noError);
  EXPECT_EQ(source, 1);

  EXPECT_EQ(CONFIG_SetExternalRefEnable(false), noError);
  EXPECT_FALSE(externalSelected());
  // Switching external off clears the bit and sends the stored user code 1800, not the factory
  // code that was last on the wire.
  EXPECT_EQ(newWords(), Words{DAC121S101::SpiWord(1800, 0)});

  ASSERT_EQ(CONFIG_SetValueRefOscDac(1801), noError);
  ASSERT_EQ(CONFIG_IncDecValueRefOscDac(false), noError);
  // Both words are expected at once because newWords was not called between the two steps.
  EXPECT_EQ(newWords(), (Words{DAC121S101::SpiWord(1801, 0), DAC121S101::SpiWord(1800, 0)}));
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// The full failure path with the real objects: select external, wait for a lock, time out, select
// internal and send the user code. In contrast to the fake product's 3009, the status comes from
// the product's own lock loop.
TEST(FrequencyReferenceBexel, WithoutAnExternalReferenceTheSelectionFailsBackToTheUserSetting) {
  ManagerTestBench bench("bexel:B0000001,model=VYXB03A,pcb=6");
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The default factory made it (the device library exports no type information to test it by).
  ASSERT_NE(cDataManager::Current()->GetDataManagerProduct(), nullptr);
  // Nothing checks this cast at run time. It holds because defaultBexelObjects makes the connect
  // build a DataManagerBexel.
  auto* product = static_cast<VYXBexel_API::DataManagerBexel*>(cDataManager::Current()->GetDataManagerProduct());
  // The lock loop's clock runs 100 ms a reading, so that its 5 s time-out passes at once.
  std::int64_t ms = 0;
  // Readings are 100, 200, 300 and so on, so 5 s pass within about 50 readings. The lambda refers
  // to the local `ms`, which has to exist until the product's last reading; the disconnect comes
  // before it goes out of scope.
  product->SetSteadyClock([&ms] { return ms += 100; });
  auto* rf = dynamic_cast<RFControl*>(cDataManager::Current()->GetRFControl());
  ASSERT_NE(rf, nullptr);
  const std::uint16_t select = ChipSelectMaskOf(rf, SmallChipMap::kRefOscDACSelect);
  ASSERT_EQ(CONFIG_SetFreqRefUserSetting("$FRU,VYXB03A,B0000001,1900,2024-01-01T00:00:00,30*-1"), noError);
  // Counted after the setting was stored, so that the one extra word expected below can come just
  // from the failed selection.
  const std::size_t before = bench.Firmware().SpiTransfers(select).size();

  EXPECT_EQ(CONFIG_SetFrequencyReferenceSource(1), VYXBexel_API::DataManagerBexel::kReferenceNotLocked);
  EXPECT_GE(product->GetLastElapsedExtRefLockTimeMilliseconds(), 0);
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x14) & 1u, 0u) << "back on the internal reference";
  const std::vector<std::uint32_t> words = bench.Firmware().SpiTransfers(select);
  ASSERT_EQ(words.size(), before + 1);
  EXPECT_EQ(words.back(), DAC121S101::SpiWord(1900, 0)) << "the user setting's code";
  bool external = true;
  // noError here, where the fixture without a handler gets kGnssNotEnabled: this connection has
  // GNSS handling and can tell the source.
  EXPECT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_FALSE(external);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// ---- end to end: the connect's GNSS handler disciplines the emulated oscillator ----

// The emulated Bexel/Cazmir instrument, its reference oscillator 1.5e-6 fast
// (1e-8 a DAC code), with its own objects, the real RF control and the GNSS
// handler and monitor that the connect makes; the test runs the handler's
// cycles and the monitor's polls on the emulator's clock, 50 ms a step.
TEST(FrequencyReferenceBexel, TheGnssSourceDisciplinesTheInstrumentsOscillatorThroughTheConnectsHandler) {
  // The oscillator is 1.5e-6 fast and one code moves it by 1e-8, so the correction to expect is
  // 1.5e-6 / 1e-8 = 150 codes down from 2048.
  ManagerTestBench bench("bexel:B0000001,model=VYXB03A,pcb=6,refosc=1.5e-6");
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  // Without its own thread the handler moves just when the test calls RunCycle, which makes the
  // number of steps and of DAC words repeatable.
  bench.factory->gnssHandlerThread = false;
  auto clock = bench.clock;
  const std::int64_t noonUtc = UtcSeconds(2024, 6, 15, 12, 0, 0);
  // All three clock functions use the emulator's clock, so host time, UTC and sleeping cannot
  // drift apart. They are set before the connect that makes the handler, and each holds its own
  // shared pointer to the clock.
  bench.factory->gnssClock.hostSeconds = [clock] { return static_cast<double>(clock->NowUs()) / 1e6; };
  bench.factory->gnssClock.utcSeconds = [clock, noonUtc] {
    // Whole seconds: the division drops the fraction, so UTC moves on once per 1,000,000 us of the
    // emulated clock.
    return noonUtc + static_cast<std::int64_t>(clock->NowUs() / 1000000u);
  };
  // A sleep moves the emulated clock on instead of waiting, so the minute of discipline takes
  // little real time.
  bench.factory->gnssClock.sleepMs = [clock](std::uint32_t ms) { clock->AdvanceMs(ms); };
  GNSSHandler::SetControlFileAllowed(false);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  GNSSHandler* handler = bench.factory->gnssHandler;
  AuxMonitor* monitor = bench.factory->auxMonitor;
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(handler->IsRunning()) << "started by the connect";
  ReferenceOscillator& oscillator = bench.Firmware().RefOscillator();
  ASSERT_TRUE(oscillator.Modelled());
  auto* rf = dynamic_cast<RFControl*>(cDataManager::Current()->GetRFControl());
  ASSERT_NE(rf, nullptr);
  const std::uint16_t select = ChipSelectMaskOf(rf, SmallChipMap::kRefOscDACSelect);
  // Counted before the GNSS source is selected: a word sent by the selection itself would break
  // the count of exactly one further down.
  const std::size_t wordsBefore = bench.Firmware().SpiTransfers(select).size();
  ASSERT_EQ(GNSS_SetEnable(true), noError);

  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(2), noError);
  int source = -1, mode = -1;
  ASSERT_EQ(CONFIG_GetFrequencyReferenceSource(&source), noError);
  EXPECT_EQ(source, 2);
  ASSERT_EQ(CONFIG_GetModeGnssFreqRefCorrection(&mode), noError);
  EXPECT_EQ(mode, 2);

  int steps = 0;
  // One step is 50 ms. The monitor is polled in every second step, that is every 100 ms and first
  // in step 2, and ahead of the handler's cycle within that step.
  const auto step = [&] {
    clock->AdvanceUs(50000);
    if (++steps % 2 == 0) monitor->Poll();
    handler->RunCycle();
  };
  int state = -1, value = -1;
  // At most 1,200 steps of 50 ms, 60 s of emulated time, plus whatever the handler sleeps. The
  // loop ends as soon as the quality is 3; running out shows in the two checks after it.
  for (int i = 0; i < 60 * 20 && value != 3; ++i) {
    step();
    ASSERT_EQ(CONFIG_GetStatusGnssFreqRefCorrection(&state, &value), noError);
  }
  EXPECT_EQ(state, 2) << "tracking";
  EXPECT_EQ(value, 3) << "at the best quality within a minute";
  std::uint32_t code = 0;
  ASSERT_EQ(CONFIG_GetValueRefOscDac(&code), noError);
  // 2048 - 150 = 1898. The code is checked in three places: the host's value here, the one the
  // oscillator received, and the word on the wire.
  EXPECT_EQ(code, 2048u - 150u);
  EXPECT_EQ(oscillator.DacCode(), 2048u - 150u);
  const std::vector<std::uint32_t> words = bench.Firmware().SpiTransfers(select);
  ASSERT_EQ(words.size(), wordsBefore + 1) << "one step of the whole error";
  EXPECT_EQ(words.back(), DAC121S101::SpiWord(2048 - 150, 0));
  double error = 1.0;
  ASSERT_EQ(CONFIG_GetStatusGnssFreqRefCorrectionOffset(&error, nullptr), noError);
  // 2.5e-8 is two and a half DAC codes, against the 150 codes of the start.
  EXPECT_LT(std::fabs(error), 2.5e-8);
  bool aligned = false;
  ASSERT_EQ(CONFIG_GetStatusGnssTimeRefAlign(&aligned), noError);
  EXPECT_TRUE(aligned);

  // Internal again: the discipline off and the factory code on the wire.
  ASSERT_EQ(CONFIG_SetFrequencyReferenceSource(0), noError);
  // One more cycle after the selection, so that the handler has run with the discipline switched
  // off before state and DAC are read.
  step();
  ASSERT_EQ(CONFIG_GetStatusGnssFreqRefCorrection(&state, &value), noError);
  EXPECT_EQ(state, 0);
  // Compares the last word sent, so this also fails if the handler's extra cycle had written a
  // correction over the factory code.
  EXPECT_EQ(bench.Firmware().SpiTransfers(select).back(), DAC121S101::SpiWord(kFactoryDac, 0));
  EXPECT_EQ(oscillator.DacCode(), kFactoryDac);
  ASSERT_EQ(CONFIG_GetFrequencyReferenceSource(&source), noError);
  EXPECT_EQ(source, 0);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
