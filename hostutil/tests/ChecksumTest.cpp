/*
 * Checks the CRC-32 function against the well-known check value of "123456789" and against a
 * table-free bitwise version on random data. It also checks chaining, where the result of one call
 * is the start value of the next.
 */
#include "hostutil/Checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using VYX_API::Checksum;

namespace
{
// Bit-at-a-time reference of the reflected CRC-32, without a table.
uint32_t ReferenceCrc32(const std::vector<unsigned char>& data)
{
    uint32_t crc = 0xFFFFFFFFU;
    for (unsigned char b : data)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
        {
            // One step per bit, lowest first: the bit is shifted out, and the reflected polynomial
            // is mixed in when it was 1.
            crc = (crc >> 1) ^ ((crc & 1U) ? 0xEDB88320U : 0U);
        }
    }
    return ~crc;
}
}

TEST(Checksum, CheckValueOfStandardInput)
{
    const std::string text = "123456789";
    EXPECT_EQ(Checksum::ComputeCRC32(static_cast<uint32_t>(text.size()), text.data(), 0), 0xCBF43926U);
}

TEST(Checksum, ChainedCallsGiveTheCrcOfTheConcatenation)
{
    const std::string text = "123456789";
    // Both ends are included, so splits 0 and 9 chain an empty first or second part.
    for (uint32_t split = 0; split <= text.size(); ++split)
    {
        SCOPED_TRACE(split);
        const uint32_t first = Checksum::ComputeCRC32(split, text.data(), 0);
        const uint32_t both =
            Checksum::ComputeCRC32(static_cast<uint32_t>(text.size()) - split, text.data() + split, first);
        EXPECT_EQ(both, 0xCBF43926U);
    }
}

TEST(Checksum, EmptyInputKeepsTheRunningValue)
{
    EXPECT_EQ(Checksum::ComputeCRC32(0, "", 0), 0U);
    EXPECT_EQ(Checksum::ComputeCRC32(0, "", 0xCBF43926U), 0xCBF43926U);
}

TEST(Checksum, MatchesBitwiseReferenceOnRandomData)
{
    // The fixed seed repeats the same data on each run, so a failing length can be reproduced.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t n : {1U, 3U, 255U, 4096U, 70001U})
    {
        std::vector<unsigned char> data(n);
        for (auto& b : data)
        {
            b = static_cast<unsigned char>(byte(gen));
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(Checksum::ComputeCRC32(static_cast<uint32_t>(n), data.data(), 0), ReferenceCrc32(data));
    }
}
