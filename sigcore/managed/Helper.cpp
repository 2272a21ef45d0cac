/*
 * Moves blocks of samples between managed arrays and native vectors. The public overloads pass
 * their name, used in error texts, to one of three templates: ToVector for the way in, ToArray for
 * the way out and SliceToArray for a part of a vector. These check the arguments, size the
 * destination and end in the CopyBlock overload that the element types select. The boxed and
 * fixed-length forms at the end cannot resize their target, so they check its room first.
 */
#include "sigcore/managed/Helper.h"

#include <algorithm>
#include <string>

#include "sigcore/infra/TargetLib.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

namespace {

using DSPL::TargetLib;

// One block copy per element layout; the managed element types share the
// layout of the native ones (IQ as Cplx32, IQDouble as Cplx64, unsigned
// as int bit for bit).
void CopyBlock(const Shared::IQ* s, DSPL::Cplx32* d, int n) {
    // The cast relies on IQ having the layout of Cplx32, real part first; IQ.h asserts only the
    // equal size, so a reordered field would still compile and swap the parts. n counts complex
    // samples, not bytes.
    TargetLib::Copy_32fc(reinterpret_cast<const DSPL::Cplx32*>(s), d, n);
}
void CopyBlock(const DSPL::Cplx32* s, Shared::IQ* d, int n) {
    TargetLib::Copy_32fc(s, reinterpret_cast<DSPL::Cplx32*>(d), n);
}
void CopyBlock(const Shared::IQDouble* s, DSPL::Cplx64* d, int n) {
    TargetLib::Copy_64fc(reinterpret_cast<const DSPL::Cplx64*>(s), d, n);
}
void CopyBlock(const DSPL::Cplx64* s, Shared::IQDouble* d, int n) {
    TargetLib::Copy_64fc(s, reinterpret_cast<DSPL::Cplx64*>(d), n);
}
void CopyBlock(const float* s, float* d, int n) { TargetLib::Copy_32f(s, d, n); }
void CopyBlock(const double* s, double* d, int n) { TargetLib::Copy_64f(s, d, n); }
void CopyBlock(const short* s, short* d, int n) { TargetLib::Copy_16s(s, d, n); }
void CopyBlock(const int* s, int* d, int n) { TargetLib::Copy_32s(s, d, n); }
void CopyBlock(const unsigned int* s, unsigned int* d, int n) {
    TargetLib::Copy_32s(reinterpret_cast<const int*>(s), reinterpret_cast<int*>(d), n);
}
// The bits are kept and the value is not clamped: 4294967295 arrives as -1.
void CopyBlock(const unsigned int* s, int* d, int n) { TargetLib::Copy_32s(reinterpret_cast<const int*>(s), d, n); }

void RequireArray(const void* array, const char* call) {
    if (!array) throw System::ArgumentNullException(std::string("Helper::") + call + ": the array is null.");
}

[[noreturn]] void OutOfRange(const char* call, const char* what) {
    throw System::ArgumentOutOfRangeException(std::string("Helper::") + call + ": " + what + ".");
}

// array[start .. start + count) into vector, resized to count.
template <class T, class V>
void ToVector(const char* call, const Shared::VYXArray<T>* array, V& vector, int start, int count) {
    RequireArray(array, call);
    if (start < 0 || count < 0) OutOfRange(call, "start and count must not be negative");
    // The sum is taken in 64 bits, because start 2147483647 with count 1 would overflow an int and
    // could pass the test.
    if (static_cast<long long>(start) + count > array->Count()) OutOfRange(call, "start + count exceeds the array's Count");
    vector.Resize(count);
    // The vector's pointer is read after Resize, which may move its storage. start + count was
    // checked above, so the block ends within the array's Count.
    CopyBlock(array->InnerArray().Data() + start, vector.GetPtr(), count);
}

template <class T, class V>
void ToVector(const char* call, const Shared::VYXArray<T>* array, V& vector) {
    // Checked here as well, because array->Count() is read before the other form gets to make its
    // own check.
    RequireArray(array, call);
    ToVector(call, array, vector, 0, array->Count());
}

// vector[from .. from + n) into array[at .. at + n), Count = at + n.
template <class V, class T>
void ToArray(const char* call, const V& vector, Shared::VYXArray<T>* array, int from, int n, int at) {
    RequireArray(array, call);
    // n comes from std::min(count, size) in several callers, so a negative count gets through that
    // step and is refused here: count -1 gives n = -1.
    if (n < 0 || at < 0) OutOfRange(call, "start and count must not be negative");
    // 0x7fffffff is the largest int. The test keeps at + n on the next line from overflowing, as
    // it would with at = 2147483000 and n = 1000.
    if (static_cast<long long>(at) + n > 0x7fffffff) OutOfRange(call, "start + count exceeds the array's range");
    // The Count has to be set before the copy, so that the array has room for at + n elements when
    // its data address is taken.
    array->SetCount(at + n);
    // from is not checked in this template: callers must ensure that from + n lies within the
    // vector.
    CopyBlock(vector.GetPtr(from), array->InnerArray().Data() + at, n);
}

// The first min(count, size) elements.
template <class V, class T>
void ToArray(const char* call, const V& vector, Shared::VYXArray<T>* array, int count) {
    // A count above the vector's size is cut down without an error: count 8 on a vector of 5
    // copies 5 and sets Count to 5.
    ToArray(call, vector, array, 0, std::min(count, vector.GetSize()), 0);
}

// The slice from start: n = min(count, size - start), none beyond the end.
template <class V, class T>
void SliceToArray(const char* call, const V& vector, Shared::VYXArray<T>* array, int start, int count) {
    RequireArray(array, call);
    if (start < 0 || count < 0) OutOfRange(call, "start and count must not be negative");
    // The inner min holds start to the size, so the difference cannot go below 0. With size 10,
    // start 7 and count 5 give n = 3, while start 12 gives n = 0.
    const int n = std::max(0, std::min(count, vector.GetSize() - std::min(start, vector.GetSize())));
    // An empty slice is taken from 0, so that GetPtr is not asked for a position beyond the end;
    // the array then gets Count 0.
    ToArray(call, vector, array, n > 0 ? start : 0, n, 0);
}

// Called before the first write, so a target that is too short is left as it was.
void RequireRoom(const char* call, int needed, int length) {
    if (needed > length)
        throw System::IndexOutOfRangeException(std::string("Helper::") + call + ": a vector of " + std::to_string(needed) +
                                               " elements does not fit an array of " + std::to_string(length) + ".");
}

}  // namespace

