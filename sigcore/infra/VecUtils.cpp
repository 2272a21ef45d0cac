/*
 * Converts, joins, cuts, repeats and resamples vectors, with one template per operation that
 * macros expand into the public overloads of each class. A typical call resolves its range, works
 * out the output size, resizes the output and fills it with a VecPrimitives kernel or a plain
 * loop. Where the output may also be an input, IntoDistinct builds the result apart and assigns it
 * back. Insert and Flip instead write within the existing buffer, and DeleteElement compacts it.
 */
#include "sigcore/infra/VecUtils.h"

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecPrimitives.h"

namespace DSPL {

using Detail::VecPrimitives;

namespace {

// Resizes dst to the size of src and converts every element with prim.
template <typename D, typename S, typename E, typename F>
void ConvertWith(D& dst, const S& src, void (*prim)(const E*, F*, int)) {
    const int n = src.GetSize();
    // Has to precede dst.GetPtr, since a pointer taken earlier could refer to a buffer that Resize
    // replaced.
    dst.Resize(n);
    prim(src.GetPtr(0), dst.GetPtr(0), n);
}

// A count of -1 means up to the end: size 10 and start 4 give 6. Other counts pass through
// unchanged, negative ones included, so the callers deal with those.
inline int ToEnd(const int size, const int start, const int count) { return count == -1 ? size - start : count; }

// n * k as a vector size; a product beyond the int range is passed on as an
// impossible size, so the resize reports the allocation failure.
inline int ProductSize(int n, int k) {
    // The long long product stays exact: 50000 * 50000 is 2500000000, above the int limit, and
    // yields -1 where an int product would overflow.
    const long long m = static_cast<long long>(n) * k;
    return m > 2147483647LL ? -1 : static_cast<int>(m);
}

// Runs fill(dst) into out, through a temporary when out is also one of the
// sources: a resize of out would otherwise replace the buffer the source
// reads, or the copy would read and write overlapping ranges.
template <typename V, typename Fill>
void IntoDistinct(V& out, bool aliased, Fill fill) {
    if (!aliased) {
        fill(out);
        return;
    }
    V result;
    fill(result);
    out = result;
}

// Counts of zero or less make a part empty, and the elements of b start at index na. Append and
// Prepend pass their vector as both output and source, so they take the temporary path.
template <typename V>
void ConcatRanges(V& out, const V& a, int aStart, int aCount, const V& b, int bStart, int bCount) {
    aCount = ToEnd(a.GetSize(), aStart, aCount);
    bCount = ToEnd(b.GetSize(), bStart, bCount);
    const int na = aCount > 0 ? aCount : 0;
    const int nb = bCount > 0 ? bCount : 0;
    IntoDistinct(out, &out == &a || &out == &b, [&](V& d) {
        d.Resize(na + nb);
        if (na > 0) VecPrimitives<V>::Copy(a.GetPtr(aStart), d.GetPtr(0), na);
        if (nb > 0) VecPrimitives<V>::Copy(b.GetPtr(bStart), d.GetPtr(na), nb);
    });
}

template <typename V>
void CopyRange(V& out, const V& in, int start, int count) {
    // Unlike in ConcatRanges, a negative result is not turned into an empty range but goes to
    // Resize as it is.
    count = ToEnd(in.GetSize(), start, count);
    IntoDistinct(out, &out == &in, [&](V& d) {
        d.Resize(count);
        if (count > 0) VecPrimitives<V>::Copy(in.GetPtr(start), d.GetPtr(0), count);
    });
}

// Overwrites count elements from index at onward. Nothing is shifted and out is not resized, so at
// + count must stay within its size.
template <typename V>
void InsertRange(V& out, int at, const V& in, int start, int count) {
    count = ToEnd(in.GetSize(), start, count);
    if (count < 1) return;
    if (&out == &in) {
        // The two ranges of one vector may overlap: copy the source range out first.
        V range;
        CopyRange(range, in, start, count);
        VecPrimitives<V>::Copy(range.GetPtr(0), out.GetPtr(at), count);
        return;
    }
    VecPrimitives<V>::Copy(in.GetPtr(start), out.GetPtr(at), count);
}

// Indices are used unchecked and must lie inside in. Any order and repeats are fine: {7, 8, 9}
// with indices {2, 0, 2} gives {9, 7, 9}.
template <typename V>
void Gather(V& out, const V& in, const VecInt32& idx) {
    const int n = idx.GetSize();
    IntoDistinct(out, &out == &in, [&](V& dv) {
        dv.Resize(n);
        auto* d = dv.GetPtr(0);
        const auto* s = in.GetPtr(0);
        const int* k = idx.GetPtr(0);
        for (int i = 0; i < n; ++i) d[i] = s[k[i]];
    });
}

// Copies of an element stay together: {a, b} with k = 3 gives a a a b b b. A k of zero or less
// gives an empty vector.
template <typename V>
void Repeat(V& out, const V& in, int k) {
    const int n = in.GetSize();
    const int m = ProductSize(n, k > 0 ? k : 0);
    IntoDistinct(out, &out == &in, [&](V& dv) {
        dv.Resize(m);
        auto* d = dv.GetPtr(0);
        const auto* s = in.GetPtr(0);
        for (int i = 0; i < n && k > 0; ++i)
            for (int j = 0; j < k; ++j) d[static_cast<long long>(i) * k + j] = s[i];
    });
}

template <typename V>
void Decimate(V& out, const V& in, int factor, int phase) {
    const int n = in.GetSize();
    // Counts the positions phase, phase + factor and so on below n: for n = 10 and factor 3, phase
    // 0 gives 12 / 3 = 4 (0, 3, 6, 9) and phase 1 gives 11 / 3 = 3 (1, 4, 7). The test prevents
    // division by zero.
    const int m = factor != 0 ? (n - 1 + factor - phase) / factor : 0;
    IntoDistinct(out, &out == &in, [&](V& d) {
        d.Resize(m > 0 ? m : 0);
        int len = 0;
        int p = phase;  // the caller's phase is not advanced
        VecPrimitives<V>::Down(in.GetPtr(0), n, d.GetPtr(0), &len, factor, &p);
    });
}

template <typename V>
void Stuff(V& out, const V& in, int factor, int phase) {
    const int n = in.GetSize();
    // Each input element takes factor output places, so 4 elements with factor 3 need 12.
    const int m = ProductSize(n, factor > 0 ? factor : 0);
    IntoDistinct(out, &out == &in, [&](V& d) {
        d.Resize(m);
        int len = 0;
        int p = phase;
        VecPrimitives<V>::Up(in.GetPtr(0), n, d.GetPtr(0), &len, factor, &p);
    });
}

// Compacts the vector in one pass with a single cursor p into list, so list must be ascending,
// without duplicates and within the vector; an entry that never matches blocks those after it. For
// {a, b, c, d, e} and {1, 3}, a, c and e move to the front and j ends at 3.
template <typename T>
void DeleteListed(BaseVector<T>& v, const int* list, int listLen) {
    if (listLen <= 0) return;
    const int n = v.GetSize();
    T* d = v.GetPtr(0);
    int j = 0;
    int p = 0;
    for (int k = 0; k < n; ++k) {
        if (p < listLen && k == list[p]) {
            ++p;
            continue;
        }
        // j never exceeds k, so no element is overwritten before it has been read.
        d[j++] = d[k];
    }
    if (j == n) return;
    if (j > 0)
        v.Truncate(0, j);
    else
        v.Resize(0);  // every element listed: an empty vector, buffer kept
}

}  // namespace

// ---- conversion ----------------------------------------------------------------
void VecUtils::Convert(VecReal32& dst, const VecReal64& src) { ConvertWith(dst, src, &TargetLib::Convert_64f32f); }
void VecUtils::Convert(VecReal32& dst, const VecInt32& src) { ConvertWith(dst, src, &TargetLib::Convert_32s32f); }
void VecUtils::Convert(VecReal64& dst, const VecReal32& src) { ConvertWith(dst, src, &TargetLib::Convert_32f64f); }
void VecUtils::Convert(VecReal64& dst, const VecInt32& src) { ConvertWith(dst, src, &TargetLib::Convert_32s64f); }
void VecUtils::Convert(VecInt32& dst, const VecReal32& src) { ConvertWith(dst, src, &TargetLib::Convert_32f32s); }
void VecUtils::Convert(VecInt32& dst, const VecReal64& src) { ConvertWith(dst, src, &TargetLib::Convert_64f32s); }
// Converts the parts as 2 * n plain reals, so 3 elements become 6 values; this needs both complex
// types to store their two parts side by side.
void VecUtils::Convert(VecCplx32& dst, const VecCplx64& src) {
    const int n = src.GetSize();
    dst.Resize(n);
    TargetLib::Convert_64f32f(reinterpret_cast<const double*>(src.GetPtr(0)), reinterpret_cast<float*>(dst.GetPtr(0)), 2 * n);
}
void VecUtils::Convert(VecCplx64& dst, const VecCplx32& src) {
    const int n = src.GetSize();
    dst.Resize(n);
    TargetLib::Convert_32f64f(reinterpret_cast<const float*>(src.GetPtr(0)), reinterpret_cast<double*>(dst.GetPtr(0)), 2 * n);
}

// ---- one generic operation per family, instantiated for each class -----------
#define VECUTILS_RANGE_FAMILY(V)                                                                              \
    void VecUtils::Concat(V& out, const V& a, const V& b) { ConcatRanges(out, a, 0, -1, b, 0, -1); }          \
    void VecUtils::Concat(V& out, const V& a, int aStart, int aCount, const V& b, int bStart, int bCount) {   \
        ConcatRanges(out, a, aStart, aCount, b, bStart, bCount);                                             \
    }                                                                                                         \
    void VecUtils::Prepend(V& v, const V& w) { ConcatRanges(v, w, 0, -1, v, 0, -1); }                         \
    void VecUtils::Append(V& v, const V& w) { ConcatRanges(v, v, 0, -1, w, 0, -1); }                          \
    void VecUtils::Copy(V& out, const V& in, int start, int count) { CopyRange(out, in, start, count); }      \
    void VecUtils::Insert(V& out, int at, const V& in, int start, int count) {                                \
        InsertRange(out, at, in, start, count);                                                               \
    }                                                                                                         \
    void VecUtils::CopyByIndex(V& out, const V& in, const VecInt32& idx) { Gather(out, in, idx); }            \
    void VecUtils::DeleteElement(V& v, const VecInt32& list) { DeleteListed(v, list.GetPtr(0), list.GetSize()); } \
    void VecUtils::DeleteElement(V& v, int index) { DeleteListed(v, &index, 1); }                             \
    void VecUtils::Flip(V& v) { VecPrimitives<V>::Flip(v.GetPtr(0), v.GetSize()); }

// Separate from the range family because VecInt32 has no Down or Up primitive.
#define VECUTILS_SAMPLE_FAMILY(V)                                                                              \
    void VecUtils::Duplicate(V& out, const V& in, int k) { Repeat(out, in, k); }                              \
    void VecUtils::Downsample(V& out, const V& in, int factor, int phase) { Decimate(out, in, factor, phase); } \
    void VecUtils::Upsample(V& out, const V& in, int factor, int phase) { Stuff(out, in, factor, phase); }

// A further class needs a VecPrimitives specialization with Copy and Flip for the range family,
// plus Down and Up for the sample family, and matching declarations in VecUtils.
VECUTILS_RANGE_FAMILY(VecReal32)
VECUTILS_RANGE_FAMILY(VecReal64)
VECUTILS_RANGE_FAMILY(VecCplx32)
VECUTILS_RANGE_FAMILY(VecCplx64)
VECUTILS_RANGE_FAMILY(VecInt32)
VECUTILS_SAMPLE_FAMILY(VecReal32)
VECUTILS_SAMPLE_FAMILY(VecReal64)
VECUTILS_SAMPLE_FAMILY(VecCplx32)
VECUTILS_SAMPLE_FAMILY(VecCplx64)

#undef VECUTILS_RANGE_FAMILY
#undef VECUTILS_SAMPLE_FAMILY

}  // namespace DSPL
