// The simulated design's pulse detector and streaming FFT on their own side:
// samples written by hand, the records and spectra the jobs make of them,
// the registers they answer, and that each job is armed by its run word.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using vyx::fpga::SimulatedBoard;

struct AjSample {
    std::int16_t i;
    std::int16_t q;
};

std::vector<unsigned char> ajBytes(const std::vector<AjSample>& samples) {
    std::vector<unsigned char> bytes(samples.size() * 4);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        std::memcpy(bytes.data() + 4 * k, &samples[k].i, 2);
        std::memcpy(bytes.data() + 4 * k + 2, &samples[k].q, 2);
    }
    return bytes;
}

std::uint64_t ajField(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | b[at + static_cast<std::size_t>(k)];
    return v;
}

class AnalysisJobs : public vyx::fpga::test::SimulatedBoardTest {
protected:
    void Send(const std::vector<unsigned char>& bytes) { SimulatedBoardTest::Send(0x80, bytes); }
    std::vector<unsigned char> Receive(long length) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
        EXPECT_EQ(okFrontPanel_ReadFromBlockPipeOut(device, 0xA0, 16, length, bytes.data()), length);
        return bytes;
    }
};

TEST_F(AnalysisJobs, DetectorMakesOneRecordPerPulseOverItsWindows) {
    Write(0x01, 1000);  // threshold in squared sample units
    Write(0x02, 2);
    Write(0x00, 0x1EF);
    Write(0x00, 0x18E);
    // Windows of two samples: 0, 0, 10000, 25000, 10000, 0, 0, 0.
    std::vector<AjSample> s(16, AjSample{0, 0});
    for (int k = 4; k < 10; ++k) s[static_cast<std::size_t>(k)] = {100, 0};
    s[6] = {200, 0};
    Send(ajBytes(s));
    // The input waits until the run register rises.
    EXPECT_EQ(Read(0x83), 64u);
    EXPECT_EQ(Read(0x84), 0u);
    Write(0x06, 1);
    EXPECT_EQ(Read(0x84), 32u);
    EXPECT_EQ(Read(0x83), 0u);
    const auto rec = Receive(32);
    EXPECT_EQ(ajField(rec, 0, 4), 25000u);   // peak
    EXPECT_EQ(ajField(rec, 4, 4), 15000u);   // mean of the three windows
    EXPECT_EQ(ajField(rec, 8, 8), 5u);       // first sample 4, plus 1
    EXPECT_EQ(ajField(rec, 16, 4), 6u);      // three windows of two
    EXPECT_EQ(ajField(rec, 20, 4) + ajField(rec, 24, 8), 0u);
}

TEST_F(AnalysisJobs, DetectorPulseEndsOnlyWhenThePowerFallsAndOtherJobsKeepThePipe) {
    Write(0x01, 1);
    Write(0x02, 1);
    Write(0x00, 0x18E);
    Write(0x06, 1);
    Send(ajBytes(std::vector<AjSample>(4, AjSample{3, 4})));  // power 25, still in the pulse
    EXPECT_EQ(Read(0x84), 0u);
    Send(ajBytes(std::vector<AjSample>(4, AjSample{0, 0})));
    EXPECT_EQ(Read(0x84), 32u);
    EXPECT_EQ(ajField(Receive(32), 16, 4), 4u);
    // An idle word ends the job: the pipe's bytes are no longer taken.
    Write(0x00, 0xEF);
    Send(ajBytes(std::vector<AjSample>(4, AjSample{3, 4})));
    Send(ajBytes(std::vector<AjSample>(4, AjSample{0, 0})));
    EXPECT_EQ(Read(0x83), 0u);
    EXPECT_EQ(Read(0x84), 0u);
}

class AnalysisFft : public AnalysisJobs {
protected:
    // Length 128, 8 averages, the given mode; rectangular window, every
    // mask entry 100000.
    void Load(std::uint32_t mode) {
        board.SetDdr3ReadyAfterTries(0);  // a board brought up
        Write(0x00, 0x350001EF);
        Write(0x00, 0x3500008F);
        const std::uint32_t config = (mode << 4 | 2) << 24 | 7 << 16 | 0x6A;
        Write(0x0D, config);
        Write(0x0D, config | 0x00101000);
        Write(0x0D, config);
        for (int k = 0; k < 128; ++k) {
            Write(0x0E, 0x8000);
            Write(0x0E, 0x18000);
        }
        for (int k = 0; k < 128; ++k) {
            Write(0x0F, 100000);
            Write(0x0F, 0x80000000 | 100000);
        }
        Write(0x06, 1);
    }
    // Eight runs of a tone of amplitude `a` in bin 5.
    static std::vector<unsigned char> Tone(double a) {
        std::vector<AjSample> s(8 * 128);
        for (std::size_t k = 0; k < s.size(); ++k) {
            const double phase = 2.0 * std::numbers::pi * 5.0 * static_cast<double>(k % 128) / 128.0;
            s[k] = {static_cast<std::int16_t>(std::lround(a * std::cos(phase))),
                    static_cast<std::int16_t>(std::lround(a * std::sin(phase)))};
        }
        return ajBytes(s);
    }
    static std::uint32_t Word(const std::vector<unsigned char>& b, std::size_t index) {
        return static_cast<std::uint32_t>(ajField(b, 4 * index, 4));
    }
};

TEST_F(AnalysisFft, LoadsTablesOnTheirLatchWritesAndMarksBinsAboveTheMask) {
    Load(1);
    EXPECT_EQ(board.FftConfig(), 0x1207006Au);
    EXPECT_EQ(board.FftWindowTable(), std::vector<std::uint32_t>(128, 0x8000));
    EXPECT_EQ(board.FftMaskTable(), std::vector<std::uint32_t>(128, 100000));
    EXPECT_EQ(Read(0x82), 0x100003u);  // running, memory ready
    Send(Tone(1000.0));
    EXPECT_EQ(Read(0x84), 512u);
    const auto line = Receive(512);
    // |X5 / 128|^2 = 1000^2 (within the samples' rounding).
    EXPECT_EQ(Word(line, 5) >> 31, 1u);
    EXPECT_NEAR(static_cast<double>(Word(line, 5) & 0x7FFFFFFF), 1e6, 2e3);
    for (std::size_t k = 0; k < 128; ++k)
        if (k != 5) { EXPECT_LT(Word(line, k), 100u) << k; }
    EXPECT_EQ(Read(0x86), 0u);
}

TEST_F(AnalysisFft, MaskOnlyGivesOneFlagBitPerBinAndPartialRunsNoLine) {
    Load(3);
    Send(Tone(1000.0));
    EXPECT_EQ(Read(0x84), 16u);
    const auto flags = Receive(16);
    EXPECT_EQ(Word(flags, 0), 1u << 5);
    EXPECT_EQ(Word(flags, 1) | Word(flags, 2) | Word(flags, 3), 0u);
    // Seven runs of the next average: no line yet.
    auto part = Tone(1000.0);
    part.resize(7 * 128 * 4);
    Send(part);
    EXPECT_EQ(Read(0x84), 0u);
}

}  // namespace