// ---- managed to native -----------------------------------------------------------------
void Helper::CopyIQ32(const IQArray* a, DSPL::VecCplx32& v) { ToVector("CopyIQ32", a, v); }
// start and count select a part of the array here; the vector is filled from its element 0.
void Helper::CopyIQ32(const IQArray* a, DSPL::VecCplx32& v, int start, int count) { ToVector("CopyIQ32", a, v, start, count); }
void Helper::CopyIQ64(const IQDoubleArray* a, DSPL::VecCplx64& v) { ToVector("CopyIQ64", a, v); }
void Helper::CopyIQ64(const IQDoubleArray* a, DSPL::VecCplx64& v, int start, int count) {
    ToVector("CopyIQ64", a, v, start, count);
}
void Helper::CopyFloat(const FloatArray* a, DSPL::VecReal32& v) { ToVector("CopyFloat", a, v); }
void Helper::CopyFloat(const FloatArray* a, DSPL::VecReal32& v, int start, int count) { ToVector("CopyFloat", a, v, start, count); }
void Helper::CopyDouble(const DoubleArray* a, DSPL::VecReal64& v) { ToVector("CopyDouble", a, v); }
void Helper::CopyDouble(const DoubleArray* a, DSPL::VecReal64& v, int start, int count) {
    ToVector("CopyDouble", a, v, start, count);
}
void Helper::CopyShort(const ShortArray* a, DSPL::VecInt16& v) { ToVector("CopyShort", a, v); }
void Helper::CopyShort(const ShortArray* a, DSPL::VecInt16& v, int start, int count) { ToVector("CopyShort", a, v, start, count); }
void Helper::CopyInt(const IntArray* a, DSPL::VecInt32& v) { ToVector("CopyInt", a, v); }
void Helper::CopyInt(const IntArray* a, DSPL::VecInt32& v, int start, int count) { ToVector("CopyInt", a, v, start, count); }
void Helper::CopyUInt(const UIntArray* a, DSPL::VecUInt32& v) { ToVector("CopyUInt", a, v); }
void Helper::CopyUInt(const UIntArray* a, DSPL::VecUInt32& v, int start, int count) { ToVector("CopyUInt", a, v, start, count); }

