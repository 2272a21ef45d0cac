#pragma once
// Copies between the managed arrays of the shared assembly and the native
// SigCore vectors, for the binding layer's classes and for managed callers.
//
// Managed to native (array, vector[, start, count]): the vector is resized
// to count (the vectors' resize rule) and element k becomes array[start + k];
// without start and count the whole array (start 0, count = Count).
// Native to managed (vector, array[, count]): n = min(count, vector size)
// (the whole vector without count); the array's Count becomes n and element
// k = vector[k].
//
// Every array argument is a managed handle: a null one raises
// ArgumentNullException.  A start or count outside the array or the vector,
// or a negative one, raises ArgumentOutOfRangeException before anything is
// copied.  Native errors (a failed allocation, 11001) leave as they are.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUInt32.h"
#include "sigcore/managed/Array.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT Helper {
public:
    using IQArray = Shared::IQArray;
    using IQDoubleArray = Shared::IQDoubleArray;
    using FloatArray = Shared::FloatArray;
    using DoubleArray = Shared::DoubleArray;
    using ShortArray = Shared::ShortArray;
    using IntArray = Shared::IntArray;
    using UIntArray = Shared::UIntArray;

    // ---- managed to native ---------------------------------------------------------
    static void CopyIQ32(const IQArray* array, DSPL::VecCplx32& vector);
    static void CopyIQ32(const IQArray* array, DSPL::VecCplx32& vector, int start, int count);
    static void CopyIQ64(const IQDoubleArray* array, DSPL::VecCplx64& vector);
    static void CopyIQ64(const IQDoubleArray* array, DSPL::VecCplx64& vector, int start, int count);
    static void CopyFloat(const FloatArray* array, DSPL::VecReal32& vector);
    static void CopyFloat(const FloatArray* array, DSPL::VecReal32& vector, int start, int count);
    static void CopyDouble(const DoubleArray* array, DSPL::VecReal64& vector);
    static void CopyDouble(const DoubleArray* array, DSPL::VecReal64& vector, int start, int count);
    static void CopyShort(const ShortArray* array, DSPL::VecInt16& vector);
    static void CopyShort(const ShortArray* array, DSPL::VecInt16& vector, int start, int count);
    static void CopyInt(const IntArray* array, DSPL::VecInt32& vector);
    static void CopyInt(const IntArray* array, DSPL::VecInt32& vector, int start, int count);
    static void CopyUInt(const UIntArray* array, DSPL::VecUInt32& vector);
    static void CopyUInt(const UIntArray* array, DSPL::VecUInt32& vector, int start, int count);

    // ---- native to managed ---------------------------------------------------------
    static void CopyIQ32(const DSPL::VecCplx32& vector, IQArray* array);
    static void CopyIQ32(const DSPL::VecCplx32& vector, IQArray* array, int count);
    // Count becomes start + n; array[start + k] = vector[k] (the elements
    // before start are kept).
    static void CopyIQ32(const DSPL::VecCplx32& vector, IQArray* array, int count, int start);
    static void CopyIQ64(const DSPL::VecCplx64& vector, IQDoubleArray* array);
    static void CopyIQ64(const DSPL::VecCplx64& vector, IQDoubleArray* array, int count);
    static void CopyFloat(const DSPL::VecReal32& vector, FloatArray* array);
    static void CopyFloat(const DSPL::VecReal32& vector, FloatArray* array, int count);
    // Note the order: a slice of the vector.  n = min(count, size - start)
    // (none when start lies at or beyond the end); Count becomes n and
    // array[k] = vector[start + k].
    static void CopyFloat(const DSPL::VecReal32& vector, FloatArray* array, int start, int count);
    static void CopyDouble(const DSPL::VecReal64& vector, DoubleArray* array);
    static void CopyDouble(const DSPL::VecReal64& vector, DoubleArray* array, int count);
    static void CopyDouble(const DSPL::VecReal64& vector, DoubleArray* array, int start, int count);
    static void CopyShort(const DSPL::VecInt16& vector, ShortArray* array);
    static void CopyShort(const DSPL::VecInt16& vector, ShortArray* array, int count);
    static void CopyInt(const DSPL::VecInt32& vector, IntArray* array);
    static void CopyInt(const DSPL::VecInt32& vector, IntArray* array, int count);
    static void CopyUInt(const DSPL::VecUInt32& vector, UIntArray* array);
    static void CopyUInt(const DSPL::VecUInt32& vector, UIntArray* array, int count);
    // Each unsigned value stored with the same 32 bits.
    static void CopyUIntToInt(const DSPL::VecUInt32& vector, IntArray* array);
    static void CopyUIntToInt(const DSPL::VecUInt32& vector, IntArray* array, int count);

    // Into a given fixed-length array of boxed ints (element k = boxed
    // vector[k], the rest kept); a vector longer than the array raises
    // IndexOutOfRangeException with nothing written.
    static void CopyInt32(const DSPL::VecInt32& vector, System::Array<System::Object>* array);
    // By reference: array becomes a new array of the vector's length.
    static void CopyInt32(const DSPL::VecInt32& vector, std::unique_ptr<System::Array<System::Object>>& array);
    // Into a given fixed-length array; a vector longer than the array raises
    // IndexOutOfRangeException with nothing written.
    static void CopyUInt32(const DSPL::VecUInt32& vector, System::Array<unsigned int>* array);
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
