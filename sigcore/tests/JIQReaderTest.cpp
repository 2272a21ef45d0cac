// ".jiq" recordings: files built here in the layout of the IQ-streaming
// writer (CR LF lines, nine-digit offset, padding to a multiple of 8),
// header values by element, several data sets, scaling in both precisions,
// index and range refusals, text inside the samples, and headers, offsets
// and counts that the file cannot hold.
#include "sigcore/infra/DSPLException.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"
#include "sigcore/utils/JIQReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace DSPL {
using SigCoreTest::ScratchFolder;
using VecTest::ErrorCode;
using SigCoreTest::WriteBytes;

namespace {

using Bytes = std::vector<unsigned char>;

std::int32_t JiqIWord(int set, int j) { return 1000003 * (set + 1) + 37 * j - 5; }
// The Q words are negative and beyond 2^24 = 16777216, where a float no longer holds every
// integer. That exercises the sign bytes as well as the rounding in the single-precision scaling.
std::int32_t JiqQWord(int set, int j) { return -20000017 * (set + 1) + 91 * j; }

// What goes into a fixture; the defaults give a complete three-set file.
struct JiqSpec {
    int sets = 3;
    // Samples per data set as the header announces them. A 64-bit type lets a test announce more
    // than an int can hold.
    long long numberSamples = 5;
    // The whole element, not only its number; an empty string leaves the element out of the
    // header.
    std::string scaling = "<Scaling>1.2345678900E-07</Scaling>";
    std::string frequencyUnits = "Hz";
    bool offsetAttribute = true;
    // The result is still rounded up to a multiple of 8, and a header that is already longer is
    // never cut.
    std::size_t minimumHeader = 0;  // pad the header to at least this many bytes
    // Counted in I/Q pairs of 8 bytes over the whole file, including the pairs that dataText takes
    // up. Setting it apart from the announced count gives a truncated file.
    int samplesWritten = -1;        // -1: sets * numberSamples
    // Its length should be a multiple of 8: BuildJiq counts only whole pairs of it, so a remainder
    // would shift every later sample.
    std::string dataText;           // bytes placed at the start of the samples
};

// The format must consume exactly one double. Text beyond 127 characters would be cut off by
// snprintf, so longer elements need a larger buffer.
std::string Printf(const char* format, double value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Writes the XML part for a given data start. Only the offset attribute depends on `offset`, which
// is what lets BuildJiq call this twice and get the same length both times.
std::string HeaderText(const JiqSpec& s, long long offset) {
    char first[128];
    // Nine digits with leading zeros put the number at bytes 18 to 26 of the file; the tests that
    // overwrite the offset in place rely on this position.
    std::snprintf(first, sizeof first, "<DataFile offset=\"%09lld\" version=\"0.3\">\r\n", offset);
    std::string h = s.offsetAttribute ? first : "<DataFile version=\"0.3\">\r\n";
    h += "<DataSetsCollection>\r\n<DataSets version=\"0\" count=\"" + std::to_string(s.sets) + "\">\r\n";
    h += "<DataDescription>\r\n<SamplingFrequency units=\"Hz\">56000000</SamplingFrequency>\r\n";
    char samples[64];
    std::snprintf(samples, sizeof samples, "<NumberSamples>%015lld</NumberSamples>\r\n", s.numberSamples);
    h += samples;
    h += "<SamplesType>IQ</SamplesType>\r\n<NumberFormat>Int32</NumberFormat>\r\n<Endian>Little</Endian>\r\n";
    if (!s.scaling.empty()) h += s.scaling + "\r\n";
    h += "<DateTime>2024-05-01T10:00:00.000000000+02:00</DateTime>\r\n</DataDescription>\r\n";
    for (int k = 0; k < s.sets; ++k) {
        h += "<DataSet>\r\n";
        // The zero-padded field is 20 characters wide, so 0.25 becomes 0000000.250000000000. Each
        // set gets its own values (0.25, 0.5, 0.75 and 0, -0.5, -1), which shows whether the sets
        // are told apart.
        h += Printf("<TriggerPosition units=\"Seconds\">%020.12f</TriggerPosition>\r\n", 0.25 * (k + 1));
        h += Printf("<TimestampOffset units=\"Seconds\">%020.12f</TimestampOffset>\r\n", -0.5 * k);
        h += "<FastFrameID>-1</FastFrameID>\r\n<IDInFastFrame>-1</IDInFastFrame>\r\n"
             "<TotalInFastFrame>0</TotalInFastFrame>\r\n<Errors/>\r\n</DataSet>\r\n";
    }
    h += "<ProductSpecific name=\"BX-6\">\r\n<Source>RFInputSource</Source>\r\n<SerialNumber>B0123</SerialNumber>\r\n";
    h += "<FirmwareVersion>1.2</FirmwareVersion>\r\n<OptionKey/>\r\n";
    // This is the only element named Frequency; its units attribute comes from the spec so that a
    // test can make it differ from Hz.
    h += "<Frequency units=\"" + s.frequencyUnits + "\">2400000000</Frequency>\r\n";
    h += "<AcquisitionBandwidth units=\"Hz\">40000000</AcquisitionBandwidth>\r\n";
    // The two MaxBoard elements come before MaxSpan and carry values of their own, so a match on
    // part of a name would return 41000000 or 112000000 instead of the right number.
    h += "<MaxBoardSpan units=\"Hz\">41000000</MaxBoardSpan>\r\n";
    h += "<MaxBoardSamplingFrequency units=\"Hz\">112000000</MaxBoardSamplingFrequency>\r\n";
    h += "<MaxSpan units=\"Hz\">42000000</MaxSpan>\r\n<HighResolutionMode>false</HighResolutionMode>\r\n";
    h += "<RFAttenuation units=\"dB\">10</RFAttenuation>\r\n<Preamp>false</Preamp>\r\n";
    h += "<ReferenceLevel units=\"dBm\">-20</ReferenceLevel>\r\n";
    h += "<AcqStatus>:0x00000000</AcqStatus>\r\n<Status>0</Status>\r\n</ProductSpecific>\r\n";
    h += "</DataSets>\r\n</DataSetsCollection>\r\n";
    h += "<Setup>\r\n<VYXPersist version=\"1.12\">\r\n<Analysis>\r\n";
    // The setup parameters share one element name and differ by pid. This one comes first, so
    // taking the first Value found would yield 2400000000 for the other two.
    h += "<NumericParameter pid=\"globalcenter\" name=\"Frequency\">\r\n<Value>2400000000</Value>\r\n"
         "<Auto>false</Auto>\r\n</NumericParameter>\r\n";
    h += "<NumericParameter pid=\"anOffset\">\r\n<Value>1.5E-06</Value>\r\n</NumericParameter>\r\n";
    h += "<NumericParameter pid=\"anLenReq\" name=\"Analysis Length Requested\">\r\n<Value>0.002</Value>\r\n"
         "</NumericParameter>\r\n";
    h += "</Analysis>\r\n</VYXPersist>\r\n</Setup>\r\n</DataFile>";
    return h;
}

// Lays out the file as header, padding, dataText, then generated samples up to the requested
// total.
Bytes BuildJiq(const JiqSpec& s) {
    // The header is padded with spaces to a multiple of 8 bytes; the offset
    // field has a fixed width, so its value does not change the length.
    std::string h = HeaderText(s, 0);
    std::size_t length = h.size() < s.minimumHeader ? s.minimumHeader : h.size();
    // Rounds up to the next multiple of 8: 2001 becomes 2008, while 4096 stays 4096.
    length = (length + 7) / 8 * 8;
    h = HeaderText(s, static_cast<long long>(length));
    h.append(length - h.size(), ' ');
    Bytes out(h.begin(), h.end());
    out.insert(out.end(), s.dataText.begin(), s.dataText.end());
    // With a negative numberSamples and the default samplesWritten the total is negative, so the
    // loop below writes nothing and never divides.
    const long long total = s.samplesWritten >= 0 ? s.samplesWritten : s.sets * s.numberSamples;
    // Starts after the pairs that dataText replaces, so the generated samples keep the values that
    // belong to their position in the file.
    for (long long n = static_cast<long long>(s.dataText.size() / 8); n < total; ++n) {
        // The sets lie one after another: with 5 samples per set, pair 11 is sample 1 of set 2.
        const int k = static_cast<int>(n / s.numberSamples), j = static_cast<int>(n % s.numberSamples);
        for (std::int32_t w : {JiqIWord(k, j), JiqQWord(k, j)})
            for (int b = 0; b < 4; ++b)
                out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(w) >> (8 * b)));
    }
    return out;
}

