// The converter, attenuator and gain-block drivers against the recording
// controller: for each golden request the SPI transfers (chip select and
// word), the sequencer mailboxes and the value the driver reads back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/Attenuator_HMC624.h"
#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/DAC_AD5680.h"
#include "api/hardware/DAC_LTC1661.h"
#include "api/hardware/IFAttenuator_DAT31R5.h"
#include "api/hardware/IFAttenuator_HMC759LP3E.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/hardware/LFGain_AD8370.h"
#include "api/tests/SmallChipTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// Platform numbers as the rig hands them to InstallFamily. Orlin is 0, which is why one case name
// below speaks of platform 0.
constexpr int kBexel = 1;
constexpr int kOrlin = 0;

// One emulated instrument per golden case. The module knobs of ModuleRFControl stay at their
// defaults, so the drivers see no module present.
struct SmallChipRig {
  explicit SmallChipRig(int platform) {
    // Orlin is installed with a register map of its own, while Bexel takes what InstallFamily
    // supplies by itself.
    if (platform == kOrlin) {
      rf.InstallFamily(kOrlin, NewOrlinRegisterMap());
    } else {
      rf.InstallFamily(kBexel);
    }
  }
  // Declared before rf, which holds its address: members are destroyed in reverse order, so the
  // controller outlives its user.
  RecordingUSBController usb;
  ModuleRFControl rf{nullptr, &usb};
};

struct SmallChipGoldenCase {
  const char* name;
  int platform;
  // Makes the driver, sends the request and answers what the driver reads back.
  std::function<double(RFControl*)> request;
  // Compared as a whole and in order, so a surplus, missing or swapped transfer fails the case.
  std::vector<SpiTransfer> spi;
  // Only the mailbox ids listed here are checked. An id with an empty list demands that nothing
  // was written to it, whereas an empty map checks no mailbox at all.
  std::map<unsigned, std::vector<std::uint16_t>> mailboxes;
  // The value after the driver's clamping and rounding, in the driver's own sign: HMC624 answers
  // -10 for a request of 10, DAT31R5 answers 17 for 17.
  double readBack;
};

// The request runs long after this function has returned, so the lambda captures db and the extra
// constructor arguments by value. Each run builds a new driver, and no level carries over from
// another case.
template <class Driver, class... Args>
std::function<double(RFControl*)> Attenuate(double db, Args... args) {
  return [=](RFControl* rf) {
    Driver d(rf, args...);
    d.SetAttenuation(db);
    return d.GetAttenuation();
  };
}

template <class Driver>
std::function<double(RFControl*)> Gain(double db) {
  return [=](RFControl* rf) {
    Driver d(rf);
    d.SetGain(db);
    return d.GetGain();
  };
}

// Args carries the chip-select mask for the drivers that take one; DAC_LTC1661 is built without
// it. The cast to double is exact for the codes used here.
template <class Driver, class... Args>
std::function<double(RFControl*)> Dac(unsigned code, unsigned mode, Args... args) {
  return [=](RFControl* rf) {
    Driver d(rf, args...);
    d.SetValue(code, mode);
    return static_cast<double>(d.GetValue());
  };
}

