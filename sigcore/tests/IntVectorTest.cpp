// Integer vectors: fill and ramp, array and text-file import, dumps, the
// comparison with a tolerance (wrapped for 32 bits), extremes, saturating
// arithmetic and compound operators, and the float conversions.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUInt32.h"
#include "sigcore/infra/VecUInt8.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

// Runs the integer vector classes on small hand-made inputs and compares the results with
// literals. File tests write into a ScratchFolder and read the text back, either raw or through
// Import. Console output is caught with gtest's stdout capture, which has to start before the dump
// and be read right after it. ErrorCode turns a failing call into its error number, so a test can
// check both the code and what the target still holds.
TEST(IntVector, SetKeepsOrResizes) {
    VecInt16 v(5);
    // Size 0 means keep the present size, so all five elements are filled; a positive size such as
    // the 3 below resizes first.
    v.Set(7, 0);
    ASSERT_EQ(v.GetSize(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 7);
    v.Set(9, 3);
    EXPECT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v[2], 9);
    VecUInt32 u;
    u.Set(4000000000u, 2);
    EXPECT_EQ(u[1], 4000000000u);
    VecUInt8 b;
    b.Set(255, 4);
    EXPECT_EQ(b[3], 255);
}

TEST(IntVector, RampWraps) {
    VecInt32 v;
    v.Ramp(4, 10, -3);
    const int expected[] = {10, 7, 4, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], expected[i]);
    // INT_MAX + 1 has to come out as INT_MIN: the ramp wraps, while Add, Mul and Sum further down
    // stop at the limits.
    v.Ramp(2, INT_MAX, 1);
    EXPECT_EQ(v[1], INT_MIN);
}

TEST(IntVector, ArrayImportAndExport) {
    const short src[] = {1, -2, 3};
    VecInt16 v;
    v.Import(src, 3);
    short back[3] = {};
    v.Export(back, 3);
    EXPECT_EQ(back[1], -2);
    const unsigned char bytes[] = {200, 1};
    VecUInt8 b;
    b.Import(bytes, 2);
    EXPECT_EQ(b[0], 200);
}

TEST(IntVector, TextImportStopsAtTheFirstBadEntry) {
    SigCoreTest::ScratchFolder dir;
    VecInt32 v;
    // Reading ends at the x, so the 5 behind it is lost but the three values before it stay.
    v.Import(dir.Write("plain.txt", "1 2 3 x 5").c_str(), false);
    ASSERT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v[2], 3);

    // With true each line is an index and a value, and only the value is stored.
    const std::string indexed = dir.Write("indexed.txt", "0 100\n1 -200\n2 400\n");
    v.Import(indexed.c_str(), true);
    ASSERT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v[1], -200);
    EXPECT_EQ(v[2], 400);

    VecInt16 s;
    // 70000 - 65536 = 4464: a value too wide for the element wraps instead of being limited, and
    // the next line is still read.
    s.Import(dir.Write("wide.txt", "0 70000\n1 -1\n").c_str(), true);
    ASSERT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s[0], 4464);  // the low 16 bits
    VecUInt32 u;
    u.Import(dir.Write("neg.txt", "-1 5").c_str(), false);
    // -1 + 2^32 = 4294967295.
    EXPECT_EQ(u[0], 4294967295u);
    // A number beyond the 32-bit range keeps its low 32 bits.
    v.Import(dir.Write("big.txt", "4294967298").c_str(), false);
    EXPECT_EQ(v[0], 2);

    VecInt16 kept = Make<VecInt16>({short{5}});
    // A missing file raises an error and leaves the vector at its old size.
    EXPECT_EQ(ErrorCode([&] { kept.Import(dir.File("missing.txt").c_str(), false); }), 13001);
    EXPECT_EQ(kept.GetSize(), 1);
}

