// Vector sorting with the permutation index; complex vectors by magnitude.
#include <gtest/gtest.h>

#include <vector>

#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Make;

namespace {

// Sorts small vectors of each element type and checks both the sorted values and the index vector
// that tells where each value came from. Real and integer cases go through one template, while
// complex vectors are checked separately because their order comes from the magnitude.
std::vector<int> Ints(const VecInt32& v) {
    std::vector<int> r;
    for (int i = 0; i < v.GetSize(); ++i) r.push_back(v[i]);
    return r;
}

// idx[k] is the input position of the element that ends at k: sorting 3, 1, 2 upwards gives the
// index 1, 2, 0.
template <typename V>
void ExpectSorted(std::initializer_list<double> in, SortDir dir, std::vector<double> values, std::vector<int> idx) {
    V v(static_cast<int>(in.size()));
    int k = 0;
    // Adding 0 turns the element reference into a plain value, so decltype yields a type that can
    // be cast to.
    for (double x : in) v[k++] = static_cast<decltype(v[0] + 0)>(x);
    // Six old entries, more than any case has, so Sort must resize the index as well as fill it.
    VecInt32 perm = Make<VecInt32>({7, 7, 7, 7, 7, 7});
    VecUtils::Sort(v, perm, dir);
    ASSERT_EQ(v.GetSize(), static_cast<int>(values.size()));
    for (int i = 0; i < v.GetSize(); ++i) EXPECT_EQ(static_cast<double>(v[i]), values[i]) << i;
    EXPECT_EQ(Ints(perm), idx);
}

TEST(VecSort, RealAndIntegerWithIndex) {
    ExpectSorted<VecReal32>({3, 1, 2}, Ascending, {1, 2, 3}, {1, 2, 0});
    ExpectSorted<VecReal64>({3, 1, 2}, Descending, {3, 2, 1}, {0, 2, 1});
    ExpectSorted<VecInt32>({3, 1, 2}, Ascending, {1, 2, 3}, {1, 2, 0});
    // Any direction other than Ascending sorts downwards, and the two equal 8s keep their input
    // order, 1 before 3.
    ExpectSorted<VecInt32>({-5, 8, 0, 8}, static_cast<SortDir>(7), {8, 8, 0, -5}, {1, 3, 2, 0});
    ExpectSorted<VecReal64>({4.5}, Ascending, {4.5}, {0});
    ExpectSorted<VecReal32>({}, Ascending, {}, {});
}

TEST(VecSort, ComplexByMagnitude) {
    // The magnitudes are 5, 1 and 2, which puts 3 + 4i last.
    VecCplx32 v = Make<VecCplx32>({Cplx32{3, 4}, Cplx32{1, 0}, Cplx32{0, -2}});
    VecInt32 idx;
    VecUtils::Sort(v, idx, Ascending);
    EXPECT_EQ(Ints(idx), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(v[0].re, 1.0f);
    EXPECT_EQ(v[1].im, -2.0f);
    EXPECT_EQ(v[2].re, 3.0f);
    EXPECT_EQ(v[2].im, 4.0f);
    VecCplx64 w = Make<VecCplx64>({Cplx64{0, 1}, Cplx64{-6, 8}, Cplx64{2, 0}});
    VecUtils::Sort(w, Descending);
    EXPECT_EQ(w[0].re, -6.0);
    EXPECT_EQ(w[1].re, 2.0);
    EXPECT_EQ(w[2].im, 1.0);
}

}  // namespace
}  // namespace DSPL
