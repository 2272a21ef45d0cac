// The binary vector file of Store / Load: byte-exact files (the expected
// bytes are encoded here, field by field), round trips, the error codes
// 13001-13005 and the refusal of counts that a file cannot hold.
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace DSPL {
using SigCoreTest::ReadBytes;
using SigCoreTest::ScratchFolder;
using SigCoreTest::WriteBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// Emits the lowest byte first by shifting, so the expected bytes do not depend on the byte order
// of the host. The code 103 in 4 bytes comes out as 67 00 00 00 in hex. At most 8 bytes may be
// asked for, since a shift of 64 bits or more is undefined.
void PutLE(Bytes& out, std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}
// Copies the bit pattern with memcpy, which avoids both a numeric conversion and an aliasing
// violation, then writes it through PutLE.
void PutFloat(Bytes& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutLE(out, bits, 4);
}
void PutDouble(Bytes& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutLE(out, bits, 8);
}

// The sample values of element i (real part; the imaginary part is Imag(i)).
double Real(int i) { return 0.5 * i - 3.25 + (i % 3) * 1e-3; }
// The integer sum i + 1 must not be zero, which holds for the indices from 0 upward that the tests
// use. Element 0 is the pair (-3.25, -1).
double Imag(int i) { return -1.0 / (i + 1); }

// Per-class knowledge for the typed tests. The primary template is left undefined, so using a
// vector class without a specialization fails to compile. In each specialization Set, Encode and
// Same draw on the same Real and Imag formulas, so the stored vector, the expected bytes and the
// check after loading cannot drift apart.
template <typename V>
struct Kind;
template <>
struct Kind<VecReal32> {
    static constexpr const char* NAME = "VecReal32";
    static constexpr int CODE = 103;
    static void Set(VecReal32& v, int i) { v[i] = static_cast<float>(Real(i)); }
    // Narrows to float exactly as Set does. The 1e-3 term has no exact binary form, so both sides
    // must round the same way for the bytes to match.
    static void Encode(Bytes& b, int i) { PutFloat(b, static_cast<float>(Real(i))); }
    static bool Same(const VecReal32& v, int i) { return v[i] == static_cast<float>(Real(i)); }
};
template <>
struct Kind<VecReal64> {
    static constexpr const char* NAME = "VecReal64";
    static constexpr int CODE = 101;
    static void Set(VecReal64& v, int i) { v[i] = Real(i); }
    static void Encode(Bytes& b, int i) { PutDouble(b, Real(i)); }
    static bool Same(const VecReal64& v, int i) { return v[i] == Real(i); }
};
template <>
struct Kind<VecCplx32> {
    static constexpr const char* NAME = "VecCplx32";
    static constexpr int CODE = 102;
    static void Set(VecCplx32& v, int i) { v[i] = {static_cast<float>(Real(i)), static_cast<float>(Imag(i))}; }
    // The order matters: the real part comes before the imaginary part within each element, so one
    // element takes 8 bytes here.
    static void Encode(Bytes& b, int i) {
        PutFloat(b, static_cast<float>(Real(i)));
        PutFloat(b, static_cast<float>(Imag(i)));
    }
    static bool Same(const VecCplx32& v, int i) {
        return v[i].re == static_cast<float>(Real(i)) && v[i].im == static_cast<float>(Imag(i));
    }
};
template <>
struct Kind<VecCplx64> {
    static constexpr const char* NAME = "VecCplx64";
    static constexpr int CODE = 100;
    static void Set(VecCplx64& v, int i) { v[i] = {Real(i), Imag(i)}; }
    static void Encode(Bytes& b, int i) {
        PutDouble(b, Real(i));
        PutDouble(b, Imag(i));
    }
    // Exact comparison is intended: a round trip must return the same values bit for bit, so no
    // tolerance is allowed.
    static bool Same(const VecCplx64& v, int i) { return v[i].re == Real(i) && v[i].im == Imag(i); }
};

// The 108-byte header as the format lays it out (padding written as zeros).
Bytes HeaderBytes(const std::string& className, int code, int length, float v1 = 0, float v2 = 0, float v3 = 0) {
    // The title field is 64 bytes at offset 0, filled with zeros first so that the text ends in a
    // zero byte. The copy has no length check, so class name and length text together must stay
    // below 64 characters.
    Bytes b(64, 0);
    const std::string title = className + ", length=" + std::to_string(length);
    std::memcpy(b.data(), title.data(), title.size());
    b.push_back(0x1A);
    // Three padding bytes after the marker at offset 64 bring the next field to offset 68, a
    // multiple of 4.
    b.insert(b.end(), 3, 0);
    // The version goes to offset 68, the class code to 72 and the length to 76. The PatchInt32
    // calls in the tests rely on these offsets, so a change of layout here must be carried over to
    // them.
    PutLE(b, 1, 4);
    PutLE(b, static_cast<std::uint32_t>(code), 4);
    PutLE(b, static_cast<std::uint32_t>(length), 4);
    PutFloat(b, v1);
    PutFloat(b, v2);
    PutFloat(b, v3);
    // The three floats end at offset 92; 16 more zeros complete the 108 bytes.
    b.insert(b.end(), 16, 0);
    return b;
}

template <typename V>
V Filled(int n) {
    V v(n);
    for (int i = 0; i < n; ++i) Kind<V>::Set(v, i);
    return v;
}

// Encodes elements first to first + count - 1 by their original index, so a window of a longer
// vector can be described without building that vector.
template <typename V>
Bytes SampleBytes(int first, int count) {
    Bytes b;
    for (int i = first; i < first + count; ++i) Kind<V>::Encode(b, i);
    return b;
}

// Runs f and gives the code of the DSPLException it raised (0: none); the
// error must come from the storage module.
int StorageErrorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const DSPLException& e) {
        // A non-fatal check, because the fatal gtest macros cannot be used in a function that
        // returns a value. The code is still returned, so the caller's comparison runs as well.
        // Exceptions of other types pass through and fail the test.
        EXPECT_NE(std::strstr(e.GetFileName(), "infra/VectorStorage"), nullptr) << e.GetFileName();
        return e.GetErrorCode();
    }
    return 0;
}