// ---- native to managed -----------------------------------------------------------------
void Helper::CopyIQ32(const DSPL::VecCplx32& v, IQArray* a) { ToArray("CopyIQ32", v, a, v.GetSize()); }
void Helper::CopyIQ32(const DSPL::VecCplx32& v, IQArray* a, int count) { ToArray("CopyIQ32", v, a, count); }
// The order is count, then start, and start is a position in the array. Count 3 with start 5
// writes vector[0] to vector[2] into array[5] to array[7] and sets Count to 8. Swapped arguments
// would compile just as well.
void Helper::CopyIQ32(const DSPL::VecCplx32& v, IQArray* a, int count, int start) {
    ToArray("CopyIQ32", v, a, 0, std::min(count, v.GetSize()), start);
}
void Helper::CopyIQ64(const DSPL::VecCplx64& v, IQDoubleArray* a) { ToArray("CopyIQ64", v, a, v.GetSize()); }
void Helper::CopyIQ64(const DSPL::VecCplx64& v, IQDoubleArray* a, int count) { ToArray("CopyIQ64", v, a, count); }
void Helper::CopyFloat(const DSPL::VecReal32& v, FloatArray* a) { ToArray("CopyFloat", v, a, v.GetSize()); }
void Helper::CopyFloat(const DSPL::VecReal32& v, FloatArray* a, int count) { ToArray("CopyFloat", v, a, count); }
// Here start comes first and is a position in the vector, unlike the start of the four-argument
// CopyIQ32; the array is filled from 0.
void Helper::CopyFloat(const DSPL::VecReal32& v, FloatArray* a, int start, int count) {
    SliceToArray("CopyFloat", v, a, start, count);
}
void Helper::CopyDouble(const DSPL::VecReal64& v, DoubleArray* a) { ToArray("CopyDouble", v, a, v.GetSize()); }
void Helper::CopyDouble(const DSPL::VecReal64& v, DoubleArray* a, int count) { ToArray("CopyDouble", v, a, count); }
void Helper::CopyDouble(const DSPL::VecReal64& v, DoubleArray* a, int start, int count) {
    SliceToArray("CopyDouble", v, a, start, count);
}
void Helper::CopyShort(const DSPL::VecInt16& v, ShortArray* a) { ToArray("CopyShort", v, a, v.GetSize()); }
void Helper::CopyShort(const DSPL::VecInt16& v, ShortArray* a, int count) { ToArray("CopyShort", v, a, count); }
void Helper::CopyInt(const DSPL::VecInt32& v, IntArray* a) { ToArray("CopyInt", v, a, v.GetSize()); }
void Helper::CopyInt(const DSPL::VecInt32& v, IntArray* a, int count) { ToArray("CopyInt", v, a, count); }
void Helper::CopyUInt(const DSPL::VecUInt32& v, UIntArray* a) { ToArray("CopyUInt", v, a, v.GetSize()); }
void Helper::CopyUInt(const DSPL::VecUInt32& v, UIntArray* a, int count) { ToArray("CopyUInt", v, a, count); }
// The array's int elements select the CopyBlock overload from unsigned to int, so 3000000000 is
// stored as -1294967296.
void Helper::CopyUIntToInt(const DSPL::VecUInt32& v, IntArray* a) { ToArray("CopyUIntToInt", v, a, v.GetSize()); }
void Helper::CopyUIntToInt(const DSPL::VecUInt32& v, IntArray* a, int count) { ToArray("CopyUIntToInt", v, a, count); }

void Helper::CopyInt32(const DSPL::VecInt32& v, System::Array<System::Object>* a) {
    RequireArray(a, "CopyInt32");
    RequireRoom("CopyInt32", v.GetSize(), a->Length());
    // Each element is a std::any that has to be constructed, so the values are assigned one by one
    // instead of as a block.
    for (int k = 0; k < v.GetSize(); ++k) (*a)[k] = v[k];
}

void Helper::CopyInt32(const DSPL::VecInt32& v, std::unique_ptr<System::Array<System::Object>>& a) {
    // The new array is complete before it replaces the old one, so a failed allocation leaves a
    // unchanged. The old array is then destroyed, and raw pointers to it become invalid.
    a = std::make_unique<System::Array<System::Object>>(v.GetSize());
    CopyInt32(v, a.get());
}

void Helper::CopyUInt32(const DSPL::VecUInt32& v, System::Array<unsigned int>* a) {
    RequireArray(a, "CopyUInt32");
    RequireRoom("CopyUInt32", v.GetSize(), a->Length());
    // Data() bypasses the range check of the indexer, so RequireRoom above is what keeps this copy
    // inside the array.
    CopyBlock(v.GetPtr(), a->Data(), v.GetSize());
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
