// Whole-vector rearrangement: conversions with their rounding, ranges and
// counts of -1, concatenation onto the destination itself, gathering,
// repetition, decimation and stuffing with a phase, the deletion-list rules
// and reversal.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {

namespace {

using VecTest::Elements;
using VecTest::I32;
using VecTest::R32;

}  // namespace

// Runs each rearrangement on short literal vectors and compares the whole result, size included.
// The operations write to a destination passed first and resize it, except Insert, which
// overwrites part of a vector that keeps its size, and the in-place DeleteElement and Flip. Ranges
// are given as a start and a count, where -1 means up to the end and 0 means nothing. One test
// repeats the operations with the destination as its own source, which must give the same results
// as separate vectors.
TEST(VecUtils, ConvertRoundsTruncatesAndSaturates) {
    VecInt32 ints;
    // Conversion to int drops the fraction towards zero and clamps what does not fit; a bare cast
    // of 3e10 would be undefined in C++.
    VecUtils::Convert(ints, R32({2.9f, -2.9f, 3e10f, -3e10f}));
    EXPECT_EQ(Elements(ints), (std::vector<int>{2, -2, 2147483647, -2147483647 - 1}));

    VecReal64 d(3);
    d[0] = 0.1;
    d[1] = -1e300;
    d[2] = 16777217.0;
    VecReal32 f;
    VecUtils::Convert(f, d);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[2], 16777216.0f);  // nearest float
    VecInt32 fromD;
    VecUtils::Convert(fromD, d);
    // The lowest int is written as -2147483647 - 1 because 2147483648 is not an int literal.
    EXPECT_EQ(fromD[1], -2147483647 - 1);

    VecReal64 wide;
    VecUtils::Convert(wide, I32({2147483647, -5}));
    EXPECT_EQ(wide[0], 2147483647.0);
    VecReal32 narrow;
    VecUtils::Convert(narrow, I32({16777217}));
    EXPECT_EQ(narrow[0], 16777216.0f);

    VecCplx64 c64(2);
    c64[0] = {0.1, -0.2};
    c64[1] = {3.0, 4.0};
    VecCplx32 c32;
    VecUtils::Convert(c32, c64);
    ASSERT_EQ(c32.GetSize(), 2);
    EXPECT_EQ(c32[0].re, 0.1f);
    EXPECT_EQ(c32[0].im, -0.2f);
    VecCplx64 back;
    VecUtils::Convert(back, c32);
    EXPECT_EQ(back[1].im, 4.0);
    EXPECT_EQ(back[0].re, static_cast<double>(0.1f));

    // An empty source empties the destination, which held two elements.
    VecUtils::Convert(c32, VecCplx64());
    EXPECT_EQ(c32.GetSize(), 0);
}

TEST(VecUtils, ConcatPrependAppendCopyInsert) {
    VecReal32 out;
    VecUtils::Concat(out, R32({1, 2}), R32({3}));
    EXPECT_EQ(Elements(out), (std::vector<float>{1, 2, 3}));
    // From 1 to the end gives 2, 3, and the count of 0 takes nothing from the second source.
    VecUtils::Concat(out, R32({1, 2, 3}), 1, -1, R32({7, 8}), 0, 0);
    EXPECT_EQ(Elements(out), (std::vector<float>{2, 3}));
    VecUtils::Concat(out, R32({1, 2, 3}), 0, 1, R32({7, 8, 9}), 1, -1);
    EXPECT_EQ(Elements(out), (std::vector<float>{1, 8, 9}));

    VecReal32 v = R32({1, 2});
    // The destination grows while it is also the source, so its two old elements must be read
    // before their buffer is given up.
    VecUtils::Append(v, v);
    EXPECT_EQ(Elements(v), (std::vector<float>{1, 2, 1, 2}));
    v = R32({1, 2});
    VecUtils::Prepend(v, R32({9}));
    EXPECT_EQ(Elements(v), (std::vector<float>{9, 1, 2}));
    VecUtils::Prepend(v, v);
    EXPECT_EQ(Elements(v), (std::vector<float>{9, 1, 2, 9, 1, 2}));

    VecUtils::Copy(out, R32({1, 2, 3, 4, 5}), 2, -1);
    EXPECT_EQ(Elements(out), (std::vector<float>{3, 4, 5}));
    VecUtils::Copy(out, R32({1, 2, 3, 4, 5}), 1, 2);
    EXPECT_EQ(Elements(out), (std::vector<float>{2, 3}));

    VecReal32 target = R32({0, 0, 0, 0});
    // Arguments are the target position, source, source start and count. The elements are
    // overwritten, not pushed aside, so the size stays 4.
    VecUtils::Insert(target, 1, R32({7, 8}), 0, 2);
    EXPECT_EQ(Elements(target), (std::vector<float>{0, 7, 8, 0}));
    VecUtils::Insert(target, 0, R32({5, 6}), 1, -1);
    EXPECT_EQ(Elements(target), (std::vector<float>{6, 7, 8, 0}));
    VecUtils::Insert(target, 0, R32({5}), 0, 0);
    EXPECT_EQ(Elements(target), (std::vector<float>{6, 7, 8, 0}));

    VecInt32 iout;
    VecUtils::Concat(iout, I32({1}), I32({2, 3}));
    EXPECT_EQ(Elements(iout), (std::vector<int>{1, 2, 3}));

    VecCplx64 ca(1), cb(1), cout;
    ca[0] = {1, 2};
    cb[0] = {3, 4};
    VecUtils::Concat(cout, ca, cb);
    ASSERT_EQ(cout.GetSize(), 2);
    EXPECT_EQ(cout[1].im, 4.0);
}

