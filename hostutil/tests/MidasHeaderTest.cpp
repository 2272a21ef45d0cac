/*
 * Tests the MIDAS header writer against bytes that the helpers here compute on their own. A
 * recording is configured, initialised, its samples are written, user keywords are added and it is
 * finalised; the resulting files or memory buffers are then compared with the expected control
 * block, data and keyword records, or parsed back into records. The layout rests on 512-byte
 * blocks: control block, data padded to a whole block, then the extended header filled up to a
 * whole block, with the data in its own file when detached. Further tests cover refused arguments,
 * failing streams and copies.
 */
#include "hostutil/MidasFileHeader.h"

#include "hostutil/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using VYX_API::MidasHeader;
using hostutil_test::ReadAll;
using hostutil_test::ScratchFolder;

namespace
{
using Bytes = std::vector<unsigned char>;

// ---- An independent writer of the expected bytes --------------------------

void Append(Bytes& out, const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

template <typename T> Bytes Le(T v)
{
    // The raw memory copy below gives little-endian bytes only on a little-endian host, so other
    // hosts are stopped at compile time.
    static_assert(std::endian::native == std::endian::little);
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One keyword record: length, length minus value, name length, type, value,
// name, zeros up to a multiple of 8 (or the given length).
Bytes Record(const std::string& name, char type, const Bytes& value, size_t length = 0)
{
    if (length == 0)
    {
        // Integer division rounds up: ACQDATE with 8 value bytes needs 8 + 8 + 7 = 23 and takes
        // 24, while a sum already on a multiple of 8 stays as it is.
        length = (8 + value.size() + name.size() + 7) / 8 * 8;
    }
    Bytes r;
    const auto total = static_cast<int32_t>(length);
    // This field counts everything except the value: header, name and padding. For that ACQDATE
    // record it is 24 - 8 = 16, and ParseRecords recovers the value size by the reverse
    // subtraction.
    const auto rest = static_cast<int16_t>(length - value.size());
    Append(r, &total, 4);
    Append(r, &rest, 2);
    r.push_back(static_cast<unsigned char>(name.size()));
    r.push_back(static_cast<unsigned char>(type));
    Append(r, value.data(), value.size());
    Append(r, name.data(), name.size());
    r.resize(length, 0);
    return r;
}

// A unit is a record of its own with a 16-bit code. It is named after the keyword it describes and
// follows directly behind it in the expected bytes.
Bytes Units(const std::string& name, int16_t code) { return Record(name + ".UNITS", 'I', Le(code)); }

void Add(Bytes& out, const Bytes& r) { out.insert(out.end(), r.begin(), r.end()); }

void AddFillers(Bytes& ext)
{
    const size_t gap = (512 - ext.size() % 512) % 512;
    const Bytes zero(1, 0);
    // A filler needs 8 header bytes, 1 value byte and 2 name bytes, which is 11 and rounds up to
    // 16. Record lengths are multiples of 8, so the one gap too small for a filler is 8.
    if (gap >= 16)
    {
        Add(ext, Record("ZA", 'B', zero, gap));
    }
    else if (gap > 0)
    {
        // For a gap of 8, ZA takes 24 and ZB 496, together 520: the missing 8 bytes plus one
        // further whole block.
        Add(ext, Record("ZA", 'B', zero, gap + 16));
        Add(ext, Record("ZB", 'B', zero, 496));
    }
}

struct Recording
{
    bool detached;
    std::string format;      // two letters
    int64_t seconds;         // first sample, since 1970 UTC
    uint64_t nanoseconds;
    uint64_t dataBytes;
    uint64_t samples;
    double sampleRate;
    double bandwidth;
    double refLevel;
    double cf;
    double cfAtIf;
    // Fixed text, not computed here from seconds, so a mistake in the calendar conversion cannot
    // cancel itself out.
    std::string acqDate;
    std::string acqTime;
    std::string detachedName;
};

// 100 ps steps since 1994-01-01 00:00:00 UTC (757382400 s after 1970).
uint64_t ExpectedTimeTag(int64_t seconds, uint64_t ns)
{
    // The product must be unsigned: for the base recording 953123696 s times 10^10 is about
    // 9.53e18, above INT64_MAX but within 64 unsigned bits. Seconds before 1994 would wrap around.
    return (static_cast<uint64_t>(seconds - 757382400LL) * 1000000000ULL + ns) * 10ULL;
}

Bytes ExpectedInternalKeywords(const Recording& r)
{
    char ns[16];
    // Nine digits with leading zeros keep the decimal place: 5 ns becomes .000000005. The text
    // takes 10 characters and a terminator.
    std::snprintf(ns, sizeof ns, ".%09llu", static_cast<unsigned long long>(r.nanoseconds));
    const bool scalar = r.format[0] == 'S';
    // The IF enters twice, as OUTPUT_IF and subtracted in COL_LOCKED_LO: the scalar base recording
    // gives 1e9 - 28e6 = 972e6, complex data the full 1e9.
    const double outIf = scalar ? r.cfAtIf : 0.0;
    const uint64_t t = ExpectedTimeTag(r.seconds, r.nanoseconds);
    Bytes e;
    Add(e, Record("ACQDATE", 'A', Text(r.acqDate)));
    Add(e, Record("ACQTIME", 'A', Text(r.acqTime)));
    Add(e, Record("VYX_ACQTIMESEC", 'A', Text(ns)));
    if (r.detached)
    {
        Add(e, Record("DETACHED_NAME", 'A', Text(r.detachedName)));
    }
    Add(e, Record("DATA_BANDWIDTH", 'D', Le(r.bandwidth)));
    Add(e, Units("DATA_BANDWIDTH", 3));
    Add(e, Record("TIME_EPOCH", 'A', Text("1994-01-01T00:00:00Z")));
    Add(e, Record("TIME_DELTA", 'D', Le(1e-10)));
    Add(e, Record("TIMETAG.TIME", 'X', Le(t)));
    Add(e, Units("TIMETAG.TIME", 32));
    Add(e, Record("TIMETAG.OFFSET", 'X', Le(uint64_t{0})));
    Add(e, Record("EVENT.DURATION", 'D', Le(static_cast<double>(r.samples) / r.sampleRate)));
    Add(e, Record("EVENT.OFFSET", 'X', Le(uint64_t{0})));
    Add(e, Record("EVENT.TIME", 'X', Le(t)));
    Add(e, Units("EVENT.TIME", 32));
    const std::pair<const char*, double> freqs[] = {
        {"COL_RF", r.cf}, {"OUTPUT_IF", outIf}, {"COL_LOCKED_LO", r.cf - outIf}, {"GND_LOCKED_LO", 0.0},
        {"SBT_OFFSET", 0.0}};
    for (const auto& [name, value] : freqs)
    {
        Add(e, Record(name, 'D', Le(value)));
        Add(e, Units(name, 3));
    }
    Add(e, Record("DATA_INVERSION_FLAG", 'L', Le(int32_t{0})));
    return e;
}

Bytes ExpectedHcb(const Recording& r, uint64_t dataStart, uint64_t extStart, uint64_t extSize, uint64_t dataSize,
                  int64_t seconds, uint64_t nanoseconds)
{
    // Starting from zeros also demands that the fields not set here are zero in the real header.
    Bytes h(512, 0);
    auto put = [&h](size_t at, const Bytes& v) { std::memcpy(h.data() + at, v.data(), v.size()); };
    put(0, Text("BLUE"));
    put(4, Text("EEEI"));
    put(8, Text("EEEI"));
    put(12, Le(int32_t{r.detached ? 1 : 0}));
    // The extended header is located in blocks but sized in bytes: 4608 becomes 9 in the attached
    // test. Data start and data size are bytes, stored as doubles.
    put(24, Le(static_cast<int32_t>(extStart / 512)));
    put(28, Le(static_cast<int32_t>(extSize)));
    put(32, Le(static_cast<double>(dataStart)));
    put(40, Le(static_cast<double>(dataSize)));
    put(48, Le(int32_t{1001}));
    put(52, Text(r.format));
    // Whole seconds stand here and the fraction at offset 256, because one double could not
    // resolve nanoseconds at this magnitude.
    put(56, Le(static_cast<double>(seconds) + 631152000.0));
    // The leading std::string matters: each '\0' is appended as a character and counted by size().
    // The two entries take 8 + 15 = 23 bytes, which is the offset at which a detached name entry
    // starts.
    std::string keywords = std::string("VER=2.0") + '\0' + "IO=QUVENNE_VYX" + '\0';
    if (r.detached)
    {
        keywords += "DETACHED_NAME=" + r.detachedName + '\0';
    }
    put(160, Le(static_cast<int32_t>(keywords.size())));
    put(164, Text(keywords));
    put(256, Le(static_cast<double>(nanoseconds) * 1e-9));
    put(264, Le(1.0 / r.sampleRate));
    put(272, Le(int32_t{1}));
    return h;
}

// ---- A reader of keyword records --------------------------------------------

struct ParsedRecord
{
    std::string name;
    char type;
    Bytes value;
    size_t length;
};

std::vector<ParsedRecord> ParseRecords(const char* p, int size)
{
    std::vector<ParsedRecord> out;
    int at = 0;
    // The 8 header bytes must be present before they are read; a shorter remainder ends the loop
    // and then fails the size check below.
    while (at + 8 <= size)
    {
        int32_t len = 0;
        int16_t rest = 0;
        std::memcpy(&len, p + at, 4);
        std::memcpy(&rest, p + at + 4, 2);
        // Unsigned, because names may have up to 255 bytes and a plain char can turn lengths over
        // 127 negative.
        const auto nameLen = static_cast<unsigned char>(p[at + 6]);
        // A length of 0 would keep the loop in place, a negative one would move it backwards, and
        // one past the end would read beyond the buffer.
        if (len < 8 || at + len > size)
        {
            ADD_FAILURE() << "bad record at " << at;
            break;
        }
        const int valueLen = len - rest;
        ParsedRecord r;
        r.type = p[at + 7];
        r.value.assign(p + at + 8, p + at + 8 + valueLen);
        r.name.assign(p + at + 8 + valueLen, nameLen);
        r.length = static_cast<size_t>(len);
        out.push_back(r);
        at += len;
    }
    EXPECT_EQ(at, size);
    return out;
}

// Returns the first record of that name as a pointer into the vector, so the vector must outlive
// the result.
const ParsedRecord* Find(const std::vector<ParsedRecord>& records, const std::string& name)
{
    for (const auto& r : records)
    {
        if (r.name == name)
        {
            return &r;
        }
    }
    return nullptr;
}

template <typename T> T ValueOf(const ParsedRecord* r)
{
    T v{};
    // A missing record and a wrong size both mark the test as failed and give a zero value, so
    // callers can pass the result of Find unchecked.
    if (r == nullptr || r->value.size() != sizeof v)
    {
        ADD_FAILURE() << "missing or mis-sized value";
        return v;
    }
    std::memcpy(&v, r->value.data(), sizeof v);
    return v;
}

std::vector<ParsedRecord> ExtRecords(const MidasHeader& h)
{
    int size = 0;
    const char* p = h.GetExtHeader(size);
    return ParseRecords(p, size);
}

// The recording of both byte-exact tests: 2024-03-15 12:34:56.123456789 UTC,
// a time whose tag lies beyond the signed 64-bit range.
Recording BaseRecording()
{
    // The detached flag, format, sizes and detached name stay zero or empty here; the test that
    // uses the recording fills them in.
    Recording r{};
    r.seconds = 1710506096;
    r.nanoseconds = 123456789;
    r.sampleRate = 1e6;
    r.bandwidth = 0.8e6;
    r.refLevel = -10.0;
    r.cf = 1.0e9;
    r.cfAtIf = 28.0e6;
    r.acqDate = "20240315";
    r.acqTime = "12:34:56";
    return r;
}

void Configure(MidasHeader& h, const Recording& r, MidasHeader::DataFormat format)
{
    // Must come before Initialize, whose file requirements depend on the detached flag. A failing
    // ASSERT_TRUE leaves only this function but still marks the test as failed.
    ASSERT_TRUE(h.SetDataConfig(format, r.detached));
    ASSERT_TRUE(h.SetSampleInfo(r.sampleRate, r.bandwidth));
    ASSERT_TRUE(h.SetDeviceVersionInfo("RSX500", "B010203", "HW 2"));
    ASSERT_TRUE(h.SetSwFwVersionInfo("3.23.22", "FW 1.4", "FPGA 7.1"));
    h.SetRefLevel(r.refLevel);
    h.SetCtrFrequency(r.cf);
    h.SetCtrFrequencyAtIf(r.cfAtIf);
}

// The user keywords a recorder adds, and the bytes they must produce.
const float kEqFreq[3] = {-1e6f, 0.0f, 1e6f};
const float kEqAmpl[3] = {0.5f, 0.0f, -0.25f};
const float kEqPhase[3] = {1.0f, 0.0f, -1.0f};

void AddRecorderKeywords(MidasHeader& h, uint64_t samples)
{
    EXPECT_GT(h.AddUserExtendedHeaderKeyword_VyxStdInfo(0.5 / 32767.0, static_cast<int64_t>(samples)), 0);
    const double ifHz = 28.0e6;
    // The return value is the number of bytes added for the value and its units record: 8 + 8 + 17
    // = 33 and 8 + 2 + 23 = 33, each rounded up to 40.
    EXPECT_EQ(h.AddUserExtendedHeaderKeyword("VYX_RF_FREQ_AT_IF", 'D', &ifHz, MidasHeader::UNITS_FREQUENCY, 1),
              40 + 40);
    EXPECT_GT(h.AddUserExtendedHeaderKeyword_EqData(3, kEqFreq, kEqAmpl, kEqPhase), 0);
}

Bytes ExpectedUserKeywords(const Recording& r, uint64_t samples)
{
    Bytes e;
    // The records up to VYX_NUMBER_SAMPLES come from the single VyxStdInfo call, which combines
    // its two arguments with the values given to the setters in Configure.
    Add(e, Record("VYX_ACQHW", 'A', Text("RSX500,B010203,HW 2")));
    Add(e, Record("VYX_ACQSW", 'A', Text("3.23.22,FW 1.4,FPGA 7.1")));
    Add(e, Record("VYX_REF_LEVEL", 'D', Le(r.refLevel)));
    Add(e, Units("VYX_REF_LEVEL", 36));
    Add(e, Record("VYX_RF_FREQ", 'D', Le(r.cf)));
    Add(e, Units("VYX_RF_FREQ", 3));
    Add(e, Record("VYX_DATA_SCALE", 'D', Le(0.5 / 32767.0)));
    Add(e, Record("VYX_SAMPLE_RATE", 'D', Le(r.sampleRate)));
    Add(e, Units("VYX_SAMPLE_RATE", 3));
    Add(e, Record("VYX_NUMBER_SAMPLES", 'X', Le(static_cast<int64_t>(samples))));
    Add(e, Record("VYX_RF_FREQ_AT_IF", 'D', Le(28.0e6)));
    Add(e, Units("VYX_RF_FREQ_AT_IF", 3));
    auto floats = [](const float* v) {
        Bytes b;
        Append(b, v, 3 * sizeof(float));
        return b;
    };
    Add(e, Record("VYX_EQ_FREQ", 'F', floats(kEqFreq)));
    Add(e, Units("VYX_EQ_FREQ", 3));
    Add(e, Record("VYX_EQ_AMPL", 'F', floats(kEqAmpl)));
    Add(e, Units("VYX_EQ_AMPL", 35));
    Add(e, Record("VYX_EQ_PHASE", 'F', floats(kEqPhase)));
    Add(e, Units("VYX_EQ_PHASE", 34));
    return e;
}

Bytes SamplePattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
    {
        // 7 is odd, so the pattern runs through the 256 byte values before it repeats, and a shift
        // of 1 to 255 bytes shows up in the comparison.
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return b;
}

// A recording as the recorders make it: configure, start, write the
// samples, add the user keywords, finish.
void RunRecording(MidasHeader& h, const Recording& r, MidasHeader::DataFormat format, FILE* hdr, FILE* data,
                  const Bytes& samples)
{
    Configure(h, r, format);
    // Must run before the samples are written: when both streams are the same file, the
    // provisional control block has to take the first 512 bytes.
    ASSERT_TRUE(h.Initialize(hdr, data));
    ASSERT_EQ(std::fwrite(samples.data(), 1, samples.size(), data), samples.size());
    AddRecorderKeywords(h, r.samples);
    // The user keywords must be in place by now, since Finalize lays out the extended header from
    // them and writes it.
    ASSERT_TRUE(h.Finalize(r.dataBytes, r.seconds, r.nanoseconds));
}

// A stream over memory whose writes fail once a byte budget is spent and
// whose seeks can be made to fail: the stream errors a disk can produce.
struct FaultyStream
{
    Bytes data;
    size_t pos = 0;
    // Bytes that may still be written in total. Rewriting a place counts again, so the final
    // control block costs another 512.
    size_t writeBudget = SIZE_MAX;
    bool failSeek = false;

    static ssize_t Write(void* cookie, const char* buf, size_t size)
    {
        auto* s = static_cast<FaultyStream*>(cookie);
        // A write larger than the remaining budget is refused whole and leaves the budget as it
        // was.
        if (size > s->writeBudget)
        {
            return -1;
        }
        s->writeBudget -= size;
        if (s->data.size() < s->pos + size)
        {
            s->data.resize(s->pos + size);
        }
        std::memcpy(s->data.data() + s->pos, buf, size);
        s->pos += size;
        return static_cast<ssize_t>(size);
    }
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        auto* s = static_cast<FaultyStream*>(cookie);
        if (s->failSeek)
        {
            return -1;
        }
        // The offset counts from the start, the current position or the end; the new absolute
        // position is handed back through the same pointer, as fopencookie expects.
        const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(s->pos)
                                                                         : static_cast<off64_t>(s->data.size());
        s->pos = static_cast<size_t>(base + *offset);
        *offset = static_cast<off64_t>(s->pos);
        return 0;
    }
    // buffered: writes wait in the stream's buffer as on a real file.
    FILE* Open(bool buffered = false)
    {
        cookie_io_functions_t io{};
        io.write = &FaultyStream::Write;
        io.seek = &FaultyStream::Seek;
        // The stream keeps a plain pointer to this object, which must therefore outlive it and
        // stay at its address. No close hook is set, so fclose leaves data available for checks.
        FILE* fp = fopencookie(this, "w", io);
        if (fp != nullptr && !buffered)
        {
            // Without a buffer each fwrite reaches Write during the call, so a budget runs out in
            // the step it was chosen for.
            setvbuf(fp, nullptr, _IONBF, 0);
        }
        return fp;
    }
};
}

TEST(MidasHeader, AttachedRecordingIsByteExact)
{
    ScratchFolder tmp;
    Recording r = BaseRecording();
    r.detached = false;
    r.format = "CI";
    r.dataBytes = 4000; // 1000 complex 16-bit samples
    r.samples = 1000;

    const std::string path = tmp / "rec.cdif";
    FILE* fp = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    MidasHeader h;
    // The provisional control block is at 0 and the samples follow it.
    const Bytes samples = SamplePattern(r.dataBytes);
    RunRecording(h, r, MidasHeader::FORMAT_CI, fp, fp, samples);
    std::fclose(fp);

    Bytes ext = ExpectedInternalKeywords(r);
    Add(ext, ExpectedUserKeywords(r, r.samples));
    // The internal records take 776 bytes and the user records 616, together 1392, so one ZA of
    // 144 completes the third block at 1536.
    AddFillers(ext);
    const uint64_t extStart = 512 + 4000 + 96; // data padded with 96 zeros
    ASSERT_EQ(extStart, 4608U);
    // The header states the 4000 real data bytes; the padding shows only in the position of the
    // extended header.
    Bytes expected = ExpectedHcb(r, 512, extStart, ext.size(), r.dataBytes, r.seconds, r.nanoseconds);
    Add(expected, samples);
    expected.resize(extStart, 0);
    Add(expected, ext);

    const Bytes file = ReadAll(path);
    EXPECT_EQ(file.size() % 512, 0U);
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < file.size(); ++i)
    {
        ASSERT_EQ(file[i], expected[i]) << "first difference at byte " << i;
    }

