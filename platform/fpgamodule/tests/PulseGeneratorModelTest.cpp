// The simulated design's pulse generator on its own side: records written
// by hand as the design reads them, the samples it makes of them, its pace
// (one record per poll), the FIFO full bits, the DAC counter and busy bit,
// and that jobs are armed by their run words only.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/tests/SimulatedBoardSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using vyx::fpga::SimulatedBoard;

std::vector<unsigned char> genRecord(std::vector<std::uint32_t> words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

std::int16_t genSample(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + 2 * index, 2);
    return v;
}

class PulseGenerator : public vyx::fpga::test::SimulatedBoardTest {};

TEST_F(PulseGenerator, APulseRecordBecomesItsSamplesOnePollAtATime) {
    Write(0x03, 0x8000);
    Write(0x00, 0x1200018B);
    Write(0x06, 1);
    // Four samples, a quarter turn a sample, full scale; then a negative
    // frequency at half amplitude, two samples.
    Send(0x80, genRecord({0, 0, 0, 9, 4, 0x40000000, 0, 0x8000, 0, 0, 0, 0, 2, 0x40000000, 0, 0x14000}));
    EXPECT_EQ(Read(0x84), 16u);
    const auto out = board.GeneratedPulseSamples();
    ASSERT_EQ(out.size(), 16u);
    const std::int16_t expected[] = {32767, 0, 0, 32767, -32767, 0, 0, -32767};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(genSample(out, k), expected[k]) << k;
    EXPECT_EQ(Read(0x84), 24u);
    const auto more = board.GeneratedPulseSamples();
    EXPECT_EQ(genSample(more, 8), 16384);
    EXPECT_EQ(genSample(more, 11), -16384);  // sin of minus a quarter turn
    EXPECT_EQ(Read(0x84), 24u);
    EXPECT_EQ(Read(0x92), 32767u << 16 | 32767u);
    // What the generator made is what pipe-out delivers.
    std::vector<unsigned char> read(32);
    ASSERT_EQ(okFrontPanel_ReadFromBlockPipeOut(device, 0xA0, 32, 32, read.data()), 32);
    EXPECT_TRUE(std::equal(more.begin(), more.end(), read.begin()));
}

TEST_F(PulseGenerator, FifoFullBitsFollowTheSettableSizes) {
    board.SetPulseFifoBytes(0x80, 96);
    board.SetPulseFifoBytes(0x82, 32);
    Write(0x00, 0x12100183);
    const auto rec = genRecord({0, 0, 0, 0, 1, 0, 0, 0x8000});
    Send(0x80, rec);
    Send(0x80, rec);
    Send(0x80, rec);
    Send(0x82, rec);
    // Not triggered: nothing drains yet.
    EXPECT_EQ(Read(0x82) & 0x1004u, 0x1004u);
    Write(0x06, 1);
    Write(0x04, 1);
    Write(0x04, 0);
    // One record from each FIFO per poll.
    EXPECT_EQ(Read(0x82) & 0x1004u, 0u);
    EXPECT_EQ(Read(0x8C), 0x100u);  // one record still waits after this poll's
    EXPECT_EQ(Read(0x8C), 0u);
    EXPECT_EQ(Read(0x8B), 16u);  // four one-sample records
}

TEST_F(PulseGenerator, OnlyRunWordsArmAJobAndPhaseRecordsCarryOnTheirPhase) {
    // An idle word arms nothing: the pipe is a plain sink.
    Write(0x00, 0x120001EF);
    Write(0x06, 1);
    Send(0x80, genRecord({0, 0, 0, 0, 4, 0, 0, 0x8000}));
    EXPECT_EQ(Read(0x84), 0u);
    EXPECT_TRUE(board.GeneratedPulseSamples().empty());
    // Phase-continuous: 2 samples from a half turn, then 1 going on from there.
    Write(0x00, 0x2400010F);
    Send(0x80, genRecord({2, 0x40000000, 0x80000000, 0x4000, 1, 0x40000000, 0, 0x14000}));
    EXPECT_EQ(Read(0x84), 8u);
    EXPECT_EQ(Read(0x84), 12u);
    const auto out = board.GeneratedPulseSamples();
    const std::int16_t expected[] = {-16384, 0, 0, -16384, 16384, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(genSample(out, k), expected[k]) << k;
}

}  // namespace