// Overwrites four bytes in place, low byte first. Going through the unsigned type makes -1 become
// ff ff ff ff. The offset is not checked: offset + 3 must lie inside the buffer.
void PatchInt32(Bytes& b, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

template <typename V>
class VectorFile : public testing::Test {
protected:
    ScratchFolder folder;
};
using FloatVectors = testing::Types<VecReal32, VecReal64, VecCplx32, VecCplx64>;
TYPED_TEST_SUITE(VectorFile, FloatVectors);

TYPED_TEST(VectorFile, StoreWritesHeaderAndSamplesByteForByte) {
    using V = TypeParam;
    // One path serves all three sizes, so each Store after the first has to replace an existing
    // file.
    for (int n : {1, 5, 37}) {
        const std::string path = this->folder.File("v.bin");
        Filled<V>(n).Store(path.c_str());
        Bytes want = HeaderBytes(Kind<V>::NAME, Kind<V>::CODE, n);
        const Bytes samples = SampleBytes<V>(0, n);
        want.insert(want.end(), samples.begin(), samples.end());
        EXPECT_EQ(ReadBytes(path), want) << n;

        // Starts with 3 elements, a size that none of the files has, so Load must shrink it for n
        // = 1 and grow it for 5 and 37.
        V back(3);
        back.Load(path.c_str());
        ASSERT_EQ(back.GetSize(), n);
        for (int i = 0; i < n; ++i) EXPECT_TRUE(Kind<V>::Same(back, i)) << i;
    }
}

TYPED_TEST(VectorFile, StoreWritesTheVisibleWindowOnly) {
    using V = TypeParam;
    V v = Filled<V>(10);
    // Leaves five elements starting at index 2, so the file must hold the original samples 2 to 6
    // and announce length 5, not 10.
    ASSERT_TRUE(v.Truncate(2, 5));
    const std::string path = this->folder.File("w.bin");
    v.Store(path.c_str());
    Bytes want = HeaderBytes(Kind<V>::NAME, Kind<V>::CODE, 5);
    const Bytes samples = SampleBytes<V>(2, 5);
    want.insert(want.end(), samples.begin(), samples.end());
    EXPECT_EQ(ReadBytes(path), want);
}

TYPED_TEST(VectorFile, EmptyVectorGivesBareHeaderAndLoadsEmpty) {
    using V = TypeParam;
    const std::string path = this->folder.File("e.bin");
    V().Store(path.c_str());
    EXPECT_EQ(ReadBytes(path), HeaderBytes(Kind<V>::NAME, Kind<V>::CODE, 0));
    // Starts with four elements, so a final size of 0 shows that loading a zero length really
    // clears the vector.
    V back = Filled<V>(4);
    back.Load(path.c_str());
    EXPECT_EQ(back.GetSize(), 0);
}

TYPED_TEST(VectorFile, StoreNoHeaderWritesTheSamplesAlone) {
    using V = TypeParam;
    const std::string path = this->folder.File("raw.bin");
    Filled<V>(9).StoreNoHeader(path.c_str());
    EXPECT_EQ(ReadBytes(path), SampleBytes<V>(0, 9));
    // Writes over the nine samples just stored. The file must end up empty, which fails if the old
    // content is not cut off.
    V().StoreNoHeader(path.c_str());
    EXPECT_TRUE(ReadBytes(path).empty());
}

TYPED_TEST(VectorFile, BytesAfterTheLastSampleAreIgnored) {
    using V = TypeParam;
    const std::string path = this->folder.File("tail.bin");
    Bytes file = HeaderBytes(Kind<V>::NAME, Kind<V>::CODE, 4);
    const Bytes samples = SampleBytes<V>(0, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    // Five bytes are more than one whole VecReal32 sample, so the count has to come from the
    // header and not from the file size.
    file.insert(file.end(), {1, 2, 3, 4, 5});
    WriteBytes(path, file);
    V v;
    v.Load(path.c_str());
    ASSERT_EQ(v.GetSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Kind<V>::Same(v, i));
}

// Every refused file leaves the loading vector empty and raises its code.
TYPED_TEST(VectorFile, RefusedFilesRaiseTheirCodeAndLeaveTheVectorEmpty) {
    using V = TypeParam;
    // A valid file of six elements. The damaged cases below change one thing in a copy of it, so
    // each error can be traced to a single cause.
    Bytes good = HeaderBytes(Kind<V>::NAME, Kind<V>::CODE, 6);
    const Bytes samples = SampleBytes<V>(0, 6);
    good.insert(good.end(), samples.begin(), samples.end());
    // Picks a code that belongs to another of the vector classes, so the refusal is about a wrong
    // class and not an unknown number.
    const int otherCode = Kind<V>::CODE == 103 ? 101 : 103;

    struct Case {
        const char* what;
        std::function<Bytes()> file;  // null: no file at all
        int code;
    };
    // Versions 0 and 2 lie on either side of the accepted 1. Length 7 is one element more than the
    // file holds: for VecReal32 it needs 136 bytes where 132 exist.
    const Case cases[] = {
        {"missing file", nullptr, 13001},
        {"empty file", [] { return Bytes(); }, 13002},
        {"header cut at 107 bytes", [&] { return Bytes(good.begin(), good.begin() + 107); }, 13002},
        {"one sample byte short", [&] { return Bytes(good.begin(), good.end() - 1); }, 13002},
        {"version 2", [&] { Bytes b = good; PatchInt32(b, 68, 2); return b; }, 13004},
        {"version 0", [&] { Bytes b = good; PatchInt32(b, 68, 0); return b; }, 13004},
        {"other class", [&] { Bytes b = good; PatchInt32(b, 72, otherCode); return b; }, 13005},
        {"negative length", [&] { Bytes b = good; PatchInt32(b, 76, -1); return b; }, 13002},
        {"length beyond the file", [&] { Bytes b = good; PatchInt32(b, 76, 7); return b; }, 13002},
        {"hostile length", [&] { Bytes b = good; PatchInt32(b, 76, 0x7fffffff); return b; }, 13002},
    };
    for (const Case& c : cases) {
        const std::string path = this->folder.File("bad.bin");
        // Clears what the previous case left behind, so a case without a file works at any
        // position in the table.
        std::remove(path.c_str());
        if (c.file) WriteBytes(path, c.file());
        V v(2);  // a small buffer: a refused count must not grow it
        EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str()); }), c.code) << c.what;
        EXPECT_EQ(v.GetSize(), 0) << c.what;
        // A buffer sized from the announced 0x7fffffff elements would take about 8 GB even for
        // VecReal32, so the count must be checked before memory is reserved.
        EXPECT_LE(v.GetCapacity(), 2) << c.what;
    }
}