    // The header in memory is the one in the file.
    int size = 0;
    const char* hcb = h.GetHCB(size);
    ASSERT_EQ(size, 512);
    EXPECT_EQ(0, std::memcmp(hcb, file.data(), 512));
    const char* extMem = h.GetExtHeader(size);
    ASSERT_EQ(static_cast<size_t>(size), ext.size());
    EXPECT_EQ(0, std::memcmp(extMem, file.data() + extStart, ext.size()));
}

TEST(MidasHeader, DetachedRecordingIsByteExactAndNamesItsDataFile)
{
    ScratchFolder tmp;
    Recording r = BaseRecording();
    r.detached = true;
    r.format = "SI";
    r.dataBytes = 1000; // 500 real 16-bit samples
    r.samples = 500;
    r.detachedName = "rec_0001.det";

    const std::string hdrPath = tmp / "rec_0001.cdif";
    const std::string dataPath = tmp / r.detachedName;
    FILE* hdr = std::fopen(hdrPath.c_str(), "w+b");
    FILE* data = std::fopen(dataPath.c_str(), "w+b");
    ASSERT_NE(hdr, nullptr);
    ASSERT_NE(data, nullptr);
    MidasHeader h;
    const Bytes samples = SamplePattern(r.dataBytes);
    // Nothing passes r.detachedName to the header, so the expected name has to come from the data
    // stream itself.
    RunRecording(h, r, MidasHeader::FORMAT_SI, hdr, data, samples);
    std::fclose(hdr);
    std::fclose(data);

    Bytes ext = ExpectedInternalKeywords(r);
    Add(ext, ExpectedUserKeywords(r, r.samples));
    AddFillers(ext);
    // The data starts at 0 of its own file, and the extended header at 512 of the header file,
    // which is block 1.
    Bytes expectedHdr = ExpectedHcb(r, 0, 512, ext.size(), r.dataBytes, r.seconds, r.nanoseconds);
    Add(expectedHdr, ext);
    Bytes expectedData = samples;
    expectedData.resize(1024, 0);

    EXPECT_EQ(ReadAll(hdrPath), expectedHdr);
    EXPECT_EQ(ReadAll(dataPath), expectedData);

    // A literal "%f" never reaches the file.
    const Bytes file = ReadAll(hdrPath);
    const std::string asText(file.begin(), file.end());
    EXPECT_EQ(asText.find("%f"), std::string::npos);
    EXPECT_NE(asText.find("DETACHED_NAME=rec_0001.det"), std::string::npos);
}

