// The nominal calibration sets of the emulated Orlin instrument, one per
// board class: each loads through the constants container over the
// recording stand-ins with every table loaded and an empty error text; two
// runs give the same bytes; and each payload holds the stated values, read
// back through the tables' own look-ups (block 1 in both forms).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "devices/orlin/nominal/NominalCalibrationSetOrlin.h"
#include "devices/orlin/tests/ChannelCorrectionProbe.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

using VYXOrlin_API::CalibrationConstantsOrlin;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::nominal::BoardClass;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;

// Payload i belongs to block i + 1. The checks are EXPECT because a function returning a value
// cannot use ASSERT, so a caller may still receive a short vector after a failure.
std::vector<CalibBytes> NominalPayloads(BoardClass boardClass) {
  std::vector<CalibBytes> payloads;
  EXPECT_EQ(VYXOrlin_API::nominal::MakePayloads(boardClass, payloads), 0);
  EXPECT_EQ(payloads.size(), 8u);
  return payloads;
}

// A bench of the class's board holding the set in its blocks.
struct NominalSetBench {
  // The board revision is fixed when the bench is built, so the hardware's level constants and
  // band table already belong to the class when a test creates its tables.
  explicit NominalSetBench(BoardClass boardClass)
      : boardClass(boardClass), bench(VYXOrlin_API::nominal::PcbRevisionOf(boardClass)) {
    bench.hw.rf.fwMajorRev = 1;
    // Attaches the chip model whose ComputeGain supplies the expected gains of the LF table.
    bench.hw.rf.lfGain = &bench.hw.lfGain;
    payloads = NominalPayloads(boardClass);
    // Block numbers start at 1 and vector indices at 0. The size condition keeps the index in
    // range when NominalPayloads has recorded a failure and returned fewer.
    for (std::int32_t block = 1; block <= 8 && payloads.size() == 8u; ++block) {
      bench.usb.blocks[block] = payloads[static_cast<std::size_t>(block - 1)];
    }
  }
  BoardClass boardClass;
  OrlinCalibBench bench;
  std::vector<CalibBytes> payloads;
};

std::string NominalClassName(BoardClass c) { return VYXOrlin_API::nominal::FolderName(c); }

TEST(OrlinNominalSet, EachClassLoadsThroughTheContainerWithEveryTable) {
  for (BoardClass c : VYXOrlin_API::nominal::kBoardClasses) {
    SCOPED_TRACE(NominalClassName(c));
    NominalSetBench b(c);
    CalibrationConstantsOrlin constants(b.bench.hw.manager, *b.bench.Hardware(), b.bench.usb);
    constants.Load(false);
    EXPECT_EQ(VYXOrlin_API::test::OrlinErrorText(constants), "");
    for (std::int32_t i = 0; i < CalibrationConstantsOrlin::kListedTables; ++i) {
      EXPECT_TRUE(constants.ListedTable(i)->IsLoaded()) << i;
    }
    const std::vector<std::string> versions = VYXOrlin_API::test::OrlinVersionTexts(constants);
    // The first text is the version of block 1: the long form for revisions above 6 carries 1, the
    // short form of the other classes 0.
    EXPECT_EQ(versions[0], c == BoardClass::RevisionsAbove6 ? "1" : "0") << "block 1's form";
    // Block 7 is not read by a load; it parses as the band centres' table.
    VYXOrlin_API::RFPathGainNormCalibConstant norm(b.bench.Hardware(), &b.bench.usb);
    norm.Reset();
    ASSERT_EQ(norm.ReadFromDevice(), 0);
    VYXOrlin_API::GainNormCalSetup setup;
    ASSERT_EQ(norm.GetCalSetup(&setup), 0);
    DSPL::VecReal64 freqs;
    DSPL::MatReal32 levels;
    ASSERT_EQ(norm.GetNormData(freqs, levels), 0);
    // Stops on a size mismatch before the loop indexes both lists. The centres are compared
    // exactly because the set has to store the very values the setup lists.
    ASSERT_EQ(freqs.GetSize(), setup.BandCount);
    for (std::int32_t j = 0; j < setup.BandCount; ++j) EXPECT_EQ(freqs[j], setup.BandCenters[j]);
    EXPECT_EQ(levels.GetRows(), 3);
  }
}

