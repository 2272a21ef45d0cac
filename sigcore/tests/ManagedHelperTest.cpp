// Binding layer copies between the managed arrays and the native vectors:
// counts, starts and slices in both directions, the two-argument copy of an
// array whose storage is longer than its Count, bit-exact unsigned to
// signed copies, boxed ints, and the argument checks (null arrays, ranges,
// arrays too short) with nothing copied on a refusal.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::VYX {
using DSPLWrapper::Helper;

namespace {

// Every element equals its own index, so the values in a copied slice tell which source positions
// were taken.
DSPL::VecReal32 Ramp(int n) {
    DSPL::VecReal32 v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i);
    return v;
}

// Reads Count() elements and ignores any longer storage behind them, so one comparison with an
// expected vector checks both the length and the values.
template <class T>
std::vector<T> Items(const Shared::VYXArray<T>& a) {
    std::vector<T> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(a[i]);
    return out;
}

// The general form for the native vectors. Overload resolution prefers the more specialised form
// above for a VYXArray, so only types without that match arrive here, and these report their
// length through GetSize(). The element type is taken from operator[] with reference and const
// removed, which gives a plain std::vector.
template <class V>
auto Items(const V& v) {
    std::vector<std::remove_cvref_t<decltype(v[0])>> out;
    for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
    return out;
}

// SetCount runs before the loop because operator[] writes into existing elements and does not
// append.
template <class T>
Shared::VYXArray<T> ArrayOf(std::initializer_list<T> items) {
    Shared::VYXArray<T> a;
    a.SetCount(static_cast<int>(items.size()));
    int i = 0;
    for (const T& x : items) a[i++] = x;
    return a;
}

}  // namespace

TEST(ManagedHelper, NativeToManagedCountsAndSlices) {
    const DSPL::VecReal32 v = Ramp(10);
    struct Case {
        const char* what;
        std::function<void(Shared::FloatArray*)> copy;
        std::vector<float> expected;
    };
    // With a native source the range is clipped to the vector, not refused. The result has
    // min(count, size - start) elements: start 8 and count 4 on 10 elements give min(4, 2) = 2,
    // hence {8, 9}. A start at or past the end leaves no elements and is still no error.
    const Case cases[] = {
        {"whole", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"count 4", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 4); }, {0, 1, 2, 3}},
        {"count beyond the size", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 12); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"start 8 count 4", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 8, 4); }, {8, 9}},
        {"start 3 count 2", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 3, 2); }, {3, 4}},
        {"start at the end", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 10, 4); }, {}},
        {"start beyond the end", [&](Shared::FloatArray* a) { Helper::CopyFloat(v, a, 15, 4); }, {}},
    };
    for (const Case& c : cases) {
        // The target begins with twelve elements, more than any case produces. The copy must
        // therefore shrink Count as well as write values, or leftover -1 entries would appear in
        // the comparison.
        Shared::FloatArray a = ArrayOf<float>({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        c.copy(&a);
        EXPECT_EQ(Items(a), c.expected) << c.what;
    }
    DSPL::VecReal64 d(5);
    d[4] = 4.5;
    Shared::DoubleArray da;
    // Start 3 with count 9 on five elements is cut to two: the untouched d[3], which is zero from
    // construction, and d[4] = 4.5.
    Helper::CopyDouble(d, &da, 3, 9);
    EXPECT_EQ(Items(da), (std::vector<double>{0.0, 4.5}));
}

TEST(ManagedHelper, IQToAnOffsetKeepsTheElementsBeforeIt) {
    DSPL::VecCplx32 v(3);
    for (int i = 0; i < 3; ++i) v[i] = {static_cast<float>(i), static_cast<float>(-i)};
    Shared::IQArray a = ArrayOf<Shared::IQ>({{9, 9}, {8, 8}, {7, 7}, {6, 6}, {5, 5}, {4, 4}});
    // Here the numbers are the count and then the start in the managed array, whereas the float
    // copy from a native vector takes a start in the vector and then a count. Count 2 at start 1
    // puts v[0] and v[1] into a[1] and a[2], and Count drops from 6 to 1 + 2 = 3.
    Helper::CopyIQ32(v, &a, 2, 1);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0].I, 9.0f);
    EXPECT_EQ(a[1].I, 0.0f);
    EXPECT_EQ(a[2].I, 1.0f);
    EXPECT_EQ(a[2].Q, -1.0f);
    // Count 5 is cut to the three elements of v, so Count becomes 4 + 3 = 7. Index 3 lies between
    // the old Count of 3 and the new start; it once held {6, 6}, so reading zero there shows that
    // growing the array clears the elements it takes in again.
    Helper::CopyIQ32(v, &a, 5, 4);
    ASSERT_EQ(a.Count(), 7) << "Count = start + min(count, size)";
    EXPECT_EQ(a[2].I, 1.0f);
    EXPECT_EQ(a[3].I, 0.0f) << "an element past the earlier Count comes back zero";
    EXPECT_EQ(a[6].I, 2.0f);
}