TYPED_TEST(VectorFile, OnlyRegularFilesAreRead) {
    using V = TypeParam;
    V v = Filled<V>(3);
    // Held in a local string so that the pointer from c_str() stays valid during the calls. The
    // member needs this-> because the fixture is a base class that depends on the template
    // parameter.
    const std::string folder = this->folder.Path().string();
    EXPECT_EQ(StorageErrorCode([&] { v.Load(folder.c_str()); }), 13001);
    EXPECT_EQ(v.GetSize(), 0);
    EXPECT_EQ(StorageErrorCode([&] { v.Store(folder.c_str()); }), 13001);
    EXPECT_EQ(StorageErrorCode([&] { v.StoreNoHeader(this->folder.File("no/such/folder/x.bin").c_str()); }), 13001);
    // A pipe has no size to check a count against: refused at once, without
    // waiting for a writer.
    const std::string fifo = this->folder.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a regression here may
    // show as a hanging test rather than a failed one.
    EXPECT_EQ(StorageErrorCode([&] { v.Load(fifo.c_str()); }), 13001);
}

TYPED_TEST(VectorFile, IncompleteWritesRaise13003) {
    using V = TypeParam;
    // /dev/full opens, and every write to it fails for lack of space.
    EXPECT_EQ(StorageErrorCode([] { Filled<V>(4).Store("/dev/full"); }), 13003);
    // An empty vector still has its header to write, so the failure must be reported even with no
    // samples.
    EXPECT_EQ(StorageErrorCode([] { V().Store("/dev/full"); }), 13003);
    // Four elements are a very small write. If output is buffered, the failure may appear only on
    // flush or close, and it has to be reported from there too.
    EXPECT_EQ(StorageErrorCode([] { Filled<V>(4).StoreNoHeader("/dev/full"); }), 13003);
}