TEST(OrlinNominalSet, TwoRunsGiveTheSameBytesAndTheClassesDiffer) {
  for (BoardClass c : VYXOrlin_API::nominal::kBoardClasses) {
    SCOPED_TRACE(NominalClassName(c));
    EXPECT_EQ(NominalPayloads(c), NominalPayloads(c));
  }
  // The classes differ only where the board does. Index 4 is block 5, the RF path gain, which
  // follows the band table; index 0 is block 1, whose form follows the revision.
  const std::vector<CalibBytes> early = NominalPayloads(BoardClass::Revisions1To2);
  const std::vector<CalibBytes> mid = NominalPayloads(BoardClass::Revisions3To6);
  const std::vector<CalibBytes> late = NominalPayloads(BoardClass::RevisionsAbove6);
  EXPECT_NE(early[4], mid[4]) << "band table A against C";
  EXPECT_NE(mid[0], late[0]) << "block 1's two forms";
  EXPECT_EQ(mid[4], late[4]) << "band table C on both";
}

TEST(OrlinNominalSet, BlockOneHoldsCode512AndAbove6The35DegreeTemperature) {
  // Both forms begin with a version word followed by the code. The long form has version 1 and
  // eight more bytes for the temperature, 16 bytes in all against 8.
  const CalibBytes shortForm = {0, 0, 0, 0, 0x00, 0x02, 0, 0};
  EXPECT_EQ(NominalPayloads(BoardClass::Revisions3To6)[0], shortForm);
  EXPECT_EQ(NominalPayloads(BoardClass::Revisions1To2)[0], shortForm);
  const CalibBytes longForm = {1, 0, 0, 0, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x41, 0x40};  // 35.0
  EXPECT_EQ(NominalPayloads(BoardClass::RevisionsAbove6)[0], longForm);
}

TEST(OrlinNominalSet, TheGainTablesAnswerTheModelsGains) {
  for (BoardClass c : VYXOrlin_API::nominal::kBoardClasses) {
    SCOPED_TRACE(NominalClassName(c));
    NominalSetBench b(c);
    cHWOrlin* hw = b.bench.Hardware();
    VYX_API::LevelConstants lc{};
    hw->GetLevelConstants(&lc);

    VYXOrlin_API::LFPathGainCalibConstant lf(hw, nullptr);
    lf.Reset();
    ASSERT_EQ(DeserializeExact(lf, b.payloads[1]), 0);
    // The VGA gain is relative to the 0 dB setting, so neither look-up alone is the path's gain.
    // Only their sum has to equal the level constant plus the chip's gain, at both ends of the
    // setting range and across the band.
    for (double setting : {-11.0, -3.0, 0.0, 7.0, 17.0, 25.0, 34.0}) {
      const double chip = b.bench.hw.lfGain.ComputeGain(setting);
      for (double f : {50e3, 1e6, 10e6, 21e6}) {
        EXPECT_NEAR(lf.GetVGAGain_dB(setting) + lf.InterpolateGain(setting, f),
                    lc.Values[cHWOrlin::kLFPathGain] + chip, 1e-5)
            << setting << " dB at " << f;
      }
    }

    VYXOrlin_API::RFPathIFVGACalibConstant ifVGA(hw, nullptr);
    ifVGA.Reset();
    ASSERT_EQ(DeserializeExact(ifVGA, b.payloads[2]), 0);
    // Steps of 1.0 are exact in a double, so the loop does reach 20.0 and covers 32 settings.
    for (double setting = -11.0; setting <= 20.0; setting += 1.0) {
      EXPECT_NEAR(ifVGA.GetGainCorrection_dB(setting), setting, 1e-6);
    }
    // A request between two whole settings must be answered as well.
    EXPECT_NEAR(ifVGA.GetGainCorrection_dB(7.5), 7.5, 1e-6);

    VYXOrlin_API::RFPathRFAttenCalibConstant atten(hw, nullptr);
    atten.Reset();
    ASSERT_EQ(DeserializeExact(atten, b.payloads[3]), 0);
    // The table answers with a gain, so an attenuation of 31.5 dB comes back as -31.5.
    for (double a : {0.0, 0.5, 7.0, 15.0, 23.5, 31.5}) {
      for (double f : {30e6, 1e9, 2.2e9, 5e9, 8e9}) EXPECT_NEAR(atten.GetAttenGain_dB(a, f), -a, 1e-5) << a << " " << f;
    }

    // The RF path gain: at many places in every band, each combination's
    // gain is what a table without data answers there.
    VYXOrlin_API::RFPathGainCalibConstant gain(hw, nullptr), defaults(hw, nullptr);
    gain.Reset();
    defaults.Reset();
    ASSERT_EQ(DeserializeExact(gain, b.payloads[4]), 0);
    std::int32_t rows = 0;
    VYX_API::BandRecord* plan = nullptr;
    hw->GetBandTable(&rows, &plan);
    int lowIFBands = 0;
    for (std::int32_t r = 1; r < rows; ++r) {
      // Despite its name, the Reserved field matters here: 0 marks a band on the low first IF.
      lowIFBands += plan[r].Reserved == 0 ? 1 : 0;
      // Fractions of the band's width that stay clear of both edges, so each point lies inside the
      // band under test. A band from 1 to 2 GHz would be probed at 1.01, 1.3, 1.5, 1.9 and 1.999
      // GHz.
      for (double at : {0.01, 0.3, 0.5, 0.9, 0.999}) {
        const double f = plan[r].StartFreq + at * (plan[r].StopFreq - plan[r].StartFreq);
        for (std::int32_t comb = 0; comb < 4; ++comb) {
          EXPECT_NEAR(gain.GetGain_dB(comb, f), defaults.GetGain_dB(comb, f), 1e-5) << "row " << r << " at " << f;
        }
      }
    }
    // Without such a band the comparison above would pass without ever meeting the step in gain.
    EXPECT_GT(lowIFBands, 0) << "the IF1-low step is among the values";
    // Checks the reference itself: between 1 GHz and 2.2 GHz the gain changes by the low IF delta
    // on table C and not at all on table A.
    EXPECT_NEAR(defaults.GetGain_dB(1, 2.2e9) - defaults.GetGain_dB(1, 1e9),
                c == BoardClass::Revisions1To2 ? 0.0 : lc.Values[cHWOrlin::kLowIFPathDelta], 1e-9)
        << "2.2 GHz lies on the low first IF of table C only";
  }
}

