// The processor and kernel report of the primitive layer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sigcore/infra/TargetLib.h"

using DSPL::TargetLib;

TEST(TargetLibInfo, ReportLayoutAndSharedBuffer) {
    const char* first = TargetLib::GetCpuAndLibInfo();
    // The text is copied before the second call. Both calls return the same buffer, so comparing
    // the two pointers' contents later would compare the buffer with itself.
    const std::string text = first;
    const char* second = TargetLib::GetCpuAndLibInfo();
    EXPECT_EQ(first, second);  // one buffer, rebuilt at each call
    EXPECT_EQ(text, std::string(second));

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Two processor lines and six library lines. The test has to stop here on a mismatch, since
    // the lines are indexed directly below.
    ASSERT_EQ(lines.size(), 8u) << text;
    // A reverse search limited to position 0 can match only at the start, so the result 0 means
    // "begins with".
    EXPECT_EQ(lines[0].rfind("CPU  : Clk:", 0), 0u);
    EXPECT_NE(lines[0].find(" MHz  Cache:"), std::string::npos);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " kB");
    EXPECT_EQ(lines[1].rfind("CPU  : Features:0x", 0), 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " ]");
    const char* prefixes[] = {"IPP  : Name:", "IPPs : Name:", "IPPvm: Name:", "IPPi : Name:",
                              "IPPiLeg90 : Name:", "IPPmLeg90 : Name:"};
    for (int k = 0; k < 6; ++k) {
        const std::string& line = lines[2 + k];
        EXPECT_EQ(line.rfind(prefixes[k], 0), 0u) << line;
        EXPECT_NE(line.find("SigCore"), std::string::npos) << line;  // our own kernels
        EXPECT_NE(line.find("  Ver:"), std::string::npos) << line;
        EXPECT_NE(line.find("  Build:"), std::string::npos) << line;
    }
    EXPECT_EQ(text.back(), '\n');
}

TEST(TargetLibInfo, FeatureListMatchesTheMask) {
    const std::string text = TargetLib::GetCpuAndLibInfo();
    const auto start = text.find("Features:0x");
    ASSERT_NE(start, std::string::npos);
    // The offset 11 skips "Features:0x"; the conversion stops at the first character that is not a
    // hexadecimal digit.
    const unsigned long long mask = std::stoull(text.substr(start + 11), nullptr, 16);
    EXPECT_NE(mask & (1ULL << TargetLib::CpuSSE2), 0u);  // every x86-64 processor has it
    std::string expected;
    // Rebuilds the list from the mask as index and bit value: a mask of 0x5 gives " 0(1) 2(4)".
    for (int i = 0; i < 30; ++i)
        if (mask & (1ULL << i)) expected += " " + std::to_string(i) + "(" + std::to_string(1 << i) + ")";
    const auto open = text.find("= [", start);
    const auto close = text.find(" ]\n", open);
    // Skips the three characters of "= [" and keeps the leading blank of the first entry.
    EXPECT_EQ(text.substr(open + 3, close - open - 3), expected);
}
