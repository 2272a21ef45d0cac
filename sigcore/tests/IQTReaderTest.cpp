// IQT recordings: header parsing (length prefix, tokens, unit letters,
// defaults, derived figures), scaled, raw, amplitude-phase and flatness
// reads on files the tests build, and the refusal of headers, counts and
// ranges that a file cannot hold.
#include "sigcore/infra/DSPLException.h"
#include "sigcore/utils/IQTReader.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace DSPL {
using SigCoreTest::ScratchFolder;
using VecTest::ErrorCode;
using SigCoreTest::WriteBytes;

namespace {

using Bytes = std::vector<unsigned char>;
using Header = IQTReader::FrameHeader;

// One frame of a fixture: its header words and its (Q, I) word pairs.
struct Frame {
    // Twelve 16-bit words make up the 24 header bytes that precede the samples in the file.
    std::vector<std::uint16_t> header = std::vector<std::uint16_t>(12, 0);
    std::vector<std::int16_t> words;  // Q0, I0, Q1, I1, ...
};

// Low byte first, so 0xABCD is stored as CD AB whatever the byte order of the machine that runs
// the test.
void PutWord(Bytes& out, std::uint16_t w) {
    out.push_back(static_cast<unsigned char>(w & 0xFF));
    out.push_back(static_cast<unsigned char>(w >> 8));
}

// The file: digit count, header length, header text (padded with spaces to
// paddedLength when given), the frames, each 24 + 4096 bytes.
Bytes BuildIqt(const std::string& text, const std::vector<Frame>& frames, std::size_t paddedLength = 0) {
    std::string header = text;
    // The comparison guards the unsigned subtraction: a text already longer than paddedLength is
    // kept as it is, and the default of 0 adds nothing.
    if (header.size() < paddedLength) header.append(paddedLength - header.size(), ' ');
    const std::string length = std::to_string(header.size());
    // The first character tells how many digits the length has. A header of 509 characters yields
    // "3509" before its text, so the first frame starts at byte 1 + 3 + 509 = 513.
    const std::string prefix = std::to_string(length.size()) + length + header;
    Bytes out(prefix.begin(), prefix.end());
    for (const Frame& f : frames) {
        for (std::uint16_t w : f.header) PutWord(out, w);
        // 2048 words of two bytes give the fixed 4096-byte body, room for 1024 sample pairs. Slots
        // without data are filled with 0x7777 (30583), which differs from the sample values, so a
        // reader that runs past the used points shows up in the results. Words beyond 2048 are
        // dropped.
        for (std::size_t i = 0; i < 2048; ++i)
            PutWord(out, i < f.words.size() ? static_cast<std::uint16_t>(f.words[i]) : std::uint16_t{0x7777});
    }
    return out;
}

// Frame k's sample j: Q and I chosen so that every sample of the file differs.
std::int16_t IqtQWord(int k, int j) { return static_cast<std::int16_t>(-1000 * k - 3 * j - 7); }
std::int16_t IqtIWord(int k, int j) { return static_cast<std::int16_t>(1000 * k + 5 * j + 11); }

// The tag in word 0 and the frame number in word 11 let a test see which frame's header it was
// given, checking both ends of the header. Each sample is stored Q first, then I.
Frame SampleFrame(int k, int points, std::uint16_t tag = 0) {
    Frame f;
    f.header[0] = tag;
    f.header[11] = static_cast<std::uint16_t>(k);
    for (int j = 0; j < points; ++j) {
        f.words.push_back(IqtQWord(k, j));
        f.words.push_back(IqtIWord(k, j));
    }
    return f;
}

// The separators are mixed on purpose: an equals sign with or without spaces, a bare space, tabs
// and both kinds of line end must all divide keys from values alike. Three figures carry unit
// letters, which the derived values depend on.
const char* BASIC_HEADER =
    "FFTPoints = 8\r\nBins=6\tBlockSize 4\nValidFrames=10 MultiFrames=2\r\n"
    "MaxInputLevel=0 LevelOffset=0 GainOffset=0\n"
    "CenterFrequency=2.4G Span=40M UnitPeriod=25n FrameLength=10.24u\n";

// googletest builds a new fixture for each test, so each starts with its own scratch folder and
// with the file counter at 0.
class IQTReaderFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text, const std::vector<Frame>& frames, std::size_t padded = 0) {
        // The counter gives each recording its own name, so a test can keep two readers open
        // without one file replacing the other.
        const std::string path = m_dir.File("rec" + std::to_string(m_files++) + ".iqt");
        WriteBytes(path, BuildIqt(text, frames, padded));
        return path;
    }
    // ten frames of 8 points and a flatness frame
    std::string WriteBasic(const std::string& extra = "", int points = 8) {
        std::vector<Frame> frames;
        // Word 0 of frame k holds 100 + k, which the header checks of the read tests look for.
        for (int k = 0; k < 10; ++k) frames.push_back(SampleFrame(k, points, static_cast<std::uint16_t>(100 + k)));
        // The flatness frame follows the ten valid frames, at index 10. It is stored like the
        // others, but ValidFrames does not count it.
        Frame flat;
        flat.header[0] = 0xABCD;
        for (int j = 0; j < points; ++j) {
            // Amplitude takes the place of Q and phase that of I. The values are built around a
            // divisor of 128: for j = 3 the amplitude word is 128, read as 1.0, and the phase word
            // is 193.
            flat.words.push_back(static_cast<std::int16_t>(128 * j - 256));  // amplitude
            flat.words.push_back(static_cast<std::int16_t>(64 * j + 1));     // phase
        }
        frames.push_back(flat);
        // Padding to 509 characters fixes the position of the first frame whatever extra adds, as
        // long as the text stays shorter than that.
        return Write(std::string(BASIC_HEADER) + extra, frames, 509);
    }

    ScratchFolder m_dir;
    int m_files = 0;
};