TEST(MidasHeader, InMemoryDetachedHeaderTakesTheGivenName)
{
    MidasHeader h;
    ASSERT_TRUE(h.SetDataConfig(MidasHeader::FORMAT_CF, true));
    ASSERT_TRUE(h.SetSampleInfo(56e6, 40e6));
    EXPECT_FALSE(h.SetDetachedName(""));
    EXPECT_FALSE(h.SetDetachedName("dir/x.det"));
    EXPECT_FALSE(h.SetDetachedName(std::string(256, 'n')));
    ASSERT_TRUE(h.SetDetachedName("capture.det"));
    // With no files given, Finalize works without Initialize and the result is read from memory.
    // The 8000 bytes are no multiple of 512, which is accepted for detached data.
    ASSERT_TRUE(h.Finalize(8000, 1710506096, 0));
    const auto records = ExtRecords(h);
    const ParsedRecord* name = Find(records, "DETACHED_NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->value.begin(), name->value.end()), "capture.det");
    int size = 0;
    const char* hcb = h.GetHCB(size);
    // The 23 bytes skip the VER and IO entries with their terminators; the string built here ends
    // at the next zero byte.
    EXPECT_EQ(std::string(hcb + 164 + 23), "DETACHED_NAME=capture.det");
    // Detached: data at 0, extended header right after the control block.
    double dataStart = -1;
    std::memcpy(&dataStart, hcb + 32, 8);
    EXPECT_EQ(dataStart, 0.0);
    int32_t extBlock = -1;
    std::memcpy(&extBlock, hcb + 24, 4);
    EXPECT_EQ(extBlock, 1);
}

TEST(MidasHeader, FileFormat1StopsAfterTheBandwidth)
{
    MidasHeader h;
    h.SetFileFormat(MidasHeader::FILE_FORMAT_1);
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
    ASSERT_TRUE(h.Finalize(0, 1710506096, 5));
    std::vector<std::string> names;
    for (const auto& r : ExtRecords(h))
    {
        names.push_back(r.name);
    }
    // The five keyword records take 144 bytes, so ZA fills the remaining 368 of the block.
    const std::vector<std::string> expected = {"ACQDATE", "ACQTIME", "VYX_ACQTIMESEC", "DATA_BANDWIDTH",
                                               "DATA_BANDWIDTH.UNITS", "ZA"};
    EXPECT_EQ(names, expected);
    int size = 0;
    const char* hcb = h.GetHCB(size);
    EXPECT_EQ(std::string(hcb + 164), "VER=1.1");
}

TEST(MidasHeader, FillersCompleteTheLastBlock)
{
    // File format 1 with no files: the internal keywords take 144 bytes; a
    // user text keyword brings the total to the length under test.
    const struct
    {
        size_t total;
        std::vector<std::pair<std::string, size_t>> fillers;
    } cases[] = {
        {504, {{"ZA", 24}, {"ZB", 496}}},
        {480, {{"ZA", 32}}},
        {496, {{"ZA", 16}}},
        {512, {}},
        {1016, {{"ZA", 24}, {"ZB", 496}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.total);
        MidasHeader h;
        h.SetFileFormat(MidasHeader::FILE_FORMAT_1);
        ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
        // This first call serves to measure the internal keywords. The second one below rebuilds
        // the extended header with PAD in it, so the fillers of this call must not remain.
        ASSERT_TRUE(h.Finalize(0, 1710506096, 0));
        size_t internal = 0;
        for (const auto& r : ExtRecords(h))
        {
            if (r.name != "ZA" && r.name != "ZB")
            {
                internal += r.length;
            }
        }
        ASSERT_EQ(internal, 144U);
        // For a total of 504 the text has 504 - 144 - 11 = 349 characters, and the PAD record is
        // exactly 360 bytes with no padding of its own.
        const size_t textLength = c.total - internal - 8 - 3; // record of name "PAD"
        const std::string text(textLength, 't');
        ASSERT_EQ(h.AddUserExtendedHeaderKeyword("PAD", 'A', text.c_str(), MidasHeader::UNITS_NONE, 1),
                  static_cast<int>(c.total - internal));
        ASSERT_TRUE(h.Finalize(0, 1710506096, 0));
        std::vector<std::pair<std::string, size_t>> fillers;
        size_t all = 0;
        for (const auto& r : ExtRecords(h))
        {
            all += r.length;
            if (r.name == "ZA" || r.name == "ZB")
            {
                fillers.emplace_back(r.name, r.length);
                EXPECT_EQ(r.type, 'B');
                EXPECT_EQ(r.value, Bytes(1, 0));
            }
        }
        EXPECT_EQ(fillers, c.fillers);
        EXPECT_EQ(all % 512, 0U);
    }
}

TEST(MidasHeader, TimeTagsCountTenthsOfNanosecondsSince1994)
{
    const struct
    {
        int64_t seconds;
        uint64_t ns;
        // Two tags are written out without ExpectedTimeTag. The 2050 tag, about 1.77e19, still
        // lies below the unsigned limit of about 1.84e19.
        uint64_t tag;
    } cases[] = {
        {757382400, 1, 10},                                       // 1994-01-01 00:00:00.000000001
        {788918400, 0, 365ULL * 86400ULL * 10000000000ULL},       // 1995-01-01
        {1710506096, 123456789, ExpectedTimeTag(1710506096, 123456789)}, // above INT64_MAX
        {2524608000LL, 0, ExpectedTimeTag(2524608000LL, 0)},      // 2050-01-01
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        MidasHeader h;
        ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
        ASSERT_TRUE(h.Finalize(0, c.seconds, c.ns));
        const auto records = ExtRecords(h);
        EXPECT_EQ(ValueOf<uint64_t>(Find(records, "TIMETAG.TIME")), c.tag);
        EXPECT_EQ(ValueOf<uint64_t>(Find(records, "EVENT.TIME")), c.tag);
        EXPECT_EQ(ValueOf<int16_t>(Find(records, "TIMETAG.TIME.UNITS")), 32);
    }
    // Confirms that the 2024 case really passes the signed limit; otherwise it would not exercise
    // the unsigned arithmetic.
    EXPECT_GT(ExpectedTimeTag(1710506096, 0), static_cast<uint64_t>(INT64_MAX));
}

TEST(MidasHeader, FrequencyKeywordsOfScalarAndComplexData)
{
    for (auto format : {MidasHeader::FORMAT_SI, MidasHeader::FORMAT_CF})
    {
        SCOPED_TRACE(format);
        MidasHeader h;
        ASSERT_TRUE(h.SetDataConfig(format, false));
        ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
        h.SetCtrFrequency(2.4e9);
        h.SetCtrFrequencyAtIf(70e6);
        // An attached header without files accepts only whole blocks of data, and 8192 bytes are
        // 16 of them.
        ASSERT_TRUE(h.Finalize(8192, 1710506096, 0));
        const auto records = ExtRecords(h);
        const bool scalar = format == MidasHeader::FORMAT_SI;
        EXPECT_EQ(ValueOf<double>(Find(records, "COL_RF")), 2.4e9);
        EXPECT_EQ(ValueOf<double>(Find(records, "OUTPUT_IF")), scalar ? 70e6 : 0.0);
        EXPECT_EQ(ValueOf<double>(Find(records, "COL_LOCKED_LO")), scalar ? 2.4e9 - 70e6 : 2.4e9);
        // 8192 bytes are 4096 scalar or 1024 complex float samples.
        EXPECT_DOUBLE_EQ(ValueOf<double>(Find(records, "EVENT.DURATION")), scalar ? 4096e-6 : 1024e-6);
    }
}

TEST(MidasHeader, CustomDataStartOfAnInMemoryHeader)
{
    MidasHeader h;
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
    // Without files nothing pads the data: the caller keeps whole blocks.
    EXPECT_FALSE(h.Finalize(100, 1710506096, 0));
    EXPECT_TRUE(h.Finalize(1024, 1710506096, 0));
    EXPECT_FALSE(h.SetCustomDataStart(1000));
    ASSERT_TRUE(h.SetCustomDataStart(4096));
    ASSERT_TRUE(h.Finalize(2048, 1710506096, 0));
    int size = 0;
    const char* hcb = h.GetHCB(size);
    double dataStart = 0;
    std::memcpy(&dataStart, hcb + 32, 8);
    EXPECT_EQ(dataStart, 4096.0);
    // With the data placed further on, the extended header goes ahead of it, directly behind the
    // control block.
    int32_t extBlock = 0;
    std::memcpy(&extBlock, hcb + 24, 4);
    EXPECT_EQ(extBlock, 1);
    // A data start inside the extended header would overlap it.
    ASSERT_TRUE(h.SetCustomDataStart(512));
    // The extended header takes 1024 bytes behind the control block and so ends at 1536: a start
    // at 512 falls inside it, while 4096 does not.
    EXPECT_FALSE(h.Finalize(2048, 1710506096, 0));
}

TEST(MidasHeader, RefusedArgumentsChangeNothing)
{
    MidasHeader h;
    EXPECT_FALSE(h.SetDataConfig(static_cast<MidasHeader::DataFormat>(6), false));
    EXPECT_FALSE(h.SetDataConfig(static_cast<MidasHeader::DataFormat>(-1), false));
    EXPECT_FALSE(h.SetSampleInfo(0.0, 1.0));
    EXPECT_FALSE(h.SetSampleInfo(-1.0, 1.0));
    EXPECT_FALSE(h.Finalize(0, 0, 0)); // no sample rate yet
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));

    ASSERT_TRUE(h.SetDeviceVersionInfo("a", "b", "c"));
    const std::string longText(100, 'x');
    // The first argument alone would be valid, yet it must not be stored when the second is
    // refused: the record below still shows "a". 100 characters are too many, 99 are accepted.
    EXPECT_FALSE(h.SetDeviceVersionInfo("new", longText.c_str(), "c"));
    // A null and an empty string both give an empty field, so the record ends in two commas. The
    // temporary text is gone after this statement, so the header needs its own copy.
    EXPECT_TRUE(h.SetSwFwVersionInfo(std::string(99, 'y').c_str(), nullptr, ""));
    EXPECT_FALSE(h.SetSwFwVersionInfo(longText.c_str(), "", ""));
    ASSERT_GT(h.AddUserExtendedHeaderKeyword_VyxStdInfo(1.0, 1), 0);
    ASSERT_TRUE(h.Finalize(512, 1710506096, 0));
    const auto records = ExtRecords(h);
    const ParsedRecord* hw = Find(records, "VYX_ACQHW");
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(std::string(hw->value.begin(), hw->value.end()), "a,b,c");
    const ParsedRecord* sw = Find(records, "VYX_ACQSW");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(std::string(sw->value.begin(), sw->value.end()), std::string(99, 'y') + ",,");
}

