// The control text of the simulated acquisitions: every keyword with its
// code and least count of numbers, invalid text, NOREAD, and the SIG and
// NOISE lines with their defaults.
#include "meascore/SimSignalSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace DSPL {
using Result = SimSignalSettings::ParseResult;

namespace {

// One row drives both directions of the keyword test: a line with exactly `numbers` numbers must
// be accepted, and one number fewer must be refused.
struct KeywordCase {
    const char* keyword;
    int code;
    int numbers;
};

// The codes are written as plain numbers instead of the enumerators of SimSignalSettings, so a
// renumbered enumerator fails the test instead of passing unnoticed.
constexpr KeywordCase kKeywords[] = {
    {"NOREAD", 0, 0},   {"FILELIST", 1, 0}, {"MATLAB", 2, 0},  {"CWMULTI", 3, 0},   {"CWABS", 4, 1},
    {"CWREL", 5, 1},    {"AM", 6, 2},       {"FM", 7, 2},      {"PM", 8, 2},        {"BPSK", 9, 2},
    {"QPSK", 10, 2},    {"PSK8", 11, 2},    {"PSK16", 12, 2},  {"QAM16", 13, 2},    {"QAM64", 14, 2},
    {"QAM256", 15, 2},  {"FSK2", 16, 2},    {"FSK4", 17, 2},   {"FSK8", 18, 2},     {"FSK16", 19, 2},
    {"PULSECW", 20, 2}, {"PULSECHIRP", 21, 3}, {"WLAN-AG", 22, 0},
};

// Appends the values 1.5, 2.5 and so on, each different, so that a swapped or shifted number shows
// up. ("PULSECHIRP", 3) gives "PULSECHIRP 1.5 2.5 3.5"; a count of 0 gives the bare keyword.
std::string WithNumbers(const char* keyword, int count) {
    std::string s = keyword;
    for (int i = 0; i < count; ++i) s += " " + std::to_string(i + 1) + ".5";
    return s;
}

}  // namespace

TEST(SimSignalSettings, EveryKeywordTakesItsCodeWithEnoughNumbersAndIsInvalidWithOneFewer) {
    for (const KeywordCase& k : kKeywords) {
        SCOPED_TRACE(k.keyword);
        EXPECT_EQ(SimSignalSettings::KeywordCode(k.keyword), k.code);
        EXPECT_EQ(SimSignalSettings::RequiredNumbers(k.code), k.numbers);
        SimSignalSettings s;
        const Result r = SimSignalSettings::Parse(WithNumbers(k.keyword, k.numbers).c_str(), "", "", s);
        if (k.code == SimSignalSettings::NOREAD) {
            EXPECT_EQ(r, Result::NoRead);
            continue;
        }
        ASSERT_EQ(r, Result::Valid);
        EXPECT_EQ(s.signalType, k.code);
        for (int i = 0; i < k.numbers; ++i) EXPECT_DOUBLE_EQ(s.p[i], i + 1.5);
        // Slots without a number in the text must read zero: "AM 1.5 2.5" fills p[0] and p[1] and
        // leaves the rest at 0.
        for (int i = k.numbers; i < SimSignalSettings::kNumbers; ++i) EXPECT_EQ(s.p[i], 0.0);
        // Valid text resets level, noise and offset and switches random phase on.
        EXPECT_EQ(s.signalLevel, -10.0);
        EXPECT_EQ(s.noiseLevel, -60.0);
        EXPECT_EQ(s.freqOffset, 0.0);
        EXPECT_TRUE(s.randomPhase);
        // Keywords without numbers have no shorter form: a count of -1 would give the bare keyword
        // again, which is valid.
        if (k.numbers > 0) {
            SimSignalSettings t;
            EXPECT_EQ(SimSignalSettings::Parse(WithNumbers(k.keyword, k.numbers - 1).c_str(), "", "", t),
                      Result::Invalid);
        }
    }
}