TEST_F(IQTReaderFile, HeaderFiguresAndDerivedValues) {
    const IQTReader r(WriteBasic().c_str());
    EXPECT_EQ(r.GetDataOffset(), 509 + 3 + 1);  // "3509": the first frame after the header
    EXPECT_EQ(r.GetFFTPoints(), 8);
    EXPECT_EQ(r.GetNofBins(), 6);
    EXPECT_EQ(r.GetBlockSize(), 4);
    EXPECT_EQ(r.GetNofValidFrames(), 10);
    EXPECT_EQ(r.GetNofMultiFrames(), 2);
    // Ten frames in blocks of 4 need three blocks, since the division rounds up. The 2 expected
    // next agrees with the frames left over beside two full blocks, 10 - 2 * 4.
    EXPECT_EQ(r.GetNofBlocks(), 3);
    EXPECT_EQ(r.GetFirstBlockSize(), 2);
    EXPECT_DOUBLE_EQ(r.GetCenterFrequency(), 2.4e9);
    EXPECT_DOUBLE_EQ(r.GetSpan(), 4e7);
    EXPECT_DOUBLE_EQ(r.GetUnitPeriod(), 25e-9);
    EXPECT_DOUBLE_EQ(r.GetFrameLength(), 1.024e-5);
    // With the level fields at 0 the formula sqrt(10^(0 / 10) / 20 * 2) comes down to sqrt(0.1),
    // about 0.316, the factor that most read tests below use.
    EXPECT_DOUBLE_EQ(r.GetScalingFactor(), std::sqrt(0.1));
    // Points per frame over frame duration: 8 / 10.24 microseconds is 781250 samples per second.
    // The two sample counts below are 4 * 8 = 32 per block and 10 * 8 = 80 per file, without the
    // flatness frame.
    EXPECT_DOUBLE_EQ(r.GetSamplingFrequency(), 8 / 1.024e-5);
    EXPECT_EQ(r.GetNofSamplesInBlock(), 32);
    EXPECT_EQ(r.GetNoflSamplesInFile(), 80);
    int a = 0, b = 0;
    r.GetTrigPos(a, b);
    EXPECT_EQ(a, 32);
    EXPECT_EQ(b, 32);
}