// The LF path's flat response gives a flat channel correction: the LF
// correction, set up from either gain range's row of block 2 as the
// calibration engine does, passes tones anywhere in the band at 0 dB (away
// from the modelled dip at DC).  A table whose first points lie beyond the
// correction's dense region around DC, with wide gaps after it, made its
// splines swing by a dB and more.
TEST(OrlinNominalSet, TheLFPathsRowsGiveAFlatChannelCorrection) {
  NominalSetBench b(BoardClass::Revisions3To6);
  VYXOrlin_API::LFPathGainCalibConstant lf(b.bench.Hardware(), nullptr);
  lf.Reset();
  ASSERT_EQ(DeserializeExact(lf, b.payloads[1]), 0);
  struct Tuning {
    double cfHz, bandwidthHz;
  };
  // True selects the first row of the block and false the second, so both gain ranges are covered.
  for (const bool firstRow : {true, false}) {
    std::int32_t count = 0;
    float* gains = nullptr;
    double* freqs = nullptr;
    ASSERT_EQ(lf.GetPathCalibDataForRange(firstRow, &count, &gains, &freqs), 0);
    // Copies the row into the vectors the correction takes, widening the gains to double, before
    // the two arrays are released.
    DSPL::VecReal64 f(count), levels(count);
    for (std::int32_t i = 0; i < count; ++i) {
      f[i] = freqs[i];
      levels[i] = gains[i];
    }
    delete[] gains;
    delete[] freqs;
    // Centre and width: 1 to 3 MHz, 0 to 20 MHz, 7 to 17 MHz and 16.5 to 21.5 MHz. The narrow and
    // the wide ones use different parts of the stored response.
    for (const Tuning& t : {Tuning{2e6, 2e6}, Tuning{10e6, 20e6}, Tuning{12e6, 10e6}, Tuning{19e6, 5e6}}) {
      SCOPED_TRACE(std::to_string(t.cfHz / 1e6) + " MHz, " + std::to_string(t.bandwidthHz / 1e6) + " MHz wide");
      orlin_cc_test::Probe cc;
      // A new probe for each tuning, so no filter from the previous one is left. Response, centre,
      // rate and enable are all set before the request, after which the taps are read.
      cc.SetChannelResponse(VYXOrlin_API::ChannelCorrection::kPathLF, f, levels, 0.0, 0.0, true);
      cc.SetCenterFreq(t.cfHz);
      // The sample rate follows the width: 20 MHz of bandwidth gives 25 MHz.
      const double rate = 1.25 * t.bandwidthHz;
      cc.SetSampleRateAndBandwidth(rate, t.bandwidthHz);
      cc.SetCorrectionEnable(true);
      ASSERT_EQ(cc.RequestFilterAndTrace(), 0);
      // Covers the inner 80 % of the bandwidth and leaves out its edges.
      for (double at = -0.4; at <= 0.4; at += 0.1) {
        const double offset = at * t.bandwidthHz;
        // The tone's place on the path is the centre plus the offset; the lowest one of the 2 MHz
        // tuning is at 2 - 0.4 x 2 = 1.2 MHz. Only tones within 50 kHz of DC are skipped.
        if (std::fabs(t.cfHz + offset) < 50e3) continue;
        EXPECT_NEAR(orlin_cc_test::Db20(std::abs(orlin_cc_test::TapResponse(cc.m_taps, offset, rate))), 0.0, 0.05)
            << offset / 1e6 << " MHz from the centre";
      }
    }
  }
}