// The same decimal value as the default Scaling element; change both together.
constexpr double SCALING = 1.23456789e-07;

class JIQReaderFile : public ::testing::Test {
protected:
    // The running number gives each recording of a test its own name, so a second Write does not
    // replace a file that an earlier reader was opened on.
    std::string Write(const JiqSpec& s) {
        const std::string path = m_dir.File("rec" + std::to_string(m_files++) + ".jiq");
        WriteBytes(path, BuildJiq(s));
        return path;
    }
    ScratchFolder m_dir;
    int m_files = 0;
};

TEST_F(JIQReaderFile, HeaderValuesComeFromTheirElements) {
    JIQReader r(Write(JiqSpec{}).c_str());
    EXPECT_EQ(r.QueryNumDataSets(), 3);
    EXPECT_EQ(r.QueryNumSamples(), 5);
    JIQReader::AcqInfoStruct acq{};
    r.QueryAcqInfo(acq);
    EXPECT_DOUBLE_EQ(acq.samplingFrequency, 56e6);  // not the board's sampling frequency
    EXPECT_EQ(acq.numberSamples, 5);
    EXPECT_DOUBLE_EQ(acq.scaling, SCALING);
    EXPECT_DOUBLE_EQ(acq.centerFrequency, 2.4e9);
    EXPECT_DOUBLE_EQ(acq.acquisitionBandwidth, 40e6);
    EXPECT_DOUBLE_EQ(acq.maxSpan, 42e6);  // not MaxBoardSpan
    EXPECT_DOUBLE_EQ(acq.rfAttenuation, 10.0);
    EXPECT_DOUBLE_EQ(acq.referenceLevel, -20.0);
    // Both values are found through their pid, anOffset and anLenReq, and are written in different
    // notations, 1.5E-06 and 0.002.
    JIQReader::SetupInfoStruct setup{};
    r.QuerySetupInfo(setup);
    EXPECT_DOUBLE_EQ(setup.analysisOffset, 1.5e-6);
    EXPECT_DOUBLE_EQ(setup.analysisLengthRequested, 0.002);
    for (int k = 0; k < 3; ++k) {
        JIQReader::DataSetInfoStruct info{};
        r.QueryDataSetInfo(info, k);
        EXPECT_DOUBLE_EQ(info.triggerPosition, 0.25 * (k + 1));
        EXPECT_DOUBLE_EQ(info.timestampOffset, -0.5 * k);
    }
}