TEST_F(IQTReaderFile, LengthPrefixOf512GivesTheFirstFrameAtByte516) {
    // The file has no frames at all, which the constructor accepts; their presence is checked when
    // they are read. The offset is 1 + 3 + 512.
    const IQTReader r(Write("FFTPoints=4", {}, 512).c_str());
    EXPECT_EQ(r.GetDataOffset(), 516);
}

TEST_F(IQTReaderFile, AbsentKeysTakeTheirDefaults) {
    const IQTReader r(Write("Other=1", {}).c_str());
    EXPECT_EQ(r.GetFFTPoints(), 0);
    EXPECT_EQ(r.GetNofValidFrames(), 0);
    // MultiFrames is the one count here whose default is 1. The block figures must come out as 0
    // although the block size they are divided by is absent.
    EXPECT_EQ(r.GetNofMultiFrames(), 1);
    EXPECT_EQ(r.GetNofBlocks(), 0);
    EXPECT_EQ(r.GetFirstBlockSize(), 0);
    EXPECT_DOUBLE_EQ(r.GetCenterFrequency(), 0.0);
    EXPECT_DOUBLE_EQ(r.GetScalingFactor(), std::sqrt(0.1));
}

TEST_F(IQTReaderFile, ScalingFollowsTheLevelFields) {
    const IQTReader r(Write("MaxInputLevel=10 GainOffset=-3 LevelOffset=1.5", {}).c_str());
    EXPECT_DOUBLE_EQ(r.GetMaxInputLevel(), 10.0);
    // The three levels add up to 10 - 3 + 1.5 = 8.5, and a tenth of that is the exponent. 10^0.85
    // is about 7.08, so the factor is about sqrt(0.708) = 0.841.
    EXPECT_DOUBLE_EQ(r.GetScalingFactor(), std::sqrt(std::pow(10.0, 0.85) / 20.0 * 2.0));
}

TEST_F(IQTReaderFile, GetHeaderMatchesExactlyAndOddTokenCountsKeepAnEmptyValue) {
    // The text splits into seven tokens, taken in pairs, which leaves "Last" as a key without a
    // value.
    const IQTReader r(Write("FFTPoints=8 Name=abc Name=second Last", {}).c_str());
    // Starts with other text so that the empty strings expected below must have been written by
    // the calls, also by the one that finds nothing.
    char value[IQTReader::VALUE_CHARS] = "junk";
    EXPECT_TRUE(r.GetHeader("FFTPoints", value));
    EXPECT_STREQ(value, "8");
    EXPECT_TRUE(r.GetHeader("Name", value));
    EXPECT_STREQ(value, "abc");  // the first pair with the key
    // Keys are compared with regard to case. A miss returns false and clears the value.
    EXPECT_FALSE(r.GetHeader("fftpoints", value));
    EXPECT_STREQ(value, "");
    EXPECT_TRUE(r.GetHeader("Last", value));
    EXPECT_STREQ(value, "");
    testing::internal::CaptureStdout();
    // The listing shows the pairs in file order and keeps the duplicate key, although GetHeader
    // reports just the first of the two.
    r.ListHeader();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FFTPoints = 8\nName = abc\nName = second\nLast = \n");
}