TEST(OrlinNominalSet, TheIFResponsesAreFlat) {
  NominalSetBench b(BoardClass::Revisions3To6);
  cHWOrlin* hw = b.bench.Hardware();
  VYXOrlin_API::IFChanRespCalibConstant chan(hw, nullptr);
  ASSERT_EQ(DeserializeExact(chan, b.payloads[5]), 0);
  // The centre frequency each row must report, in row order.
  const double centres[2] = {1e9, 2275e6};
  for (std::int32_t row = 0; row < 2; ++row) {
    double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
    std::int32_t count = 0;
    float* values = nullptr;
    bool highSide = false;
    ASSERT_EQ(chan.GetCalibData(row, &centre, &start, &step, &count, &values, &offset, &highSide), 0);
    EXPECT_EQ(centre, centres[row]);
    // 501 points make 500 steps of 80 kHz, which is 40 MHz, so the grid reaches 20 MHz to either
    // side of the centre.
    EXPECT_EQ(count, 501);
    EXPECT_EQ(step, 80e3);
    EXPECT_EQ(start, centres[row] - 20e6);
    // Flat means exactly zero here, so no tolerance is used. The array belongs to the caller and
    // is released after the loop.
    for (std::int32_t k = 0; k < count; ++k) ASSERT_EQ(values[k], 0.0f) << k;
    delete[] values;
  }
  VYXOrlin_API::IFChanRespNormCalibConstant norm(hw, nullptr);
  ASSERT_EQ(DeserializeExact(norm, b.payloads[7]), 0);
  for (std::int32_t row = 0; row < 2; ++row) {
    std::int32_t count = 0, second = 0;
    double* freqs = nullptr;
    float* values = nullptr;
    double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
    bool highSide = false;
    // Unlike GetCalibData above, this read also returns the frequency of each point, so there are
    // two arrays to release.
    ASSERT_EQ(norm.GetCalibDataFull(row, &count, &freqs, &values, &centre, &start, &step, &offset, &highSide, &second), 0);
    EXPECT_EQ(centre, VYXOrlin_API::IFChanRespNormCalibConstant::kNormCenterFreqs[row]);
    EXPECT_EQ(count, 501);
    // The alignment's grid: 112 MHz / 1,120 apart, 250 of them either side.
    EXPECT_EQ(step, 100e3);
    EXPECT_EQ(start, centre - 25e6);
    // Index 500 is the last of the 501 points: 25 MHz below the centre plus 500 x 100 kHz is 25
    // MHz above it.
    EXPECT_EQ(freqs[500], centre + 25e6);
    for (std::int32_t k = 0; k < count; ++k) ASSERT_EQ(values[k], 0.0f) << k;
    delete[] freqs;
    delete[] values;
  }
}

}  // namespace