const std::vector<SmallChipGoldenCase>& GoldenCases() {
  // Built once, on the first call. Examples of the words: HMC624 at 10 dB is 20 half-dB steps,
  // 0x14, inverted to 0xFFFFFFEB. ADL5201 counts half-dB steps down from 20 dB, so 17 dB gives 6,
  // and its mailbox holds 10000 plus 100 per dB, 8850 for -11.5. AD5680 shifts the code left by
  // two: 0x20000 becomes 0x80000.
  static const std::vector<SmallChipGoldenCase> cases = {
      {"HMC624 10 dB", kOrlin, Attenuate<Attenuator_HMC624>(10.0), {{0x2, 0xFFFFFFEB}}, {}, -10.0},
      {"HMC624 40 dB clamps to 31.5", kOrlin, Attenuate<Attenuator_HMC624>(40.0), {{0x2, 0xFFFFFFC0}}, {}, -31.5},
      {"HMC624 -3 dB gives 0", kOrlin, Attenuate<Attenuator_HMC624>(-3.0), {{0x2, 0xFFFFFFFF}}, {}, 0.0},
      {"DAT31R5 17 dB", kBexel, Attenuate<IFAttenuator_DAT31R5>(17.0), {{0x10, 0xFFFFFFDD}}, {{20, {1700}}}, 17.0},
      {"DAT31R5 on platform 0: no mailbox", kOrlin, Attenuate<IFAttenuator_DAT31R5>(17.0), {{0x0, 0xFFFFFFDD}},
       {{20, {}}}, 17.0},
      {"HMC759 0.25 dB", kBexel, Attenuate<IFAttenuator_HMC759LP3E>(0.25), {{0x10, 0xFFFFFFFE}}, {{20, {25}}}, 0.25},
      {"HMC759 40 dB clamps to 31.75", kBexel, Attenuate<IFAttenuator_HMC759LP3E>(40.0), {{0x10, 0xFFFFFF80}},
       {{20, {3175}}}, 31.75},
      {"PE43704 first, -40 dB, extra 3", kBexel,
       [](RFControl* rf) {
         Attenuator_PE43704 d(rf, 0x8);
         // Written out because Attenuate passes only the level. The 3 lands above the attenuation
         // byte: 31.75 dB is 127 quarter-dB steps, 0x7F, and the word becomes 0x37F.
         d.SetAttenuation(-40.0, 3);
         return d.GetAttenuation();
       },
       {{0x8, 0x37F}}, {{19, {3175}}, {23, {}}}, 31.75},
      {"PE43704 second, 10.3 dB", kBexel, Attenuate<Attenuator_PE43704>(10.3, std::uint16_t{0x100}), {{0x100, 41}},
       {{19, {}}, {23, {1030}}}, 10.25},
      {"PE43704 other mask: no mailbox", kBexel, Attenuate<Attenuator_PE43704>(5.0, std::uint16_t{0x40}), {{0x40, 20}},
       {{19, {}}, {23, {}}}, 5.0},
      {"ADL5201 25 dB", kBexel, Gain<IFGain_ADL5201>(25.0), {{0x1, 0}}, {{21, {12000}}}, 20.0},
      {"ADL5201 -20 dB", kBexel, Gain<IFGain_ADL5201>(-20.0), {{0x1, 63}}, {{21, {8850}}}, -11.5},
      {"ADL5201 Orlin select", kOrlin, Gain<IFGain_ADL5201>(17.0), {{0x10, 6}}, {{21, {}}}, 17.0},
      {"AD8370 -40 dB", kOrlin, Gain<LFGain_AD8370>(-40.0), {{0x1, 0x01}}, {}, 20.0 * std::log10(0.055744)},
      {"AD8370 +40 dB", kOrlin, Gain<LFGain_AD8370>(40.0), {{0x1, 0xFF}}, {},
       20.0 * std::log10(7.079458 * 127 * 0.055744)},
      {"DAC121S101 (0x123, 1)", kBexel, Dac<DAC121S101>(0x123, 1, 0x4u), {{0x4, 0x1123}}, {{24, {}}}, 0x123},
      {"DAC121S101 auxiliary DAC 1", kBexel, Dac<DAC121S101>(2000, 0, 0x200u), {{0x200, 2000}}, {{24, {2000}}}, 2000},
      {"DAC121S101 mode bits cut to 0x3000", kBexel, Dac<DAC121S101>(0x1FFF, 7, 0x4u), {{0x4, 0x3FFF}}, {}, 0x1FFF},
      {"LTC1661 512", kOrlin, Dac<DAC_LTC1661>(512, 9), {{0x20, 0xF800}}, {}, 512},
      {"AD5680 131072", kBexel, Dac<DAC_AD5680>(131072, 0, 0x4u), {{0x4, 0x80000}}, {}, 131072},
      {"AD5680 keeps 18 bits", kBexel, Dac<DAC_AD5680>(0x7FFFF, 0, 0x4u), {{0x4, 0xFFFFC}}, {}, 0x3FFFF},
  };
  return cases;
}

TEST(SmallChipGolden, RequestsGiveTheWordsMailboxesAndReadBacks) {
  for (const SmallChipGoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, since the recording would otherwise still hold the transfers of the
    // cases before it.
    SmallChipRig rig(c.platform);
    // The request has to run before the recording is decoded below.
    const double value = c.request(&rig.rf);
    EXPECT_EQ(SpiTransfers(rig.usb), c.spi);
    for (const auto& [id, values] : c.mailboxes) EXPECT_EQ(MailboxWrites(rig.usb, id), values) << "mailbox " << id;
    // The tolerance covers the logarithms in the AD8370 figures; the other read-backs are plain
    // decimal values.
    EXPECT_NEAR(value, c.readBack, 1e-9);
  }
}

}  // namespace
}  // namespace VYX_API::test