TEST(IQTReader, ConvertAppliesTheLastCharactersUnit) {
    // Case matters for M (1e6) and m (1e-3), while K and k both mean 1000. A last character that
    // is no known unit leaves the number as it is, and an empty text gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"2.4G", 2.4e9}, {"40M", 4e7}, {"3K", 3e3}, {"3k", 3e3}, {"5m", 5e-3}, {"10.24u", 1.024e-5},
                 {"7n", 7e-9},    {"2p", 2e-12}, {"12.5", 12.5}, {"12.5x", 12.5}, {"-1.5M", -1.5e6}, {"", 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(IQTReader::Convert(c.text), c.value) << c.text;
}

TEST(IQTReader, CompareTakesTheToleranceAsAnAbsoluteBand) {
    // The sign of the tolerance is ignored: 1.05 lies within 0.1 of 1.0 although -0.1 is passed.
    EXPECT_TRUE(IQTReader::Compare(1.05, 1.0, -0.1));
    EXPECT_FALSE(IQTReader::Compare(1.2, 1.0, 0.1));
    EXPECT_TRUE(IQTReader::Compare(1.5, 1.0, 0.5));  // bounds included
    // The text form converts both arguments with their unit letters first. 2.41e9 is 10M away from
    // 2.4G and passes a band of 20M; 2.43e9 is 30M away and does not.
    EXPECT_TRUE(IQTReader::Compare(2.41e9, "2.4G", "20M"));
    EXPECT_FALSE(IQTReader::Compare(2.43e9, "2.4G", "20M"));
}

TEST_F(IQTReaderFile, GetIQDataScalesWithTheOffsetsAndReturnsTheFrameHeaders) {
    const IQTReader probe(WriteBasic().c_str());
    IQTReader r(WriteBasic("IOffset=2.5 QOffset=-4").c_str());
    Header headers[3];
    VecCplx32 out;
    ASSERT_TRUE(r.GetIQData(2, 3, headers, out));
    ASSERT_EQ(out.GetSize(), 24);
    const float s = static_cast<float>(std::sqrt(0.1));
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(headers[f].words[0], 102 + f);
        EXPECT_EQ(headers[f].words[11], 2 + f);
        for (int j = 0; j < 8; ++j) {
            EXPECT_FLOAT_EQ(out[8 * f + j].re, static_cast<float>((IqtIWord(2 + f, j) - 2.5) * s));
            EXPECT_FLOAT_EQ(out[8 * f + j].im, static_cast<float>((IqtQWord(2 + f, j) + 4.0) * s));
        }
    }
}

TEST_F(IQTReaderFile, ReadIQDataDeliversASampleRangeAcrossFrames) {
    IQTReader r(WriteBasic().c_str());
    const float s = static_cast<float>(std::sqrt(0.1));
    VecCplx32 out;
    ASSERT_TRUE(r.ReadIQData(13, 12, out));  // frame 1 sample 5 ... frame 3 sample 0
    ASSERT_EQ(out.GetSize(), 12);
    for (int i = 0; i < 12; ++i) {
        // Sample numbers run through the frames without a gap: sample 13 is frame 1, sample 5, and
        // the last one, 24, is frame 3, sample 0. The read thus covers part of frame 1, the whole
        // of frame 2 and the start of frame 3.
        const int k = (13 + i) / 8, j = (13 + i) % 8;
        EXPECT_FLOAT_EQ(out[i].re, IqtIWord(k, j) * s) << i;
        EXPECT_FLOAT_EQ(out[i].im, IqtQWord(k, j) * s) << i;
    }
    VecCplx64 wide;
    ASSERT_TRUE(r.ReadIQData(13, 12, wide));
    ASSERT_EQ(wide.GetSize(), 12);
    // The double overload has to return exactly the single-precision results widened, so it offers
    // no additional precision.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(wide[i].re, static_cast<double>(out[i].re));
    VecCplx32 corrected;
    ASSERT_TRUE(r.ReadCorrectedIQData(13, 12, corrected));
    // For this recording the corrected read must equal the plain one element for element.
    EXPECT_TRUE(corrected == out);
}

