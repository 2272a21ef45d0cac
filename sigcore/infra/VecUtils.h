#pragma once
// Whole-vector rearrangement: conversion between element types, concatenation,
// range copies, gathering by index, decimation and zero-stuffing, repetition,
// deletion of listed elements and reversal.
//
// Every destination is resized by the vector resize rule and then filled
// completely.  Counts, ranges and indices are the caller's to keep inside the
// vectors; a count of -1 means "to the end of that vector".  A destination
// that is also one of the sources is filled through a temporary, so the
// result is the same as for distinct vectors (Prepend and Append rely on it).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT VecUtils {
public:
    // ---- conversion (dst resized to the size of src) ------------------------
    static void Convert(VecReal32& dst, const VecReal64& src);  // rounded to nearest
    static void Convert(VecReal32& dst, const VecInt32& src);   // rounded to nearest
    static void Convert(VecReal64& dst, const VecReal32& src);  // exact
    static void Convert(VecReal64& dst, const VecInt32& src);   // exact
    static void Convert(VecInt32& dst, const VecReal32& src);   // truncated, saturated
    static void Convert(VecInt32& dst, const VecReal64& src);   // truncated, saturated
    static void Convert(VecCplx32& dst, const VecCplx64& src);
    static void Convert(VecCplx64& dst, const VecCplx32& src);

    // ---- ranges ---------------------------------------------------------------
    // out = a followed by b.
    static void Concat(VecReal32& out, const VecReal32& a, const VecReal32& b);
    static void Concat(VecReal64& out, const VecReal64& a, const VecReal64& b);
    static void Concat(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
    static void Concat(VecCplx64& out, const VecCplx64& a, const VecCplx64& b);
    static void Concat(VecInt32& out, const VecInt32& a, const VecInt32& b);
    // out = a[aStart .. aStart+aCount-1] followed by b[bStart .. bStart+bCount-1];
    // a part with a count below 1 contributes nothing.
    static void Concat(VecReal32& out, const VecReal32& a, int aStart, int aCount, const VecReal32& b, int bStart, int bCount);
    static void Concat(VecReal64& out, const VecReal64& a, int aStart, int aCount, const VecReal64& b, int bStart, int bCount);
    static void Concat(VecCplx32& out, const VecCplx32& a, int aStart, int aCount, const VecCplx32& b, int bStart, int bCount);
    static void Concat(VecCplx64& out, const VecCplx64& a, int aStart, int aCount, const VecCplx64& b, int bStart, int bCount);
    static void Concat(VecInt32& out, const VecInt32& a, int aStart, int aCount, const VecInt32& b, int bStart, int bCount);
    // v = w followed by the old v (w may be v itself).
    static void Prepend(VecReal32& v, const VecReal32& w);
    static void Prepend(VecReal64& v, const VecReal64& w);
    static void Prepend(VecCplx32& v, const VecCplx32& w);
    static void Prepend(VecCplx64& v, const VecCplx64& w);
    static void Prepend(VecInt32& v, const VecInt32& w);
    // v = the old v followed by w (w may be v itself).
    static void Append(VecReal32& v, const VecReal32& w);
    static void Append(VecReal64& v, const VecReal64& w);
    static void Append(VecCplx32& v, const VecCplx32& w);
    static void Append(VecCplx64& v, const VecCplx64& w);
    static void Append(VecInt32& v, const VecInt32& w);
    // out = in[start .. start+count-1].
    static void Copy(VecReal32& out, const VecReal32& in, int start, int count);
    static void Copy(VecReal64& out, const VecReal64& in, int start, int count);
    static void Copy(VecCplx32& out, const VecCplx32& in, int start, int count);
    static void Copy(VecCplx64& out, const VecCplx64& in, int start, int count);
    static void Copy(VecInt32& out, const VecInt32& in, int start, int count);
    // out[at .. at+count-1] = in[start .. start+count-1]; out keeps its size.
    static void Insert(VecReal32& out, int at, const VecReal32& in, int start, int count);
    static void Insert(VecReal64& out, int at, const VecReal64& in, int start, int count);
    static void Insert(VecCplx32& out, int at, const VecCplx32& in, int start, int count);
    static void Insert(VecCplx64& out, int at, const VecCplx64& in, int start, int count);
    static void Insert(VecInt32& out, int at, const VecInt32& in, int start, int count);

    // ---- gathering and repetition ----------------------------------------------
    // out[i] = in[idx[i]].
    static void CopyByIndex(VecReal32& out, const VecReal32& in, const VecInt32& idx);
    static void CopyByIndex(VecReal64& out, const VecReal64& in, const VecInt32& idx);
    static void CopyByIndex(VecCplx32& out, const VecCplx32& in, const VecInt32& idx);
    static void CopyByIndex(VecCplx64& out, const VecCplx64& in, const VecInt32& idx);
    static void CopyByIndex(VecInt32& out, const VecInt32& in, const VecInt32& idx);
    // out[i*k + j] = in[i] for j = 0 .. k-1.
    static void Duplicate(VecReal32& out, const VecReal32& in, int k);
    static void Duplicate(VecReal64& out, const VecReal64& in, int k);
    static void Duplicate(VecCplx32& out, const VecCplx32& in, int k);
    static void Duplicate(VecCplx64& out, const VecCplx64& in, int k);

    // ---- decimation and zero-stuffing (factor >= 1, 0 <= phase < factor) -------
    // out[k] = in[phase + k*factor]; out has (|in| - 1 + factor - phase) / factor elements.
    static void Downsample(VecReal32& out, const VecReal32& in, int factor, int phase);
    static void Downsample(VecReal64& out, const VecReal64& in, int factor, int phase);
    static void Downsample(VecCplx32& out, const VecCplx32& in, int factor, int phase);
    static void Downsample(VecCplx64& out, const VecCplx64& in, int factor, int phase);
    // out[k*factor + phase] = in[k], zeros elsewhere; out has |in|*factor elements.
    static void Upsample(VecReal32& out, const VecReal32& in, int factor, int phase);
    static void Upsample(VecReal64& out, const VecReal64& in, int factor, int phase);
    static void Upsample(VecCplx32& out, const VecCplx32& in, int factor, int phase);
    static void Upsample(VecCplx64& out, const VecCplx64& in, int factor, int phase);

    // ---- deletion and reversal ----------------------------------------------------
    // Removes the listed positions, keeping the order of the rest.  The list
    // is walked together with the vector, so it must be strictly ascending:
    // an entry not above its predecessor ends the list.  Listing every
    // element leaves an empty vector (buffer kept).
    static void DeleteElement(VecReal32& v, const VecInt32& list);
    static void DeleteElement(VecReal64& v, const VecInt32& list);
    static void DeleteElement(VecCplx32& v, const VecInt32& list);
    static void DeleteElement(VecCplx64& v, const VecInt32& list);
    static void DeleteElement(VecInt32& v, const VecInt32& list);
    static void DeleteElement(VecReal32& v, int index);
    static void DeleteElement(VecReal64& v, int index);
    static void DeleteElement(VecCplx32& v, int index);
    static void DeleteElement(VecCplx64& v, int index);
    static void DeleteElement(VecInt32& v, int index);
    // Reverses the visible elements in place.
    static void Flip(VecReal32& v);
    static void Flip(VecReal64& v);
    static void Flip(VecCplx32& v);
    static void Flip(VecCplx64& v);
    static void Flip(VecInt32& v);
};

}  // namespace DSPL