TEST(VecUtils, GatherAndDuplicate) {
    VecReal32 out;
    // out[k] is source[index[k]], so an index may repeat and need not ascend.
    VecUtils::CopyByIndex(out, R32({10, 20, 30}), I32({2, 0, 2}));
    EXPECT_EQ(Elements(out), (std::vector<float>{30, 10, 30}));
    // Each element is repeated next to itself: 1, 1, 1, 2, 2, 2 and not 1, 2, 1, 2, 1, 2.
    VecUtils::Duplicate(out, R32({1, 2}), 3);
    EXPECT_EQ(Elements(out), (std::vector<float>{1, 1, 1, 2, 2, 2}));
    VecUtils::Duplicate(out, R32({1, 2}), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(VecUtils, DownsampleAndUpsampleWithPhase) {
    VecReal32 ten(10);
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<float>(i);
    struct Case {
        int factor, phase;
        std::vector<float> expected;
    };
    // The phase is the first index taken: factor 3 and phase 1 take 1, 4, 7 and stop as 10 is past
    // the end. Factor 4 and phase 3 take only 3 and 7.
    const Case cases[] = {
        {3, 1, {1, 4, 7}}, {3, 0, {0, 3, 6, 9}}, {3, 2, {2, 5, 8}}, {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {4, 3, {3, 7}},
    };
    for (const Case& c : cases) {
        VecReal32 out;
        VecUtils::Downsample(out, ten, c.factor, c.phase);
        EXPECT_EQ(Elements(out), c.expected) << "factor " << c.factor << " phase " << c.phase;
    }

    VecReal32 up;
    // The result has 2 * 3 = 6 elements, with source element k at 3k + 1 and zeros elsewhere.
    VecUtils::Upsample(up, R32({5, 6}), 3, 1);
    EXPECT_EQ(Elements(up), (std::vector<float>{0, 5, 0, 0, 6, 0}));

    VecCplx32 c(2), cup;
    c[0] = {1, 2};
    c[1] = {3, 4};
    VecUtils::Upsample(cup, c, 2, 0);
    ASSERT_EQ(cup.GetSize(), 4);
    EXPECT_EQ(cup[2].im, 4.0f);
    EXPECT_EQ(cup[3].re, 0.0f);
}

TEST(VecUtils, DeleteElementListRules) {
    struct Case {
        std::vector<int> list;
        std::vector<float> expected;
    };
    // The results fit one forward walk that waits for a single list entry at a time. After 3 is
    // deleted, the entry 1 lies behind the walk and can no longer match; a leading -1 never
    // matches, so the 2 after it deletes nothing either.
    const Case cases[] = {
        {{1, 3}, {0, 2, 4}},       // ascending list
        {{3, 1}, {0, 1, 2, 4}},    // a descending entry ends the list
        {{1, 1, 3}, {0, 2, 3, 4}}, // a repeated entry ends the list
        {{-1, 2}, {0, 1, 2, 3, 4}},// a negative first entry is never reached
        {{4, 9}, {0, 1, 2, 3}},    // entries beyond the end delete nothing
        {{}, {0, 1, 2, 3, 4}},
        {{0, 1, 2, 3, 4}, {}},     // everything listed: empty
    };
    for (const Case& c : cases) {
        VecReal32 v = R32({0, 1, 2, 3, 4});
        VecInt32 list(static_cast<int>(c.list.size()));
        for (std::size_t i = 0; i < c.list.size(); ++i) list[static_cast<int>(i)] = c.list[i];
        VecUtils::DeleteElement(v, list);
        EXPECT_EQ(Elements(v), c.expected);
        // Deleting closes the gaps inside the same buffer, even when nothing is left.
        EXPECT_EQ(v.GetCapacity(), 5);
    }
    VecInt32 iv = I32({7, 8, 9});
    VecUtils::DeleteElement(iv, 1);
    EXPECT_EQ(Elements(iv), (std::vector<int>{7, 9}));
}

TEST(VecUtils, FlipReversesTheWindowOnly) {
    VecReal32 v = R32({1, 2, 3, 4, 5});
    // The window now shows 2, 3, 4, while 1 and 5 stay in the buffer on either side.
    v.Trim(1, 3);
    VecUtils::Flip(v);
    EXPECT_EQ(Elements(v), (std::vector<float>{4, 3, 2}));
    // Growing back to 5 brings the hidden elements into view again and shows that Flip did not
    // move them.
    v.Resize(5);
    EXPECT_EQ(Elements(v), (std::vector<float>{1, 4, 3, 2, 5}));
    VecInt32 iv = I32({1, 2, 3});
    VecUtils::Flip(iv);
    EXPECT_EQ(Elements(iv), (std::vector<int>{3, 2, 1}));
}

TEST(VecUtils, DestinationThatIsAlsoTheSource) {
    // The same results as with distinct vectors, whether or not the
    // destination's buffer is large enough to be kept.
    VecReal32 v = R32({1, 2, 3, 4, 5});
    VecUtils::Copy(v, v, 1, -1);
    EXPECT_EQ(Elements(v), (std::vector<float>{2, 3, 4, 5}));
    VecUtils::Concat(v, v, R32({9}));
    EXPECT_EQ(Elements(v), (std::vector<float>{2, 3, 4, 5, 9}));
    // The source has to end up one place further right, so writing the new first element before
    // the old ones are saved would lose them.
    VecUtils::Concat(v, R32({0}), v);
    EXPECT_EQ(Elements(v), (std::vector<float>{0, 2, 3, 4, 5, 9}));
    VecUtils::Downsample(v, v, 2, 1);
    EXPECT_EQ(Elements(v), (std::vector<float>{2, 4, 9}));
    VecUtils::CopyByIndex(v, v, I32({2, 2, 0, 1}));
    EXPECT_EQ(Elements(v), (std::vector<float>{9, 9, 2, 4}));
    // Source 0..2 and target 1..3 overlap. Copying forwards one by one would spread the first 9
    // and end in 9, 9, 9, 9 instead of 9, 9, 9, 2.
    VecUtils::Insert(v, 1, v, 0, 3);
    EXPECT_EQ(Elements(v), (std::vector<float>{9, 9, 9, 2}));
    VecUtils::Duplicate(v, v, 2);
    EXPECT_EQ(Elements(v), (std::vector<float>{9, 9, 9, 9, 9, 9, 2, 2}));
    VecReal32 u = R32({1, 2});
    VecUtils::Upsample(u, u, 2, 0);
    EXPECT_EQ(Elements(u), (std::vector<float>{1, 0, 2, 0}));
}

TEST(VecUtils, SizesBeyondTheIntRangeReportAnAllocationFailure) {
    VecReal32 out;
    // Anything printed on the way to the exception is caught and dropped; only the code matters
    // here.
    testing::internal::CaptureStdout();
    int code = 0;
    try {
        // 2 * 2^30 = 2^31 is one more than the largest int, so the size must be checked before it
        // is narrowed; wrapped, it would be negative.
        VecUtils::Duplicate(out, R32({1, 2}), 1 << 30);
    } catch (const DSPLException& e) {
        code = e.GetErrorCode();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, DSPL_ERR_MEMORY_ALLOCATION);
    EXPECT_EQ(out.GetSize(), 0);
}

}  // namespace DSPL