TEST_F(IQTReaderFile, FirstBlockReadsAreCutAtTheBlockEnd) {
    IQTReader r(WriteBasic().c_str());  // blocks of 4 frames of 8 samples
    VecCplx32 out;
    // This overload returns the number of samples delivered and shortens a request at the block
    // end instead of refusing it. From sample 28 of a 32-sample block, 4 of the 10 requested
    // remain.
    EXPECT_EQ(r.ReadIQData(0, 20, 10, out), 10);
    EXPECT_EQ(out.GetSize(), 10);
    EXPECT_EQ(r.ReadIQData(0, 28, 10, out), 4);  // up to sample 32, the end of the first block
    ASSERT_EQ(out.GetSize(), 4);
    EXPECT_FLOAT_EQ(out[3].re, IqtIWord(3, 7) * static_cast<float>(std::sqrt(0.1)));
    // Sample 80 would lie in frame 10, the flatness frame. It exists in the file but is not a
    // valid frame, so the result is 0 samples and an emptied output, not an error.
    EXPECT_EQ(r.ReadIQData(0, 80, 4, out), 0);  // frame 10: past the valid frames
    EXPECT_EQ(out.GetSize(), 0);
    VecCplx64 wide;
    EXPECT_EQ(r.ReadIQData(0, 28, 10, wide), 4);
    EXPECT_EQ(wide.GetSize(), 4);
}

TEST_F(IQTReaderFile, OnlyTheFirstFFTPointsSamplesOfAFrameAreUsed) {
    IQTReader r(WriteBasic("", 8).c_str());
    VecCplx32 out;
    r.GetIQData(0, 2, nullptr, out);
    ASSERT_EQ(out.GetSize(), 16);
    EXPECT_FLOAT_EQ(out[8].re, IqtIWord(1, 0) * static_cast<float>(std::sqrt(0.1)));  // frame 1 starts at 8
}

TEST_F(IQTReaderFile, RawWordsAndTheFlatnessTable) {
    IQTReader r(WriteBasic().c_str());
    VecReal32 a, b;
    Header headers[2];
    ASSERT_TRUE(r.GetRawIQAPData(4, 2, headers, a, b));
    ASSERT_EQ(a.GetSize(), 16);
    EXPECT_EQ(headers[1].words[0], 105);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a[i], IqtIWord(4 + i / 8, i % 8));
        EXPECT_EQ(b[i], IqtQWord(4 + i / 8, i % 8));
    }

    Header flatHeader{};
    VecReal32 amplitude, phase;
    ASSERT_TRUE(r.GetFlatness(flatHeader, amplitude, phase));
    EXPECT_EQ(flatHeader.words[0], 0xABCD);
    ASSERT_EQ(amplitude.GetSize(), 8);
    for (int j = 0; j < 8; ++j) {
        // Both words are divided by 128 and the phase also changes its sign. For j = 3 that gives
        // an amplitude of 1.0 and a phase of -193 / 128, about -1.508.
        EXPECT_FLOAT_EQ(amplitude[j], (128 * j - 256) / 128.0f);
        EXPECT_FLOAT_EQ(phase[j], -(64 * j + 1) / 128.0f);
    }
    VecReal64 amplitude64, phase64;
    ASSERT_TRUE(r.GetFlatness(amplitude64, phase64));
    ASSERT_EQ(phase64.GetSize(), 8);
    EXPECT_DOUBLE_EQ(phase64[3], -(64 * 3 + 1) / 128.0);
    // The raw variant returns the stored numbers, without the division and the sign change.
    ASSERT_TRUE(r.GetRawFlatness(flatHeader, amplitude, phase));
    EXPECT_EQ(amplitude[5], 128 * 5 - 256);
    EXPECT_EQ(phase[5], 64 * 5 + 1);
}