TEST(MidasHeader, KeywordRequestsBeyondTheBuffersAreRefused)
{
    MidasHeader h;
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
    const double d = 1.0;
    const std::string name255(255, 'k');
    const std::string name256(256, 'k');
    const std::string name250(250, 'k');
    // Holds four floats although one request claims 4097, so the refusal has to come before the
    // values are read.
    const float f[4] = {};
    struct
    {
        const char* what;
        const char* name;
        char type;
        const void* value;
        MidasHeader::UnitCode units;
        int count;
    } refused[] = {
        {"null name", nullptr, 'D', &d, MidasHeader::UNITS_NONE, 1},
        {"empty name", "", 'D', &d, MidasHeader::UNITS_NONE, 1},
        {"name of 256", name256.c_str(), 'D', &d, MidasHeader::UNITS_NONE, 1},
        {"units name over 255", name250.c_str(), 'D', &d, MidasHeader::UNITS_FREQUENCY, 1},
        {"null value", "V", 'D', nullptr, MidasHeader::UNITS_NONE, 1},
        {"empty text", "V", 'A', "", MidasHeader::UNITS_NONE, 1},
        {"unknown type", "V", 'Q', &d, MidasHeader::UNITS_NONE, 1},
        {"count beyond the buffer", "V", 'F', f, MidasHeader::UNITS_NONE, 4097},
        {"huge count", "V", 'D', &d, MidasHeader::UNITS_NONE, INT32_MAX},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(h.AddUserExtendedHeaderKeyword(c.name, c.type, c.value, c.units, c.count), 0);
    }
    // The longest accepted name: 8 + 8 + 255 = 271, rounded up to 272.
    EXPECT_EQ(h.AddUserExtendedHeaderKeyword(name255.c_str(), 'D', &d, MidasHeader::UNITS_NONE, 1), 272);
    EXPECT_EQ(h.AddUserExtendedHeaderKeyword_EqData(0, f, f, f), 0);
    // The suffix .UNITS adds 6 characters, and 250 + 6 = 256 is one too many, although the bare
    // name would fit.
    EXPECT_EQ(h.AddUserExtendedHeaderKeyword_UNITS(name250.c_str(), MidasHeader::UNITS_FREQUENCY), 0);
    h.ClearUserExtendedHeader();

    // Fill the user buffer: every add either fits whole or is refused.
    const std::string text(1000, 'v');
    int used = 0;
    int added = 0;
    // Each round adds 1016 bytes for the text and 24 for its units record, 1040 together. The loop
    // relies on a return of 0 as the sign that the next pair no longer fits.
    while ((added = h.AddUserExtendedHeaderKeyword("T", 'A', text.c_str(), MidasHeader::UNITS_FREQUENCY, 1)) > 0)
    {
        used += added;
    }
    EXPECT_LE(used, MidasHeader::SIZE_UserExtHdrBuffer);
    EXPECT_GT(used, MidasHeader::SIZE_UserExtHdrBuffer - 1040);
    // The remaining room takes a small record, but not the three
    // equalisation tables, which are then left out entirely.
    const int room = MidasHeader::SIZE_UserExtHdrBuffer - used;
    // The values of one table need about half the room, so the first table could fit alone while
    // the three together cannot. A partly added set would show up as VYX_EQ_FREQ below.
    std::vector<float> eq(static_cast<size_t>(room / 8), 0.0f);
    EXPECT_EQ(h.AddUserExtendedHeaderKeyword_EqData(static_cast<int>(eq.size()), eq.data(), eq.data(), eq.data()),
              0);
    ASSERT_TRUE(h.Finalize(0, 1710506096, 0));
    size_t textRecords = 0;
    for (const auto& r : ExtRecords(h))
    {
        EXPECT_NE(r.name, "VYX_EQ_FREQ");
        textRecords += r.name == "T" ? 1 : 0;
    }
    // The refused last add must not have left a text record without its units record.
    EXPECT_EQ(static_cast<int>(textRecords) * (1016 + 24), used);
}

