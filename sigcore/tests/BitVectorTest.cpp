// Bit vectors: construction, packing to and from 16-bit words (weights,
// sign repetition, the modulo rule), logical operations with the third mark,
// raw and text import and export, comparison, the dumps, and the operands
// that are refused instead of read past their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sigcore/infra/BitVector.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/tests/ScratchFolder.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Elements;
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

using Bytes = std::vector<unsigned char>;

BitVector Code(int codeLen, int codeWordLen, const Bytes& bits) {
    BitVector b;
    b.Import(bits.data(), codeLen, codeWordLen);
    return b;
}

Bytes BytesOf(const BitVector& b) {
    return Bytes(b.GetPtr(0), b.GetPtr(0) + b.GetSize());
}

TEST(BitVector, ConstructedWithDimensionsHoldsZeros) {
    const BitVector b(3, 4);
    EXPECT_EQ(b.GetCodeLen(), 3);
    EXPECT_EQ(b.GetCodeWordLen(), 4);
    EXPECT_EQ(BytesOf(b), Bytes(12, 0));
    const BitVector copy(Code(2, 2, {0, 1, 255, 1}));
    EXPECT_EQ(BytesOf(copy), (Bytes{0, 1, 255, 1}));
    BitVector assigned(5, 5);
    assigned = copy;
    EXPECT_TRUE(assigned.IsEqual(copy));
}