TEST_F(IQTReaderFile, FlaggedFramesChooseCartesianOrAmplitudePhaseForm) {
    // frame 0 Cartesian-flagged, frame 1 amplitude-phase, frame 2 both pairs set
    std::vector<Frame> frames = {SampleFrame(0, 4), SampleFrame(1, 4), SampleFrame(2, 4)};
    // Header words 3 and 4 mark a Cartesian frame, words 1 and 2 an amplitude-phase frame. A pair
    // is set by writing 0xFFFF to both of its words.
    frames[0].header[3] = frames[0].header[4] = 0xFFFF;
    frames[1].header[1] = frames[1].header[2] = 0xFFFF;
    frames[2].header[1] = frames[2].header[2] = frames[2].header[3] = frames[2].header[4] = 0xFFFF;
    for (int j = 0; j < 4; ++j) {  // amplitude-phase samples: small phases in radians
        frames[1].words[2 * j] = static_cast<std::int16_t>(j - 1);   // phase
        frames[1].words[2 * j + 1] = static_cast<std::int16_t>(100 + j);  // magnitude
    }
    IQTReader r(Write("FFTPoints=4 ValidFrames=3 BlockSize=3 IOffset=1 QOffset=2", frames).c_str());
    const double s = std::sqrt(0.1);
    const auto polar = [&](int j) {
        // The expected values add the offsets here, whereas the Cartesian form subtracts them. For
        // j = 0 the magnitude is 100 and the phase -1, so the real part is (54.03 + 1) * 0.3162,
        // about 17.4.
        const double mag = 100 + j, ph = j - 1;
        return std::pair<double, double>{(mag * std::cos(ph) + 1.0) * s, (mag * std::sin(ph) + 2.0) * s};
    };

    VecCplx32 out;
    r.GetIQData(0, 3, nullptr, out);  // each frame by its own flags
    ASSERT_EQ(out.GetSize(), 12);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(out[j].re, (IqtIWord(0, j) - 1.0) * s, 1e-3);
        EXPECT_NEAR(out[4 + j].re, polar(j).first, 1e-3);
        EXPECT_NEAR(out[4 + j].im, polar(j).second, 1e-3);
        EXPECT_NEAR(out[8 + j].im, (IqtQWord(2, j) - 2.0) * s, 1e-3);  // the Cartesian flag wins
    }

    // GetIQData2: the last header read decides for every frame.
    r.GetIQData2(1, 1, nullptr, out);
    ASSERT_EQ(out.GetSize(), 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(out[j].re, polar(j).first, 1e-3);
        EXPECT_NEAR(out[j].im, polar(j).second, 1e-3);
    }
    r.GetIQData2(1, 2, nullptr, out);
    EXPECT_NEAR(out[0].re, (100 - 1.0) * s, 1e-3);  // frame 1's words read as Cartesian
    IQTReader unflagged(Write("FFTPoints=4 ValidFrames=3", {SampleFrame(0, 4)}).c_str());
    // GetIQData2 insists on one of the two flags, while GetIQData reads frames without flags as
    // Cartesian, as the tests on the basic recording show. The size of 8 checked next is left from
    // the read of two 4-point frames.
    EXPECT_EQ(ErrorCode([&] { unflagged.GetIQData2(0, 1, nullptr, out); }), DSPL_ERR_FILE_OPEN);
    EXPECT_EQ(out.GetSize(), 8);  // untouched by the refused read
}

TEST_F(IQTReaderFile, MalformedHeadersAreRefused) {
    // These strings sit on either side of the limits: a key may have 39 characters and a value 59.
    const std::string key39(39, 'k'), key40(40, 'k'), value59(59, 'v'), value60(60, 'v');
    std::string tokens100, tokens101;
    // Fifty pairs make exactly 100 tokens, the most a header may hold. The lone "Extra" is number
    // 101 and gets the header refused.
    for (int i = 0; i < 50; ++i) tokens100 += "K" + std::to_string(i) + "=" + std::to_string(i) + " ";
    tokens101 = tokens100 + "Extra";
    // Code 0 means that the constructor did not throw. The limit of 1024 points is what a
    // 4096-byte frame body holds at 4 bytes per sample. 1024 * 3000000 is about 3.07e9 samples,
    // more than a 32-bit int can count, so it is refused even though each number fits by itself.
    const struct {
        std::string text;
        int code;
    } headers[] = {
        {key39 + "=1 A=" + value59, 0},
        {tokens100, 0},
        {tokens101, DSPL_ERR_FILE_READ},
        {key40 + "=1", DSPL_ERR_FILE_READ},
        {"A=" + value60, DSPL_ERR_FILE_READ},
        {"FFTPoints=1024", 0},
        {"FFTPoints=1025", DSPL_ERR_FILE_READ},
        {"FFTPoints=-1", DSPL_ERR_FILE_READ},
        {"ValidFrames=-3", DSPL_ERR_FILE_READ},
        {"BlockSize=-1", DSPL_ERR_FILE_READ},
        {"ValidFrames=99999999999", DSPL_ERR_FILE_READ},
        {"FFTPoints=1024 ValidFrames=3000000", DSPL_ERR_FILE_READ},  // more samples than an index reaches
        {"FFTPoints=1024 BlockSize=3000000", DSPL_ERR_FILE_READ},
    };
    for (const auto& h : headers)
        EXPECT_EQ(ErrorCode([&] { IQTReader r(Write(h.text, {}).c_str()); }), h.code) << h.text.substr(0, 50);
}