TEST(MidasHeader, StreamFailuresAreReported)
{
    const std::vector<unsigned char> samples = SamplePattern(4000);
    // Write budgets that run out in: the provisional control block, the data
    // padding, the extended header, the final control block.
    for (size_t budget : {size_t{0}, size_t{4512 + 10}, size_t{4608 + 100}, size_t{4608 + 1024 + 10}})
    {
        SCOPED_TRACE(budget);
        FaultyStream stream;
        stream.writeBudget = budget;
        FILE* fp = stream.Open();
        ASSERT_NE(fp, nullptr);
        MidasHeader h;
        ASSERT_TRUE(h.SetDataConfig(MidasHeader::FORMAT_CI, false));
        ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
        if (!h.Initialize(fp, fp))
        {
            EXPECT_EQ(budget, 0U);
            EXPECT_FALSE(h.Finalize(4000, 1710506096, 0)); // refused after a failed start
            std::fclose(fp);
            continue;
        }
        ASSERT_EQ(std::fwrite(samples.data(), 1, samples.size(), fp), samples.size());
        EXPECT_FALSE(h.Finalize(4000, 1710506096, 0));
        std::fclose(fp);
    }

    // A buffered stream fails only when the buffer is written out: the
    // provisional block is written out at once, so its failure shows.
    FaultyStream full;
    full.writeBudget = 0;
    FILE* buffered = full.Open(true);
    ASSERT_NE(buffered, nullptr);
    MidasHeader onFull;
    ASSERT_TRUE(onFull.SetSampleInfo(1e6, 1e6));
    EXPECT_FALSE(onFull.Initialize(buffered, buffered));
    std::fclose(buffered);

    // A stream that cannot seek.
    FaultyStream noSeek;
    // The write budget stays unlimited here, so only the seek can cause the refusal.
    noSeek.failSeek = true;
    FILE* fp = noSeek.Open();
    MidasHeader h;
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
    EXPECT_FALSE(h.Initialize(fp, fp));
    std::fclose(fp);

    // The same recording with an unlimited budget succeeds.
    FaultyStream good;
    fp = good.Open();
    MidasHeader ok;
    ASSERT_TRUE(ok.SetDataConfig(MidasHeader::FORMAT_CI, false));
    ASSERT_TRUE(ok.SetSampleInfo(1e6, 1e6));
    ASSERT_TRUE(ok.Initialize(fp, fp));
    ASSERT_EQ(std::fwrite(samples.data(), 1, samples.size(), fp), samples.size());
    EXPECT_TRUE(ok.Finalize(4000, 1710506096, 0));
    std::fclose(fp);
    EXPECT_EQ(good.data.size() % 512, 0U);
}