TEST(ManagedHelper, ManagedToNativeCopiesCountElementsNotTheWholeStorage) {
    Shared::IQArray a = ArrayOf<Shared::IQ>({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}});
    a.SetCount(3);
    // Guards the premise of the test: lowering Count must leave the storage longer than Count,
    // otherwise a copy of the whole storage would give the same result as a copy of Count
    // elements.
    ASSERT_GT(a.InnerArray().Length(), a.Count());
    DSPL::VecCplx32 v;
    Helper::CopyIQ32(&a, v);
    ASSERT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v[2].re, 5.0f);
    EXPECT_EQ(v[2].im, 6.0f);

    Shared::FloatArray f = ArrayOf<float>({0, 1, 2, 3, 4, 5});
    DSPL::VecReal32 slice;
    // Start 2 and count 3 select f[2] to f[4]. Different numbers are used so that exchanging the
    // two arguments would give another slice.
    Helper::CopyFloat(&f, slice, 2, 3);
    EXPECT_EQ(Items(slice), (std::vector<float>{2, 3, 4}));
    Shared::IQDoubleArray q = ArrayOf<Shared::IQDouble>({{0.5, -0.5}, {1.5, -1.5}});
    DSPL::VecCplx64 c;
    Helper::CopyIQ64(&q, c, 1, 1);
    ASSERT_EQ(c.GetSize(), 1);
    EXPECT_EQ(c[0].im, -1.5);
}

TEST(ManagedHelper, EveryElementTypeRoundTrips) {
    // The extremes of the 16-bit range would change if the values passed through a narrower type
    // or were saturated early.
    Shared::ShortArray s = ArrayOf<short>({-32768, 0, 32767});
    DSPL::VecInt16 vs;
    Helper::CopyShort(&s, vs);
    Shared::ShortArray s2;
    Helper::CopyShort(vs, &s2);
    EXPECT_EQ(Items(s2), Items(s));

    Shared::IntArray i = ArrayOf<int>({-5, 7, 1 << 30});
    DSPL::VecInt32 vi;
    Helper::CopyInt(&i, vi);
    Shared::IntArray i2;
    // The count form is used on the way back, so only the first two of the three elements return
    // and 1 << 30 is left out.
    Helper::CopyInt(vi, &i2, 2);
    EXPECT_EQ(Items(i2), (std::vector<int>{-5, 7}));

    Shared::UIntArray u = ArrayOf<unsigned int>({0u, 0xFFFFFFFFu, 0x80000000u});
    DSPL::VecUInt32 vu;
    Helper::CopyUInt(&u, vu);
    Shared::UIntArray u2;
    Helper::CopyUInt(vu, &u2);
    EXPECT_EQ(Items(u2), Items(u));
    // The bits are kept and only their reading changes: 0xFFFFFFFF becomes -1 and 0x80000000
    // becomes the smallest int. A conversion that saturated would give the largest int for both.
    Shared::IntArray bits;
    Helper::CopyUIntToInt(vu, &bits);
    EXPECT_EQ(Items(bits), (std::vector<int>{0, -1, static_cast<int>(0x80000000u)}));

    // 1e-300 is far below the range of float and would turn into zero if the copy went through
    // single precision.
    Shared::DoubleArray d = ArrayOf<double>({1e-300, -0.0, 3.25});
    DSPL::VecReal64 vd;
    Helper::CopyDouble(&d, vd);
    EXPECT_EQ(Items(vd), Items(d));
}