TEST_F(IQTReaderFile, LengthPrefixesThatTheFileCannotHoldAreRefused) {
    // These files are written byte by byte because BuildIqt produces consistent prefixes alone.
    const struct {
        std::string bytes;
        int code;
    } files[] = {
        {"x12abc", DSPL_ERR_FILE_READ},         // no digit count
        {"", DSPL_ERR_FILE_READ},               // empty file
        {"3512FFTPoints=1", DSPL_ERR_FILE_READ},  // header beyond the end of the file
        {"29", DSPL_ERR_FILE_READ},              // length digits missing
        {"2a1FFTPoints=1", DSPL_ERR_FILE_READ},  // a length that is no number
        {"0", 0},                                // no header at all
    };
    for (const auto& f : files) {
        const std::string path = m_dir.File("raw.iqt");
        WriteBytes(path, Bytes(f.bytes.begin(), f.bytes.end()));
        // The reader lives inside the lambda and is closed before the next round writes the same
        // path again.
        EXPECT_EQ(ErrorCode([&] { IQTReader r(path.c_str()); }), f.code) << f.bytes;
    }
    // The header is the bytes announced, whatever follows them: "FFTPo" is
    // a lone key, and the frames begin after it.
    const std::string path = m_dir.File("short.iqt");
    // "1" announces one length digit and "5" a header of five bytes. That leaves "FFTPo" as the
    // header and puts the frames at 1 + 1 + 5 = 7, so the rest of the text is not parsed and
    // FFTPoints keeps its default of 0.
    WriteBytes(path, Bytes{'1', '5', 'F', 'F', 'T', 'P', 'o', 'i', 'n', 't', 's', '=', '2'});
    const IQTReader r(path.c_str());
    EXPECT_EQ(r.GetFFTPoints(), 0);
    EXPECT_EQ(r.GetDataOffset(), 7);
    EXPECT_EQ(ErrorCode([&] { IQTReader r(m_dir.File("missing.iqt").c_str()); }), DSPL_ERR_FILE_OPEN);
    // A folder gives the same code as a missing file: both fail at opening, while a file that
    // opens but is malformed gives DSPL_ERR_FILE_READ.
    EXPECT_EQ(ErrorCode([&] { IQTReader r(m_dir.Path().c_str()); }), DSPL_ERR_FILE_OPEN);
}