// A plain fixture for tests bound to particular classes; the typed one above would repeat them for
// all four.
class VectorFileOneClass : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(VectorFileOneClass, ThousandElementReal64File) {
    const std::string path = folder.File("r64.bin");
    Filled<VecReal64>(1000).Store(path.c_str());
    const Bytes got = ReadBytes(path);
    // The 108 header bytes plus 1000 samples of 8 bytes. The expectations here are literals and do
    // not use HeaderBytes, so they also guard against a mistake in that helper.
    ASSERT_EQ(got.size(), 108u + 8000u);
    const char title[] = "VecReal64, length=1000";
    EXPECT_EQ(std::memcmp(got.data(), title, sizeof title), 0);  // with its zero byte
    // The title is 22 characters, so with its zero byte it fills 0 to 22, and bytes 23 to 63 must
    // be zero.
    for (std::size_t i = sizeof title; i < 64; ++i) EXPECT_EQ(got[i], 0) << i;
    EXPECT_EQ(got[72], 101);
    EXPECT_EQ(got[73] | got[74] | got[75], 0);
}

TEST_F(VectorFileOneClass, Real32FileIntoReal64IsRefused) {
    const std::string path = folder.File("r32.bin");
    Filled<VecReal32>(5).Store(path.c_str());
    VecReal64 v = Filled<VecReal64>(8);
    // Five floats occupy 20 bytes, while five doubles would need 40. Code 13005 instead of 13002
    // therefore shows that the class is checked before the sample size.
    EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str()); }), 13005);
    EXPECT_EQ(v.GetSize(), 0);
}

TEST_F(VectorFileOneClass, Cplx32StoreWithValuesAndHeaderReader) {
    const std::string path = folder.File("c32.bin");
    const VecCplx32 source = Filled<VecCplx32>(12);
    source.Store(path.c_str(), 1.5f, -2.0f, 0.25f);
    Bytes want = HeaderBytes("VecCplx32", 102, 12, 1.5f, -2.0f, 0.25f);
    const Bytes samples = SampleBytes<VecCplx32>(0, 12);
    want.insert(want.end(), samples.begin(), samples.end());
    EXPECT_EQ(ReadBytes(path), want);

    VecCplx32 untouched = Filled<VecCplx32>(3);
    // An impossible length as the starting value, so the 12 read below must come from the file.
    int length = -5;
    float v1 = 0, v2 = 0, v3 = 0;
    // This overload reads the header alone: the vector keeps its own three elements although the
    // file announces twelve.
    untouched.Load(path.c_str(), length, v1, v2, v3);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(v1, 1.5f);
    EXPECT_EQ(v2, -2.0f);
    EXPECT_EQ(v3, 0.25f);
    ASSERT_EQ(untouched.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Kind<VecCplx32>::Same(untouched, i));
}