TEST(IntVector, DumpsReadBack) {
    SigCoreTest::ScratchFolder dir;
    const VecInt16 s = Make<VecInt16>({short{-3}, short{12}});
    const std::string sp = dir.File("s.txt");
    // The layout differs by type: this 16-bit dump has an index column and is read back with true,
    // whereas the 32-bit dumps below hold one bare value per line.
    s.Dump(sp.c_str(), false);
    EXPECT_EQ(SigCoreTest::ReadText(sp), "         0        -3\n         1        12\n");
    VecInt16 back;
    back.Import(sp.c_str(), true);
    EXPECT_TRUE(back.IsEqual(s, 0));

    const VecUInt32 u = Make<VecUInt32>({3000000000u, 1u});
    const std::string up = dir.File("u.txt");
    testing::internal::CaptureStdout();
    u.Dump(up.c_str(), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n====" + up + " saved");
    EXPECT_EQ(SigCoreTest::ReadText(up), "3000000000\n1\n");

    const VecInt32 i = Make<VecInt32>({-7, 8});
    const std::string ip = dir.File("i.txt");
    i.Dump(ip.c_str(), false);
    VecInt32 iback;
    iback.Import(ip.c_str(), false);
    EXPECT_TRUE(iback.IsEqual(i, 0));
}

TEST(IntVector, ConsoleDump) {
    const VecInt32 five = Make<VecInt32>({10, 11, 12, 13, 14});
    testing::internal::CaptureStdout();
    // Two elements are shown from each end. Five exceed 2 + 2, so index 2 gives way to the dots;
    // the four bytes below fit exactly and are printed in full, as numbers rather than characters.
    five.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n [ 0]= 10\n [ 1]= 11\n.................\n [ 3]= 13\n [ 4]= 14");
    const VecUInt8 four = Make<VecUInt8>({(unsigned char)1, (unsigned char)2, (unsigned char)3, (unsigned char)250});
    testing::internal::CaptureStdout();
    four.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n [ 0]= 1\n [ 1]= 2\n [ 2]= 3\n [ 3]= 250");
}

TEST(IntVector, IsEqualWithTolerance) {
    const VecInt16 a = Make<VecInt16>({short{1}, short{5}});
    const VecInt16 b = Make<VecInt16>({short{2}, short{3}});
    // The elements differ by 1 and 2, and the limit is inclusive, so 2 is the smallest tolerance
    // that passes.
    EXPECT_FALSE(a.IsEqual(b, 1));
    EXPECT_TRUE(a.IsEqual(b, 2));
    // Different sizes are unequal whatever the tolerance.
    EXPECT_FALSE(a.IsEqual(Make<VecInt16>({short{1}}), 100));
    EXPECT_TRUE(VecInt16().IsEqual(VecInt16(), 0));
    // The difference is taken modulo 2^32, which puts 4294967295 and 0 one apart, as it does
    // INT_MAX and INT_MIN below.
    EXPECT_TRUE(Make<VecUInt32>({4294967295u}).IsEqual(Make<VecUInt32>({0u}), 1));
    // The distance is 2^31, one more than the largest tolerance an int can hold.
    EXPECT_FALSE(Make<VecInt32>({INT_MIN}).IsEqual(Make<VecInt32>({0}), INT_MAX));
    EXPECT_TRUE(Make<VecInt32>({INT_MAX}).IsEqual(Make<VecInt32>({INT_MIN}), 1));
}

TEST(IntVector, ExtremesAndSaturatedSum) {
    const VecInt16 v = Make<VecInt16>({short{30000}, short{-5}, short{30000}, short{-5}});
    EXPECT_EQ(v.Max(), 30000);
    EXPECT_EQ(v.Min(), -5);
    // The true sum is 59990, above the 16-bit maximum of 32767.
    EXPECT_EQ(v.Sum(), SHRT_MAX);
    short value = 0;
    int index = -1;
    // 30000 stands at 0 and 2; the first position is reported.
    v.Max(value, index);
    EXPECT_EQ(index, 0);
    v.Min(value, index);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Make<VecInt32>({INT_MAX, 1}).Sum(), INT_MAX);
}

TEST(IntVector, SaturatingArithmeticAndCompoundOperators) {
    VecInt16 a = Make<VecInt16>({short{30000}, short{-30000}});
    a.Add(Make<VecInt16>({short{10000}, short{-10000}}));
    EXPECT_EQ(a[0], 32767);
    EXPECT_EQ(a[1], -32768);
    VecInt16 b = Make<VecInt16>({short{30000}});
    b += short{10000};
    EXPECT_EQ(b[0], 32767);
    (b -= short{7}) *= short{2};
    // 32767 - 7 = 32760, doubled is 65520, which is limited again.
    EXPECT_EQ(b[0], 32767);
    VecInt32 c = Make<VecInt32>({3, -4});
    (c *= Make<VecInt32>({2, 2})) -= 1;
    EXPECT_EQ(c[0], 5);
    EXPECT_EQ(c[1], -9);
    // The operand is the vector itself, so each element must be doubled: 5 and -9 become 10 and
    // -18.
    c += c;
    EXPECT_EQ(c[1], -18);
    c.Mul(INT_MAX);
    EXPECT_EQ(c[0], INT_MAX);
    EXPECT_EQ(c[1], INT_MIN);
}

TEST(IntVector, FromFloatVectorsTruncatedAndSaturated) {
    VecInt32 v;
    // Fractions are cut towards zero: rounding down would give -3 for the first element.
    v = Make<VecReal32>({-2.7f, 3.9f});
    ASSERT_EQ(v.GetSize(), 2);
    EXPECT_EQ(v[0], -2);
    EXPECT_EQ(v[1], 3);
    v.Import(Make<VecReal64>({1e12, -1e12, 0.5}));
    ASSERT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v[0], INT_MAX);
    EXPECT_EQ(v[1], INT_MIN);
    EXPECT_EQ(v[2], 0);
}

}  // namespace
}  // namespace DSPL