// Unpacking puts bit 0 of a word into the last element; for words longer
// than 16 bits the leading elements repeat the sign bit.  Packing weighs
// element c by 2^(L-1-c) modulo 2^16.
TEST(BitVector, PackingTable) {
    struct Case {
        short word;
        int len;
        Bytes bits;
    };
    const Case cases[] = {
        {5, 4, {0, 1, 0, 1}},
        {6, 4, {0, 1, 1, 0}},
        {16384, 16, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {static_cast<short>(0x8000), 16, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-1, 18, Bytes(18, 1)},
        {static_cast<short>(0x8001), 18, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {3, 1, {1}},  // a one-bit word keeps bit 0 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " in " << c.len << " bits");
        const BitVector b(Make<VecInt16>({c.word}), c.len);
        EXPECT_EQ(BytesOf(b), c.bits);
        VecInt16 back;
        b.Export(back, 1);
        const short expected = c.len >= 16 ? c.word : static_cast<short>(c.word & ((1 << c.len) - 1));
        EXPECT_EQ(Elements(back), (std::vector<short>{expected}));
    }
}

TEST(BitVector, WordsRoundTripAndPackingRules) {
    const BitVector b(Make<VecInt16>({5, 6}), 4);
    EXPECT_EQ(BytesOf(b), (Bytes{0, 1, 0, 1, 0, 1, 1, 0}));
    VecInt16 words;
    b.Export(words, 2);
    EXPECT_EQ(Elements(words), (std::vector<short>{5, 6}));

    // A 255 adds 255 times its weight; a word of no bits packs to 0.
    VecInt16 w;
    Code(1, 3, {0, 255, 1}).Export(w, 1);
    EXPECT_EQ(w[0], 511);
    Code(2, 0, {}).Export(w, 2);
    EXPECT_EQ(Elements(w), (std::vector<short>{0, 0}));

    BitVector part;
    part.Import(Make<VecInt16>({1, 2, 3}), 2, 1, 4);
    EXPECT_EQ(BytesOf(part), (Bytes{0, 0, 1, 0, 0, 0, 1, 1}));
    part.Import(Make<VecInt16>({1, 2, 3}), 2);
    EXPECT_EQ(part.GetCodeLen(), 3);
    EXPECT_EQ(BytesOf(part), (Bytes{0, 1, 1, 0, 1, 1}));
}

TEST(BitVector, LogicalOperations) {
    const BitVector a = Code(1, 4, {0, 0, 1, 1});
    const BitVector b = Code(1, 4, {0, 1, 0, 1});
    BitVector out(3, 3);
    a.And(out, a, b);
    EXPECT_EQ(BytesOf(out), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(out.GetCodeWordLen(), 4);
    BitVector().Or(out, a, b);
    EXPECT_EQ(BytesOf(out), (Bytes{0, 1, 1, 1}));
    BitVector().Xor(out, a, b);
    EXPECT_EQ(BytesOf(out), (Bytes{0, 1, 1, 0}));

    BitVector v = a;
    v.Or(b);
    EXPECT_EQ(BytesOf(v), (Bytes{0, 1, 1, 1}));
    v.And(b);
    EXPECT_EQ(BytesOf(v), (Bytes{0, 1, 0, 1}));
    v.Xor(a);
    EXPECT_EQ(BytesOf(v), (Bytes{0, 1, 1, 0}));

    // The result may be the second operand even when its shape changes.
    BitVector wide = Code(1, 6, {1, 1, 1, 1, 1, 1});
    BitVector().And(wide, a, wide);
    EXPECT_EQ(BytesOf(wide), (Bytes{0, 0, 1, 1}));
}

TEST(BitVector, NotLeavesTheThirdMark) {
    BitVector b = Code(1, 3, {0, 1, 255});
    BitVector out;
    b.Not(out, b);
    EXPECT_EQ(BytesOf(out), (Bytes{1, 0, 255}));
    b.Not();
    EXPECT_EQ(BytesOf(b), (Bytes{1, 0, 255}));
    b.Set(255);
    EXPECT_EQ(BytesOf(b), (Bytes{255, 255, 255}));
}

TEST(BitVector, ValidBitsAndComparison) {
    const BitVector b;
    for (int v : {0, 1, 255}) EXPECT_TRUE(b.IsValidBit(static_cast<unsigned char>(v))) << v;
    for (int v : {2, 254, 128}) EXPECT_FALSE(b.IsValidBit(static_cast<unsigned char>(v))) << v;
    EXPECT_TRUE(Code(1, 2, {0, 1}).IsEqual(Code(1, 2, {0, 1})));
    EXPECT_FALSE(Code(1, 2, {0, 1}).IsEqual(Code(1, 2, {1, 1})));
    EXPECT_FALSE(Code(1, 2, {0, 1}).IsEqual(Code(2, 1, {0, 1})));
    EXPECT_TRUE(BitVector().IsEqual(BitVector(0, 0)));
}

TEST(BitVector, RawExport) {
    const BitVector b = Code(3, 2, {0, 1, 1, 0, 255, 1});
    Bytes dest(4, 9);
    b.Export(dest.data(), 2);
    EXPECT_EQ(dest, (Bytes{0, 1, 1, 0}));
}

// Operands that hold fewer elements than an operation reads are refused
// with nothing written.
TEST(BitVector, ShortOperandsAreRefused) {
    BitVector big = Code(2, 2, {1, 1, 1, 1});
    const BitVector small = Code(1, 2, {0, 0});
    EXPECT_EQ(ErrorCode([&] { big.And(small); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { big.Or(small); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { big.Xor(small); }), DSPL_ERR_INVALID_PARAMETER);
    BitVector out = Code(1, 1, {1});
    EXPECT_EQ(ErrorCode([&] { big.Xor(out, big, small); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(BytesOf(big), (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(BytesOf(out), (Bytes{1}));

    const VecInt16 words = Make<VecInt16>({1, 2, 3});
    EXPECT_EQ(ErrorCode([&] { out.Import(words, 2, 2, 4); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { out.Import(words, -1, 0, 4); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { out.Import(words, 1, -1, 4); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(BytesOf(out), (Bytes{1}));
    VecInt16 w = Make<VecInt16>({7});
    EXPECT_EQ(ErrorCode([&] { big.Export(w, 3); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(Elements(w), (std::vector<short>{7}));
    Bytes dest(8, 9);
    EXPECT_EQ(ErrorCode([&] { big.Export(dest.data(), 3); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(dest, Bytes(8, 9));
}

TEST(BitVectorText, ImportPlainAndIndexed) {
    SigCoreTest::ScratchFolder dir;
    // Indexed: a row is the index and three bits; the second row is short.
    BitVector b;
    b.Import(dir.Write("indexed.txt", "0 1 0 1\n1 1 1\n").c_str(), 3, true);
    EXPECT_EQ(b.GetCodeLen(), 1);
    EXPECT_EQ(BytesOf(b), (Bytes{1, 0, 1}));

    // Plain: rows need not follow lines; values keep their low byte; the
    // incomplete last row is dropped.
    b.Import(dir.Write("plain.txt", "1 0 255\n0 1\n257 -1 2 9\n7\n").c_str(), 3, false);
    EXPECT_EQ(b.GetCodeLen(), 3);
    EXPECT_EQ(BytesOf(b), (Bytes{1, 0, 255, 0, 1, 1, 255, 2, 9}));

    b.Import(dir.Write("empty.txt", "").c_str(), 4, false);
    EXPECT_EQ(b.GetCodeLen(), 0);
}

TEST(BitVectorText, ImportFailures) {
    SigCoreTest::ScratchFolder dir;
    BitVector b = Code(1, 2, {1, 0});
    EXPECT_EQ(ErrorCode([&] { b.Import(dir.File("missing.txt").c_str(), 2, false); }), DSPL_ERR_FILE_OPEN);
    EXPECT_EQ(BytesOf(b), (Bytes{1, 0}));
    // A row of no values would never end the file: refused.
    const std::string path = dir.Write("bits.txt", "1 0\n");
    EXPECT_EQ(ErrorCode([&] { b.Import(path.c_str(), 0, false); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { b.Import(path.c_str(), -3, true); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(BytesOf(b), (Bytes{1, 0}));
}

TEST(BitVectorText, FileDump) {
    SigCoreTest::ScratchFolder dir;
    const BitVector b = Code(2, 2, {0, 1, 1, 255});
    const std::string indexed = dir.File("indexed.txt");
    b.Dump(indexed.c_str(), true, false);
    EXPECT_EQ(SigCoreTest::ReadText(indexed), "  0 0 1 \n  1 1 x \n");

    const std::string plain = dir.File("plain.txt");
    testing::internal::CaptureStdout();
    b.Dump(plain.c_str(), false, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n====" + plain + " saved");
    EXPECT_EQ(SigCoreTest::ReadText(plain), "0 1 \n1 x \n");

    // Read back: 'x' is no number, so the import stops at the row holding it.
    BitVector back;
    back.Import(indexed.c_str(), 2, true);
    EXPECT_EQ(BytesOf(back), (Bytes{0, 1}));

    EXPECT_EQ(ErrorCode([&] { b.Dump(dir.File("no/such/folder.txt").c_str(), false, false); }), DSPL_ERR_FILE_OPEN);
}

TEST(BitVectorText, ConsoleDump) {
    BitVector b(5, 2);
    b.Import(Bytes{0, 1, 1, 0, 255, 255, 1, 1, 0, 0}.data(), 5, 2);
    testing::internal::CaptureStdout();
    b.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0 1 \n1 0 \n.................\n1 1 \n0 0 ");
    testing::internal::CaptureStdout();
    b.Dump(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0 1 \n1 0 \nx x \n1 1 \n0 0 ");
}

}  // namespace
}  // namespace DSPL