TEST_F(JIQReaderFile, AllDataSetsInOrderAndScaledInEachPrecision) {
    JIQReader r(Write(JiqSpec{}).c_str());
    VecCplx32 all;
    r.ReadAllDataSetsIQSamples(all);
    ASSERT_EQ(all.GetSize(), 15);
    const float s = static_cast<float>(SCALING);
    // Position n in the joined result is sample n % 5 of set n / 5, so n = 7 must be sample 2 of
    // set 1.
    for (int n = 0; n < 15; ++n) {
        // single precision: the integer rounded to float, times the float factor
        EXPECT_EQ(all[n].re, s * static_cast<float>(JiqIWord(n / 5, n % 5))) << n;
        // The order of rounding matters here: -20000017 is no float and becomes -20000016 before
        // the multiplication. Scaling in double and rounding once at the end could differ in the
        // last bit, which EXPECT_EQ would report.
        EXPECT_EQ(all[n].im, s * static_cast<float>(JiqQWord(n / 5, n % 5))) << n;
    }
    VecCplx64 all64;
    r.ReadAllDataSetsIQSamples(all64);
    ASSERT_EQ(all64.GetSize(), 15);
    // A double holds each 32-bit word exactly, so only the product is rounded and exact comparison
    // is possible.
    for (int n = 0; n < 15; ++n) EXPECT_EQ(all64[n].im, JiqQWord(n / 5, n % 5) * SCALING) << n;

    VecCplx64 second;
    // Without a range the whole set is read.
    r.ReadIQSamples(second, 1);
    ASSERT_EQ(second.GetSize(), 5);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(second[j].re, JiqIWord(1, j) * SCALING);
    VecCplx32 part;
    // Set 2, starting at sample 1, three samples; hence j + 1 in the comparison below.
    r.ReadIQSamples(part, 2, 1, 3);
    ASSERT_EQ(part.GetSize(), 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(part[j].re, s * static_cast<float>(JiqIWord(2, j + 1)));
}

TEST_F(JIQReaderFile, IndicesAndRangesOutsideTheDataSetsAreRefused) {
    JIQReader r(Write(JiqSpec{}).c_str());
    VecCplx32 out;
    // Recognizable contents, so that a refused read that clears or resizes the vector is noticed.
    out.Set(Cplx32{9, 9}, 2);
    // The boundary cases come in pairs: start 2 with count 3 ends exactly at 5 and passes, count 4
    // would end at 6 and fails. Start 5 with count 0 is an empty range at the end and gives an
    // empty vector. Code 0 stands for no exception.
    const struct {
        int k, start, count, code;
    } cases[] = {
        {3, 0, 1, DSPL_ERR_INVALID_PARAMETER}, {-1, 0, 1, DSPL_ERR_INVALID_PARAMETER},
        {0, 0, 5, 0},                          {0, 2, 3, 0},
        {0, 2, 4, DSPL_ERR_INVALID_PARAMETER}, {0, -1, 2, DSPL_ERR_INVALID_PARAMETER},
        {0, 1, -1, DSPL_ERR_INVALID_PARAMETER}, {2, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // Taken anew in each round, because the accepted cases replace the contents of out.
        VecCplx32 before = out;
        EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, c.k, c.start, c.count); }), c.code)
            << c.k << " " << c.start << " " << c.count;
        if (c.code != 0) { EXPECT_TRUE(out == before); }  // unchanged
        else EXPECT_EQ(out.GetSize(), c.count);
    }
    EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, 3); }), DSPL_ERR_INVALID_PARAMETER);
    JIQReader::DataSetInfoStruct info{1.0, 2.0};
    EXPECT_EQ(ErrorCode([&] { r.QueryDataSetInfo(info, 3); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(info.triggerPosition, 1.0);
}

TEST_F(JIQReaderFile, WithoutScalingEverySampleIsZero) {
    JiqSpec s;
    s.scaling.clear();
    JIQReader r(Write(s).c_str());
    VecCplx32 out;
    r.ReadIQSamples(out, 0);
    ASSERT_EQ(out.GetSize(), 5);
    // Comparison with == also accepts -0.0, which a negative Q word times a zero factor produces.
    for (int j = 0; j < 5; ++j) EXPECT_TRUE(out[j].re == 0.0f && out[j].im == 0.0f);
}

TEST_F(JIQReaderFile, NineDigitOffsetFieldGivesTheDataStart) {
    JiqSpec s;
    s.minimumHeader = 4096;
    const std::string path = Write(s);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char first[40] = {};
    // 29 bytes reach just past the blank after the offset attribute; the zeroed rest of the buffer
    // terminates the string.
    std::fread(first, 1, 29, f);
    std::fclose(f);
    EXPECT_STREQ(first, "<DataFile offset=\"000004096\" ");
    JIQReader r(path.c_str());
    VecCplx32 out;
    r.ReadIQSamples(out, 0, 0, 1);
    // Sample 0 matches only if reading starts right at byte 4096; a start inside the padding would
    // return words made of spaces.
    EXPECT_EQ(out[0].re, static_cast<float>(SCALING) * static_cast<float>(JiqIWord(0, 0)));
}

TEST_F(JIQReaderFile, TextInsideTheSamplesIsNotTakenForHeaderElements) {
    JiqSpec s;
    s.dataText = "\r\n<DataSet>\r\n<TriggerPosition units=\"Seconds\">9</TriggerPosition>\r\n"
                 "<TimestampOffset units=\"Seconds\">9</TimestampOffset>\r\n</DataSet>\r\n";
    // The 133 characters grow to 136, which is 17 whole pairs.
    s.dataText.resize((s.dataText.size() + 7) / 8 * 8, ' ');
    // 20 samples leave room for the 17 pairs of text and three generated ones; fewer than 17 would
    // let the text run past the announced data.
    s.numberSamples = 20;
    s.sets = 1;
    JIQReader r(Write(s).c_str());
    EXPECT_EQ(r.QueryNumDataSets(), 1);
    VecCplx32 out;
    r.ReadIQSamples(out, 0);
    EXPECT_EQ(out.GetSize(), 20);  // the text is read as samples
}

TEST_F(JIQReaderFile, ElementsWithOtherUnitsAreNotTaken) {
    JiqSpec s;
    s.frequencyUnits = "MHz";
    JIQReader r(Write(s).c_str());
    JIQReader::AcqInfoStruct acq{};
    r.QueryAcqInfo(acq);
    // The globalcenter parameter in the setup also holds 2400000000, and it must not stand in for
    // the element that was passed over.
    EXPECT_EQ(acq.centerFrequency, 0.0);
    EXPECT_DOUBLE_EQ(acq.samplingFrequency, 56e6);
}

TEST_F(JIQReaderFile, SamplesTheFileDoesNotHoldAreRefusedWhenRead) {
    JiqSpec s;
    // Sets 0 and 1 are complete with 10 samples, and set 2 has only its first two.
    s.samplesWritten = 12;  // the header announces 3 x 5
    JIQReader r(Write(s).c_str());
    EXPECT_EQ(r.QueryNumDataSets(), 3);  // the header itself is readable
    VecCplx32 out;
    EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, 1); }), 0);
    // Ends exactly at the twelfth and last sample; one more, in the next line, is refused although
    // the range is valid by the header.
    EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, 2, 0, 2); }), 0);
    EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, 2, 0, 3); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { r.ReadAllDataSetsIQSamples(out); }), DSPL_ERR_FILE_READ);
    // Still the two samples of the last successful read: neither refusal touched the vector.
    EXPECT_EQ(out.GetSize(), 2);

    JiqSpec huge;
    // One set still fits an int, but three do not, and the byte position of the last set lies far
    // beyond 32 bits.
    huge.numberSamples = 2000000000;  // 3 x 2e9 samples announced, a few present
    huge.samplesWritten = 4;
    JIQReader h(Write(huge).c_str());
    // The range ends exactly at 2000000000, so it passes the range check and the refusal must come
    // from the size of the file.
    EXPECT_EQ(ErrorCode([&] { h.ReadIQSamples(out, 2, 1999999990, 10); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { h.ReadAllDataSetsIQSamples(out); }), DSPL_ERR_FILE_READ);
}