TEST(MidasHeader, MismatchedFilesAndSizesAreRefused)
{
    ScratchFolder tmp;
    const std::string path = tmp / "rec.cdif";
    FILE* fp = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    MidasHeader h;
    ASSERT_TRUE(h.SetSampleInfo(1e6, 1e6));
    // Attached needs the data file; detached needs both.
    EXPECT_FALSE(h.Initialize(fp, nullptr));
    ASSERT_TRUE(h.SetDataConfig(MidasHeader::FORMAT_SI, true));
    EXPECT_FALSE(h.Initialize(nullptr, fp));
    ASSERT_TRUE(h.SetDataConfig(MidasHeader::FORMAT_SI, false));
    // Attached data needs no separate header stream, because the control block goes into the data
    // file.
    ASSERT_TRUE(h.Initialize(nullptr, fp));
    const Bytes samples = SamplePattern(100);
    ASSERT_EQ(std::fwrite(samples.data(), 1, samples.size(), fp), samples.size());
    // The data bytes must be those written, or the header would point
    // elsewhere than the extended header.
    EXPECT_FALSE(h.Finalize(4000, 1710506096, 0));
    // The refused call leaves the header ready for a second try with the right count.
    EXPECT_TRUE(h.Finalize(100, 1710506096, 0));
    std::fclose(fp);
    // Control block, 100 data bytes padded to 512, and 776 keyword bytes filled up to 1024.
    EXPECT_EQ(ReadAll(path).size(), 512U + 512U + 1024U);
}