TEST(ManagedHelper, BoxedIntsIntoAGivenOrANewArray) {
    DSPL::VecInt32 v(3);
    v[0] = 4;
    v[1] = -8;
    v[2] = 15;
    // The given array may be longer than the vector. Slots 0 to 2 receive boxed ints, and slot 4
    // keeps its string because the copy neither clears nor resizes the rest.
    System::Array<System::Object> given(5);
    given[4] = std::string("kept");
    Helper::CopyInt32(v, &given);
    EXPECT_EQ(std::any_cast<int>(given[1]), -8);
    EXPECT_EQ(std::any_cast<std::string>(given[4]), "kept");

    // This overload takes the owning pointer by reference and fills it with a new array of exactly
    // the vector's size. The caller owns the result, and the pointer may start out empty.
    std::unique_ptr<System::Array<System::Object>> made;
    Helper::CopyInt32(v, made);
    ASSERT_EQ(made->Length(), 3);
    EXPECT_EQ(std::any_cast<int>((*made)[2]), 15);

    // Two slots cannot take three values. The first slot staying empty shows that the length is
    // checked before the loop, since a check at each element would already have filled it.
    System::Array<System::Object> tooShort(2);
    EXPECT_THROW(Helper::CopyInt32(v, &tooShort), System::IndexOutOfRangeException);
    EXPECT_FALSE(tooShort[0].has_value()) << "nothing written";

    DSPL::VecUInt32 u(3);
    u[2] = 0xFFFFFFFFu;
    // Exactly as many elements as the vector has is enough; the array of two below is one short.
    System::Array<unsigned int> room(3);
    Helper::CopyUInt32(u, &room);
    EXPECT_EQ(room[2], 0xFFFFFFFFu);
    System::Array<unsigned int> small(2);
    EXPECT_THROW(Helper::CopyUInt32(u, &small), System::IndexOutOfRangeException);
}

TEST(ManagedHelper, NullArraysAndRangesOutsideTheArrayAreRefused) {
    DSPL::VecReal32 v = Ramp(4);
    DSPL::VecCplx32 c(2);
    // The typed null pointers choose the overload and the direction. Each call has otherwise valid
    // arguments, so the null array is the only possible reason for the exception.
    const std::function<void()> nulls[] = {
        [&] { Helper::CopyFloat(static_cast<const Shared::FloatArray*>(nullptr), v); },
        [&] { Helper::CopyFloat(v, static_cast<Shared::FloatArray*>(nullptr)); },
        [&] { Helper::CopyFloat(v, static_cast<Shared::FloatArray*>(nullptr), 1, 1); },
        [&] { Helper::CopyIQ32(static_cast<const Shared::IQArray*>(nullptr), c, 0, 1); },
        [&] { Helper::CopyIQ32(c, static_cast<Shared::IQArray*>(nullptr), 1, 0); },
        [&] { Helper::CopyInt32(DSPL::VecInt32(1), static_cast<System::Array<System::Object>*>(nullptr)); },
        [&] { Helper::CopyUInt32(DSPL::VecUInt32(1), nullptr); },
    };
    for (const auto& call : nulls) EXPECT_THROW(call(), System::ArgumentNullException);

    Shared::FloatArray a = ArrayOf<float>({1, 2, 3});
    Shared::IQArray iq;
    // A range on a managed source must fit completely: start 1 with count 3 needs four elements
    // and a has three. This differs from a native source, where too large a count is clipped.
    // Negative starts and counts are refused in both directions, and in the last row -2 is the
    // start in the managed array.
    const std::function<void()> ranges[] = {
        [&] { Helper::CopyFloat(&a, v, 1, 3); },
        [&] { Helper::CopyFloat(&a, v, -1, 2); },
        [&] { Helper::CopyFloat(&a, v, 0, -1); },
        [&] { Helper::CopyFloat(v, &a, -1); },
        [&] { Helper::CopyFloat(v, &a, -1, 2); },
        [&] { Helper::CopyIQ32(c, &iq, 1, -2); },
    };
    for (const auto& call : ranges) EXPECT_THROW(call(), System::ArgumentOutOfRangeException);
    // Both containers were targets of refused copies and still hold their first contents, so the
    // checks run before any resize or write.
    EXPECT_EQ(Items(v), (std::vector<float>{0, 1, 2, 3})) << "a refused copy leaves the vector";
    EXPECT_EQ(Items(a), (std::vector<float>{1, 2, 3})) << "and the array";
}

}  // namespace Quvenne::RF::VYX