TEST_F(JIQReaderFile, HeadersAndOffsetsTheFileCannotHoldAreRefused) {
    const auto code = [&](const std::string& bytes) {
        const std::string path = m_dir.File("bad.jiq");
        WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
        return ErrorCode([&] { JIQReader r(path.c_str()); });
    };
    const Bytes good = BuildJiq(JiqSpec{});
    const std::string text(good.begin(), good.end());
    // offset beyond the end of the file
    std::string beyond = text;
    // Byte 18 is the first offset digit, and a replacement of equal length leaves all other bytes
    // where they were.
    beyond.replace(18, 9, "099999999");
    EXPECT_EQ(code(beyond), DSPL_ERR_FILE_READ);
    // an offset that cuts the header short: no well-formed XML before it
    std::string cut = text;
    cut.replace(18, 9, "000000200");
    EXPECT_EQ(code(cut), DSPL_ERR_FILE_READ);
    // an offset that is no number
    std::string letters = text;
    letters.replace(18, 9, "00000x200");
    EXPECT_EQ(code(letters), DSPL_ERR_FILE_READ);
    // a negative sample count
    JiqSpec negative;
    negative.numberSamples = -4;
    EXPECT_EQ(ErrorCode([&] { JIQReader r(Write(negative).c_str()); }), DSPL_ERR_FILE_READ);
    JiqSpec tooMany;
    // Larger than the int maximum 2147483647, though it fits the 15-digit field. This is refused
    // at construction, unlike the 2000000000 samples above, which fail only when read.
    tooMany.numberSamples = 3000000000LL;
    // Without this, BuildJiq would try to generate nine billion samples.
    tooMany.samplesWritten = 0;
    EXPECT_EQ(ErrorCode([&] { JIQReader r(Write(tooMany).c_str()); }), DSPL_ERR_FILE_READ);
    EXPECT_EQ(code("plain text, no XML"), DSPL_ERR_FILE_READ);
    EXPECT_EQ(ErrorCode([&] { JIQReader r(m_dir.File("missing.jiq").c_str()); }), DSPL_ERR_FILE_OPEN);
    // A path that exists but names the folder itself counts as a file that cannot be opened, not
    // as a bad header.
    EXPECT_EQ(ErrorCode([&] { JIQReader r(m_dir.Path().c_str()); }), DSPL_ERR_FILE_OPEN);
}

TEST_F(JIQReaderFile, WithoutAnOffsetTheFileIsAllHeaderAndHasNoSamples) {
    JiqSpec s;
    s.offsetAttribute = false;
    s.samplesWritten = 0;
    JIQReader r(Write(s).c_str());
    EXPECT_EQ(r.QueryNumDataSets(), 3);
    VecCplx32 out;
    // The header alone is enough to construct the reader and count the sets; the error comes only
    // when samples are asked for.
    EXPECT_EQ(ErrorCode([&] { r.ReadIQSamples(out, 0); }), DSPL_ERR_FILE_READ);
}

}  // namespace
}  // namespace DSPL