TEST(SimSignalSettings, UnknownOrMiscasedKeywordsAndEmptyTextAreInvalidAndLeaveTheLevels) {
    // The cast gives the null pointer the same type as the literals; a bare nullptr would stop the
    // list's element type from being deduced.
    for (const char* line : {"", "   ", "qpsk 1 2", "Cwabs 1e9", "CW 1", "WLAN_AG", "SIG -20", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(line ? line : "(null)");
        SimSignalSettings s;
        // -33 is neither the default of -10 nor the -20 of the SIG line passed below, so finding
        // it unchanged shows that neither was applied.
        s.signalLevel = -33.0;
        s.signalType = SimSignalSettings::QPSK;
        EXPECT_EQ(SimSignalSettings::Parse(line, "SIG -20", "NOISE -70", s), Result::Invalid);
        EXPECT_EQ(s.signalLevel, -33.0);
        EXPECT_EQ(s.signalType, SimSignalSettings::QPSK);
    }
}

TEST(SimSignalSettings, SigAndNoiseLinesInEitherOrderAndMissingNumbersKeepTheDefaults) {
    struct Case {
        const char* line2;
        const char* line3;
        double level, offset, noise;
        bool randomPhase;
    };
    const Case cases[] = {
        {"SIG -20 1e6 0", "NOISE -80", -20.0, 1e6, -80.0, false},
        {"NOISE -75", "SIG -30", -30.0, 0.0, -75.0, true},
        {"SIG -5 -2e3 0.9", "", -5.0, -2e3, -60.0, false},  // integer part 0: off
        {"SIG -5 0 -1.5", "", -5.0, 0.0, -60.0, true},     // integer part -1: on
        {"SIG", "NOISE", -10.0, 0.0, -60.0, true},
        {"LEVEL -20", "noise -90", -10.0, 0.0, -60.0, true},  // other words ignored
        {"SIG abc", "NOISE -50 7 7", -10.0, 0.0, -50.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line2) + " | " + c.line3);
        SimSignalSettings s;
        ASSERT_EQ(SimSignalSettings::Parse("CWREL 2e6", c.line2, c.line3, s), Result::Valid);
        EXPECT_EQ(s.signalLevel, c.level);
        EXPECT_EQ(s.freqOffset, c.offset);
        EXPECT_EQ(s.noiseLevel, c.noise);
        EXPECT_EQ(s.randomPhase, c.randomPhase);
    }
}

TEST(SimSignalSettings, AWordLongerThanTheBufferIsReadWithoutOverrunAndIsNoKeyword) {
    const std::string longWord(600, 'Q');
    SimSignalSettings s;
    EXPECT_EQ(SimSignalSettings::Parse(longWord.c_str(), longWord.c_str(), longWord.c_str(), s), Result::Invalid);
    // The overlong word begins with SIG, so a match on the prefix alone would take the -20. The
    // level staying at -10 shows that it is not taken for the keyword.
    const std::string longSig = "SIG" + std::string(400, 'X') + " -20";
    ASSERT_EQ(SimSignalSettings::Parse("CWMULTI 1e6", longSig.c_str(), "", s), Result::Valid);
    EXPECT_EQ(s.signalLevel, -10.0);
}

// Level, noise and offset equal what valid text resets to; random phase differs, being off here
// but switched on by valid text.
TEST(SimSignalSettings, TheDefaultIsTheTenMegahertzCombWithoutRandomPhase) {
    const SimSignalSettings d = SimSignalSettings::Default();
    EXPECT_EQ(d.signalType, SimSignalSettings::CWMULTI);
    EXPECT_EQ(d.p[0], 10e6);
    EXPECT_EQ(d.signalLevel, -10.0);
    EXPECT_EQ(d.noiseLevel, -60.0);
    EXPECT_EQ(d.freqOffset, 0.0);
    EXPECT_FALSE(d.randomPhase);
}

}  // namespace DSPL