TEST_F(IQTReaderFile, ReadsBeyondTheFileOrWithBadArgumentsAreRefused) {
    IQTReader r(WriteBasic().c_str());  // 10 frames and the flatness frame
    VecCplx32 out;
    // Three elements serve as a marker: the size is checked again after the series of refused
    // reads.
    out.Set(Cplx32{1, 1}, 3);
    EXPECT_EQ(ErrorCode([&] { r.GetIQData(10, 2, nullptr, out); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { r.GetIQData(-1, 1, nullptr, out); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { r.GetIQData(0, -1, nullptr, out); }), DSPL_ERR_INVALID_PARAMETER);
    // Such a count has to be compared with the file's length before any output is sized for it.
    EXPECT_EQ(ErrorCode([&] { r.GetIQData(0, 2000000000, nullptr, out); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { r.ReadIQData(-1, 4, out); }), DSPL_ERR_INVALID_PARAMETER);
    // Samples 85 .. 92 reach into frame 11, but the file ends with frame 10. Unlike the block
    // overload, this one refuses the range instead of shortening it.
    EXPECT_EQ(ErrorCode([&] { r.ReadIQData(85, 8, out); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { r.ReadIQData(0, -1, 4, out); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(out.GetSize(), 3);  // refused reads leave the output as it was
    EXPECT_EQ(ErrorCode([&] { r.GetIQData(10, 1, nullptr, out); }), 0);  // the flatness frame is still a frame

    // A header announcing more frames than the file holds.
    IQTReader shortFile(Write("FFTPoints=8 ValidFrames=5 BlockSize=5", {SampleFrame(0, 8), SampleFrame(1, 8)}).c_str());
    VecReal32 a, b;
    EXPECT_EQ(ErrorCode([&] { shortFile.GetIQData(0, 5, nullptr, out); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { shortFile.GetRawIQAPData(1, 2, nullptr, a, b); }), DSPL_ERR_FILE_READ);
    // The flatness frame is looked for after the announced valid frames, at index 5, which this
    // file does not contain.
    EXPECT_EQ(ErrorCode([&] { shortFile.GetFlatness(a, b); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { shortFile.GetIQData(0, 2, nullptr, out); }), 0);

    IQTReader noPoints(Write("ValidFrames=2", {SampleFrame(0, 8)}).c_str());
    // Without FFTPoints a sample number cannot be assigned to a frame, so the call is refused
    // before any reading.
    EXPECT_EQ(ErrorCode([&] { noPoints.ReadIQData(0, 4, out); }), DSPL_ERR_INVALID_PARAMETER);
}

// FFTPoints 0 (or absent): the frames are still read, and every result is empty.
TEST_F(IQTReaderFile, FramesOfNoPointsGiveEmptyResults) {
    for (const char* header : {"ValidFrames=1 BlockSize=1", "FFTPoints=0 ValidFrames=1 BlockSize=1"}) {
        SCOPED_TRACE(header);
        // The Cartesian flags are needed for GetIQData2, which refuses frames without them. The
        // second frame written below stands at index 1, after the single valid one, and so serves
        // as the flatness frame.
        Frame cartesian = SampleFrame(0, 8, 0x1234);
        cartesian.header[3] = cartesian.header[4] = 0xFFFF;
        IQTReader r(Write(header, {cartesian, SampleFrame(1, 8)}).c_str());
        VecCplx32 out;
        out.Set(Cplx32{1, 1}, 3);
        Header headers[1];
        EXPECT_EQ(ErrorCode([&] { r.GetIQData(0, 1, headers, out); }), 0);
        EXPECT_EQ(out.GetSize(), 0);
        out.Set(Cplx32{1, 1}, 3);
        // Cleared so that the tag checked below must come from GetIQData2 and not from the read
        // before it.
        headers[0] = Header{};
        EXPECT_EQ(ErrorCode([&] { r.GetIQData2(0, 1, headers, out); }), 0);
        EXPECT_EQ(out.GetSize(), 0);
        EXPECT_EQ(headers[0].words[0], 0x1234) << "the frame header was read";
        VecReal32 amplitude, phase;
        // Filled beforehand so that the size of 0 shows the vector was emptied by the call.
        amplitude.Set(1.0f, 3);
        EXPECT_EQ(ErrorCode([&] { r.GetFlatness(amplitude, phase); }), 0);
        EXPECT_EQ(amplitude.GetSize(), 0);
        EXPECT_EQ(phase.GetSize(), 0);
        VecReal64 amplitude64, phase64;
        EXPECT_EQ(ErrorCode([&] { r.GetFlatness(amplitude64, phase64); }), 0);
        EXPECT_EQ(amplitude64.GetSize(), 0);
    }
}

}  // namespace
}  // namespace DSPL