TEST(MidasHeader, CopyKeepsItsOwnExtendedHeader)
{
    MidasHeader a;
    ASSERT_TRUE(a.SetSampleInfo(1e6, 1e6));
    const double d = 3.0;
    ASSERT_GT(a.AddUserExtendedHeaderKeyword("ONLY_A", 'D', &d, MidasHeader::UNITS_NONE, 1), 0);
    ASSERT_TRUE(a.Finalize(0, 1710506096, 0));
    MidasHeader b(a);
    int sizeA = 0;
    int sizeB = 0;
    const char* pa = a.GetExtHeader(sizeA);
    const char* pb = b.GetExtHeader(sizeB);
    // The copy must have equal contents at another address. With a shared buffer, the later
    // Finalize of a would also remove the keyword from b.
    EXPECT_NE(pa, pb);
    ASSERT_EQ(sizeA, sizeB);
    EXPECT_EQ(0, std::memcmp(pa, pb, static_cast<size_t>(sizeA)));
    a.ClearUserExtendedHeader();
    ASSERT_TRUE(a.Finalize(0, 1710506096, 0));
    EXPECT_EQ(Find(ExtRecords(a), "ONLY_A"), nullptr);
    EXPECT_NE(Find(ExtRecords(b), "ONLY_A"), nullptr);
    MidasHeader c;
    // Assignment is a separate operation from copy construction and must carry over the extended
    // header as well; c receives the keyword through b, since a has already lost it.
    c = b;
    EXPECT_NE(Find(ExtRecords(c), "ONLY_A"), nullptr);
}

TEST(MidasHeader, PaddingHelpersUse512ByteBlocks)
{
    // The layouts above are written with a literal 512, so another block size would invalidate
    // them as well.
    EXPECT_EQ(MidasHeader::RequiredFileSizeMultiple(), 512U);
    EXPECT_EQ(MidasHeader::RequiredBlockSizeMultiple(), 512U);
}