TEST_F(VectorFileOneClass, HeaderReaderSetsTheValuesBeforeItRefuses) {
    const std::string path = folder.File("c32v2.bin");
    Bytes file = HeaderBytes("VecCplx32", 102, 0, 7.0f, 8.0f, 9.0f);
    PatchInt32(file, 68, 2);
    WriteBytes(path, file);
    VecCplx32 v = Filled<VecCplx32>(2);
    // An arbitrary starting value. It must survive the refused calls, whereas the three floats are
    // overwritten by the values in the file.
    int length = 44;
    float v1 = 0, v2 = 0, v3 = 0;
    EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str(), length, v1, v2, v3); }), 13004);
    EXPECT_EQ(length, 44);
    EXPECT_EQ(v1, 7.0f);
    EXPECT_EQ(v2, 8.0f);
    EXPECT_EQ(v3, 9.0f);
    EXPECT_EQ(v.GetSize(), 2);

    WriteBytes(path, HeaderBytes("VecReal32", 103, 0, 1.0f, 2.0f, 3.0f));
    EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str(), length, v1, v2, v3); }), 13005);
    EXPECT_EQ(length, 44);
    EXPECT_EQ(v3, 3.0f);
    EXPECT_EQ(StorageErrorCode([&] { v.Load(folder.File("none.bin").c_str(), length, v1, v2, v3); }), 13001);
    // 100 bytes are fewer than the 108 of a header, so the read falls short.
    WriteBytes(path, Bytes(100, 0));
    EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str(), length, v1, v2, v3); }), 13002);
}

TEST_F(VectorFileOneClass, SliceReader) {
    const std::string path = folder.File("slice.bin");
    Filled<VecCplx32>(20).Store(path.c_str());
    VecCplx32 v;
    v.Load(path.c_str(), 15, 5);  // the last five
    ASSERT_EQ(v.GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        // Kind::Same would compare with sample i; here element i of the slice is element 15 + i of
        // the file.
        EXPECT_EQ(v[i].re, static_cast<float>(Real(15 + i)));
        EXPECT_EQ(v[i].im, static_cast<float>(Imag(15 + i)));
    }
    v.Load(path.c_str(), 3, 0);
    EXPECT_EQ(v.GetSize(), 0);

    // The file has 20 elements: 15 + 6 ends at 21, and start 20 is already past the last one. With
    // 0x7fffffff the sum of start and count exceeds the int range, so a bound check done in int
    // would overflow.
    const struct {
        int start, count;
    } refused[] = {{15, 6}, {20, 1}, {-1, 2}, {0, -1}, {0x7fffffff, 1}, {1, 0x7fffffff}};
    for (const auto& r : refused) {
        // Refilled for each case, so that the size of 0 below is the result of this refusal and
        // not left over from the one before.
        v = Filled<VecCplx32>(2);
        EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str(), r.start, r.count); }), 13002)
            << r.start << "," << r.count;
        EXPECT_EQ(v.GetSize(), 0);
    }

    // A header that announces more than the file holds: refused before any read.
    Bytes file = ReadBytes(path);
    PatchInt32(file, 76, 1000000);
    WriteBytes(path, file);
    VecCplx32 small(2);
    // Elements 0 to 499999 lie within the announced million, yet the file holds just 20. The
    // request must be measured against the real file size, and the capacity of 2 shows that
    // nothing was allocated for it.
    EXPECT_EQ(StorageErrorCode([&] { small.Load(path.c_str(), 0, 500000); }), 13002);
    EXPECT_EQ(small.GetCapacity(), 2);
    v.Load(path.c_str(), 18, 2);  // what the file does hold still reads
    EXPECT_EQ(v.GetSize(), 2);

    // Changes the class code to that of VecCplx64. The vector still holds two elements from the
    // load above, so the refusal has to clear them.
    PatchInt32(file, 72, 100);
    WriteBytes(path, file);
    EXPECT_EQ(StorageErrorCode([&] { v.Load(path.c_str(), 0, 1); }), 13005);
    EXPECT_EQ(v.GetSize(), 0);
}

}  // namespace
}  // namespace DSPL
