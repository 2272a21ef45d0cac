#pragma once
// The primitive layer of SigCore: one static function per array primitive.
//
// Every loop over samples in the signal-processing libraries runs through
// these members.  The kernels are our own loops, written so that the compiler
// vectorises them; the hot ones carry runtime dispatch so that they use the
// vector units of the machine they run on.  Each member keeps the meaning of
// the kernel function after which it is named:
//  - lengths are element counts; sources come first, then the destination,
//    then the length (reductions: source, length, result pointer);
//  - `_I` is the in-place form, (src, srcDst, n) computes srcDst op src;
//  - `C` marks a constant operand, passed first and by value;
//  - integer forms saturate; a scale factor s multiplies the exact result by
//    2^-s before rounding and saturation;
//  - a destination may be the very same array as a source (not a partial
//    overlap) unless a member says otherwise;
//  - a length of 0 or less or a null pointer makes a member do nothing.
// Only the division members report an error: DSPLException 12001.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT TargetLib {
public:
    // Rounding of the float-to-integer conversions that take a mode.
    enum ConvertRoundMode : int {
        ConvertRoundZero = 0,     // toward zero (truncate)
        ConvertRoundNearest = 1,  // to nearest, halfway cases to even (any non-zero value)
    };

    // Bits of the processor feature mask reported by GetCpuAndLibInfo.
    enum CpuFeatureBit : int {
        CpuMMX = 0, CpuSSE = 1, CpuSSE2 = 2, CpuSSE3 = 3, CpuSSSE3 = 4, CpuSSE41 = 5, CpuSSE42 = 6,
        CpuPOPCNT = 7, CpuAVX = 8, CpuFMA = 9, CpuAVX2 = 10, CpuBMI = 11, CpuBMI2 = 12, CpuAES = 13,
        CpuPCLMUL = 14, CpuAVX512F = 15, CpuAVX512CD = 16, CpuAVX512BW = 17, CpuAVX512DQ = 18,
        CpuAVX512VL = 19, CpuAVX512VBMI = 20, CpuAVX512IFMA = 21, CpuAVX512VNNI = 22,
    };

    // ---- kernel library report -------------------------------------------
    // Processor and kernel information in a static buffer shared by all
    // callers (callers serialise), rebuilt at every call.
    static const char* GetCpuAndLibInfo();

    // ---- arithmetic --------------------------------------------------------
    static void AddC_16s_I(short value, short* srcDst, int n);
    static void AddC_32s_I(int value, int* srcDst, int n);
    static void AddC_32f_I(float value, float* srcDst, int n);
    static void AddC_64f_I(double value, double* srcDst, int n);
    static void AddC_32fc_I(Cplx32 value, Cplx32* srcDst, int n);
    static void AddC_64fc_I(Cplx64 value, Cplx64* srcDst, int n);

    static void Add_16s_I(const short* src, short* srcDst, int n);
    static void Add_32s_I(const int* src, int* srcDst, int n);
    static void Add_32f_I(const float* src, float* srcDst, int n);
    static void Add_64f_I(const double* src, double* srcDst, int n);
    static void Add_32fc_I(const Cplx32* src, Cplx32* srcDst, int n);
    static void Add_64fc_I(const Cplx64* src, Cplx64* srcDst, int n);

    static void SubC_16s_I(short value, short* srcDst, int n);
    static void SubC_32s_I(int value, int* srcDst, int n);
    static void SubC_32f_I(float value, float* srcDst, int n);
    static void SubC_64f_I(double value, double* srcDst, int n);
    static void SubC_32fc_I(Cplx32 value, Cplx32* srcDst, int n);
    static void SubC_64fc_I(Cplx64 value, Cplx64* srcDst, int n);

    static void Sub_16s_I(const short* src, short* srcDst, int n);
    static void Sub_32s_I(const int* src, int* srcDst, int n);
    static void Sub_32f_I(const float* src, float* srcDst, int n);
    static void Sub_64f_I(const double* src, double* srcDst, int n);
    static void Sub_32fc_I(const Cplx32* src, Cplx32* srcDst, int n);
    static void Sub_64fc_I(const Cplx64* src, Cplx64* srcDst, int n);

    static void MulC_16s_I(short value, short* srcDst, int n);
    static void MulC_32s_I(int value, int* srcDst, int n);
    static void MulC_32f_I(float value, float* srcDst, int n);
    static void MulC_64f_I(double value, double* srcDst, int n);
    static void MulC_32fc_I(Cplx32 value, Cplx32* srcDst, int n);
    static void MulC_64fc_I(Cplx64 value, Cplx64* srcDst, int n);

    static void Mul_16s_I(const short* src, short* srcDst, int n);
    static void Mul_32s_I(const int* src, int* srcDst, int n);
    static void Mul_32f_I(const float* src, float* srcDst, int n);
    static void Mul_64f_I(const double* src, double* srcDst, int n);
    static void Mul_32fc_I(const Cplx32* src, Cplx32* srcDst, int n);
    static void Mul_64fc_I(const Cplx64* src, Cplx64* srcDst, int n);
    // dst may be either source.
    static void Mul_32f(const float* src1, const float* src2, float* dst, int n);
    static void Mul_32fc(const Cplx32* src1, const Cplx32* src2, Cplx32* dst, int n);
    static void Mul_64fc(const Cplx64* src1, const Cplx64* src2, Cplx64* dst, int n);
    // (re[i] + j im[i]) times (cosT[i] + j sinT[i]) in place, for complex
    // values held as two real arrays (re and im distinct): re = re cos -
    // im sin and im = im cos + re sin, each of the four products rounded on
    // its own, so the same bits as the products, the difference and the sum
    // taken in separate passes (Mul_32f_I, Sub_32f_I, Add_32f_I), in one.
    static void MulSplit_32fc_I(const float* cosT, const float* sinT, float* re, float* im, int n);

    // Division: a zero constant throws 12001 and writes nothing; zero
    // divisor elements are computed (+inf, -inf or NaN by the dividend's
    // sign) and 12001 is thrown after the whole array is written.
    static void DivC_32f_I(float value, float* srcDst, int n);
    static void DivC_64f_I(double value, double* srcDst, int n);
    static void DivC_32fc_I(Cplx32 value, Cplx32* srcDst, int n);
    static void DivC_64fc_I(Cplx64 value, Cplx64* srcDst, int n);
    static void Div_32f_I(const float* src, float* srcDst, int n);
    static void Div_64f_I(const double* src, double* srcDst, int n);
    static void Div_32fc_I(const Cplx32* src, Cplx32* srcDst, int n);
    static void Div_64fc_I(const Cplx64* src, Cplx64* srcDst, int n);

    // dst[i] = (src[i] - value) * 2^-scale, rounded to nearest (halves to
    // even), saturated to 0 ... 65535.
    static void SubC_16u(const unsigned short* src, unsigned short value, unsigned short* dst, int n, int scale);
    // srcDst[i] = (srcDst[i] / value) * 2^-scale, rounded to nearest (halves
    // to even), saturated; value 0 throws 12001 and writes nothing.
    static void DivC_16u_I(unsigned short value, unsigned short* srcDst, int n, int scale);

    static void And_8u_I(const unsigned char* src, unsigned char* srcDst, int n);
    static void And_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n);
    static void Or_8u_I(const unsigned char* src, unsigned char* srcDst, int n);
    static void Or_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n);
    static void Xor_8u_I(const unsigned char* src, unsigned char* srcDst, int n);
    static void Xor_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n);
    static void Not_8u_I(unsigned char* srcDst, int n);
    static void Not_8u(const unsigned char* src, unsigned char* dst, int n);

    // ---- filling and copying ----------------------------------------------
    static void Zero_32fc(Cplx32* dst, int n);
    static void Zero_64fc(Cplx64* dst, int n);
    static void Set_8u(unsigned char value, unsigned char* dst, int n);
    static void Set_16s(short value, short* dst, int n);
    static void Set_32s(int value, int* dst, int n);
    static void Set_32f(float value, float* dst, int n);
    static void Set_64f(double value, double* dst, int n);
    static void Set_32fc(Cplx32 value, Cplx32* dst, int n);
    static void Set_64fc(Cplx64 value, Cplx64* dst, int n);
    // The arrays must not overlap unless they are the same array.
    static void Copy_8u(const unsigned char* src, unsigned char* dst, int n);
    static void Copy_16s(const short* src, short* dst, int n);
    static void Copy_16sc(const Cplx16* src, Cplx16* dst, int n);
    static void Copy_32s(const int* src, int* dst, int n);
    static void Copy_32f(const float* src, float* dst, int n);
    static void Copy_64f(const double* src, double* dst, int n);
    static void Copy_32fc(const Cplx32* src, Cplx32* dst, int n);
    static void Copy_64fc(const Cplx64* src, Cplx64* dst, int n);

    // ---- conversion ----------------------------------------------------------
    static void Convert_32f64f(const float* src, double* dst, int n);
    static void Convert_32s64f(const int* src, double* dst, int n);
    static void Convert_16s32f(const short* src, float* dst, int n);
    // Each value converted, then multiplied by scale in single precision: the
    // same results as Convert_16s32f followed by MulC_32f_I, in one pass.
    static void Convert_16s32f(const short* src, float* dst, int n, float scale);
    // Each value times scale in double precision, rounded once to float.
    static void Convert_16s32f_Scale64f(const short* src, float* dst, int n, double scale);
    static void Convert_16s32s(const short* src, int* dst, int n);
    static void Convert_16u32f(const unsigned short* src, float* dst, int n);
    static void Convert_64f32f(const double* src, float* dst, int n);
    static void Convert_32s32f(const int* src, float* dst, int n);
    // Truncated toward zero, then saturated (NaN gives the minimum for 32s,
    // the maximum for 16s).
    static void Convert_32f32s(const float* src, int* dst, int n);
    static void Convert_64f32s(const double* src, int* dst, int n);
    static void Convert_32f16s(const float* src, short* dst, int n);
    // src[i] * 2^-scale, rounded by mode, saturated (NaN gives the maximum).
    static void Convert_32f16s(const float* src, short* dst, int n, ConvertRoundMode mode, int scale);
    static void Convert_32f16u(const float* src, unsigned short* dst, int n, ConvertRoundMode mode, int scale);

    // Rounding to integral values; the result keeps the floating type.
    static void Round_32f(const float* src, float* dst, int n);  // halves away from zero
    static void Round_64f(const double* src, double* dst, int n);
    static void Trunc_32f(const float* src, float* dst, int n);
    static void Trunc_64f(const double* src, double* dst, int n);
    static void Floor_32f(const float* src, float* dst, int n);
    static void Floor_64f(const double* src, double* dst, int n);
    static void Ceil_32f(const float* src, float* dst, int n);
    static void Ceil_64f(const double* src, double* dst, int n);

    // ---- complex parts and forms -------------------------------------------
    // A null re or im stands for zeros in that part (not both).
    static void RealToCplx_32f(const float* re, const float* im, Cplx32* dst, int n);
    static void RealToCplx_64f(const double* re, const double* im, Cplx64* dst, int n);
    // The parts of int16 pairs as floats in two arrays: the same values as
    // SampleDown_16s by 2 at phases 0 and 1, each followed by Convert_16s32f,
    // in one pass.
    static void CplxToReal_16sc32f(const Cplx16* src, float* re, float* im, int n);
    static void Real_32fc(const Cplx32* src, float* dst, int n);
    static void Real_64fc(const Cplx64* src, double* dst, int n);
    static void Imag_32fc(const Cplx32* src, float* dst, int n);
    static void Imag_64fc(const Cplx64* src, double* dst, int n);
    static void CartToPolar_32fc(const Cplx32* src, float* mag, float* phase, int n);
    static void PolarToCart_32fc(const float* mag, const float* phase, Cplx32* dst, int n);
    static void Phase_32fc(const Cplx32* src, float* dst, int n);
    static void Phase_64fc(const Cplx64* src, double* dst, int n);
    static void Conj_32fc(const Cplx32* src, Cplx32* dst, int n);
    static void Conj_64fc(const Cplx64* src, Cplx64* dst, int n);
    static void Conj_32fc_I(Cplx32* srcDst, int n);
    static void Conj_64fc_I(Cplx64* srcDst, int n);

    // ---- reordering and sorting --------------------------------------------
    // dst may be the same array as src (then the array is reversed in place).
    static void Flip_32f(const float* src, float* dst, int n);
    static void Flip_64f(const double* src, double* dst, int n);
    static void Flip_32fc(const Cplx32* src, Cplx32* dst, int n);
    static void Flip_64fc(const Cplx64* src, Cplx64* dst, int n);
    static void Flip_32f_I(float* srcDst, int n);
    static void Flip_64f_I(double* srcDst, int n);
    static void Flip_32fc_I(Cplx32* srcDst, int n);
    static void Flip_64fc_I(Cplx64* srcDst, int n);
    // src and dst must be distinct arrays.
    static void ConjFlip_32fc(const Cplx32* src, Cplx32* dst, int n);
    static void ConjFlip_64fc(const Cplx64* src, Cplx64* dst, int n);
    // NaN values are placed after every number, in both directions.
    static void SortAscend_32f(float* srcDst, int n);
    static void SortAscend_64f(double* srcDst, int n);
    static void SortAscend_32s(int* srcDst, int n);
    static void SortDescend_32f(float* srcDst, int n);
    static void SortDescend_64f(double* srcDst, int n);
    static void SortDescend_32s(int* srcDst, int n);
    // idx[k] receives the position, before sorting, of the element that ends
    // at position k; equal values keep their original order.
    static void SortIndexAscend_32f(float* srcDst, int* idx, int n);
    static void SortIndexAscend_64f(double* srcDst, int* idx, int n);
    static void SortIndexAscend_32s(int* srcDst, int* idx, int n);
    static void SortIndexDescend_32f(float* srcDst, int* idx, int n);
    static void SortIndexDescend_64f(double* srcDst, int* idx, int n);
    static void SortIndexDescend_32s(int* srcDst, int* idx, int n);

    // ---- integer-factor resampling ---------------------------------------------
    // Keeps every factor-th sample starting at *phase; *dstLen receives the
    // count and *phase the start phase of the next block of the same stream.
    static void SampleDown_16s(const short* src, int srcLen, short* dst, int* dstLen, int factor, int* phase);
    static void SampleDown_16sc(const Cplx16* src, int srcLen, Cplx16* dst, int* dstLen, int factor, int* phase);
    static void SampleDown_32f(const float* src, int srcLen, float* dst, int* dstLen, int factor, int* phase);
    static void SampleDown_64f(const double* src, int srcLen, double* dst, int* dstLen, int factor, int* phase);
    static void SampleDown_32fc(const Cplx32* src, int srcLen, Cplx32* dst, int* dstLen, int factor, int* phase);
    static void SampleDown_64fc(const Cplx64* src, int srcLen, Cplx64* dst, int* dstLen, int factor, int* phase);
    // dst[k*factor + phase] = src[k], zeros elsewhere; *dstLen = srcLen*factor.
    static void SampleUp_32f(const float* src, int srcLen, float* dst, int* dstLen, int factor, int* phase);
    static void SampleUp_64f(const double* src, int srcLen, double* dst, int* dstLen, int factor, int* phase);
    static void SampleUp_32fc(const Cplx32* src, int srcLen, Cplx32* dst, int* dstLen, int factor, int* phase);
    static void SampleUp_64fc(const Cplx64* src, int srcLen, Cplx64* dst, int* dstLen, int factor, int* phase);

    // ---- magnitudes, powers and roots ----------------------------------------
    static void Abs_32s(const int* src, int* dst, int n);  // saturates: INT_MIN gives INT_MAX
    static void Abs_32f(const float* src, float* dst, int n);
    static void Abs_64f(const double* src, double* dst, int n);
    static void Abs_32f_I(float* srcDst, int n);
    static void Abs_64f_I(double* srcDst, int n);
    static void Sqr_32f(const float* src, float* dst, int n);
    static void Sqr_64f(const double* src, double* dst, int n);
    static void Sqr_32fc(const Cplx32* src, Cplx32* dst, int n);
    static void Sqr_64fc(const Cplx64* src, Cplx64* dst, int n);
    static void Sqr_32f_I(float* srcDst, int n);
    static void Sqr_64f_I(double* srcDst, int n);
    static void Sqr_32fc_I(Cplx32* srcDst, int n);
    static void Sqr_64fc_I(Cplx64* srcDst, int n);
    static void Sqrt_32f(const float* src, float* dst, int n);
    static void Sqrt_64f(const double* src, double* dst, int n);
    static void Sqrt_32fc(const Cplx32* src, Cplx32* dst, int n);  // principal root
    static void Sqrt_64fc(const Cplx64* src, Cplx64* dst, int n);
    static void Sqrt_32f_I(float* srcDst, int n);
    static void Sqrt_64f_I(double* srcDst, int n);
    static void Sqrt_32fc_I(Cplx32* srcDst, int n);
    static void Sqrt_64fc_I(Cplx64* srcDst, int n);
    static void Mag_32f(const float* re, const float* im, float* dst, int n);
    static void Mag_64f(const double* re, const double* im, double* dst, int n);
    static void Mag_32fc(const Cplx32* src, float* dst, int n);
    static void Mag_64fc(const Cplx64* src, double* dst, int n);
    static void MagSqr_32fc(const Cplx32* src, float* dst, int n);
    static void MagSqr_64fc(const Cplx64* src, double* dst, int n);

    // ---- transcendental functions (radians) ----------------------------------
    static void Cos_32f(const float* src, float* dst, int n);
    static void Cos_64f(const double* src, double* dst, int n);
    static void Sin_32f(const float* src, float* dst, int n);
    static void Sin_64f(const double* src, double* dst, int n);
    static void Expj_32f(const float* src, Cplx32* dst, int n);
    static void Expj_64f(const double* src, Cplx64* dst, int n);
    static void Atan_32f(const float* src, float* dst, int n);
    static void Atan_64f(const double* src, double* dst, int n);
    static void Atan2_32f(const float* y, const float* x, float* dst, int n);
    static void Atan2_64f(const double* y, const double* x, double* dst, int n);
    // 0 gives -inf and a negative element NaN.  The float forms are within 2
    // units in the last place (3 on processors without fused multiply-add).
    static void Log10_32f(const float* src, float* dst, int n);
    static void Log10_64f(const double* src, double* dst, int n);
    static void Ln_32f(const float* src, float* dst, int n);
    static void Ln_64f(const double* src, double* dst, int n);
    static void Exp_32f(const float* src, float* dst, int n);
    // With n = 1 an underflowed result becomes the smallest normal double.
    static void Exp_64f(const double* src, double* dst, int n);
    // Fills dst with 10 first, then raises it to src: src and dst must be
    // distinct arrays (the same array gives 1e10 everywhere).
    static void Pow10_32f(const float* src, float* dst, int n);
    static void Pow10_64f(const double* src, double* dst, int n);
    static void Pow_32f(const float* base, const float* exponent, float* dst, int n);
    static void Pow_64f(const double* base, const double* exponent, double* dst, int n);
    static void Powx_32f(const float* src, float e, float* dst, int n);
    static void Powx_64f(const double* src, double e, double* dst, int n);
    static void Erf_32f(const float* src, float* dst, int n);
    static void Erf_64f(const double* src, double* dst, int n);

    // ---- reductions ------------------------------------------------------------
    static void Max_16s(const short* src, int n, short* max);
    static void Max_32s(const int* src, int n, int* max);
    static void Max_32f(const float* src, int n, float* max);
    static void Max_64f(const double* src, int n, double* max);
    static void MaxIndx_16s(const short* src, int n, short* max, int* index);
    static void MaxIndx_32s(const int* src, int n, int* max, int* index);
    static void MaxIndx_32f(const float* src, int n, float* max, int* index);
    static void MaxIndx_64f(const double* src, int n, double* max, int* index);
    static void Min_16s(const short* src, int n, short* min);
    static void Min_32s(const int* src, int n, int* min);
    static void Min_32f(const float* src, int n, float* min);
    static void Min_64f(const double* src, int n, double* min);
    static void MinIndx_16s(const short* src, int n, short* min, int* index);
    static void MinIndx_32s(const int* src, int n, int* min, int* index);
    static void MinIndx_32f(const float* src, int n, float* min, int* index);
    static void MinIndx_64f(const double* src, int n, double* min, int* index);
    // Saturated to the element type.
    static void Sum_16s(const short* src, int n, short* sum);
    static void Sum_32s(const int* src, int n, int* sum);
    // The float forms accumulate in double precision and round once.
    static void Sum_32f(const float* src, int n, float* sum);
    static void Sum_64f(const double* src, int n, double* sum);
    static void Sum_32fc(const Cplx32* src, int n, Cplx32* sum);
    static void Sum_64fc(const Cplx64* src, int n, Cplx64* sum);
    static void Mean_32f(const float* src, int n, float* mean);
    static void Mean_64f(const double* src, int n, double* mean);
    static void Mean_32fc(const Cplx32* src, int n, Cplx32* mean);
    static void Mean_64fc(const Cplx64* src, int n, Cplx64* mean);
    // Sample standard deviation (normalised by n - 1); n < 2 writes nothing.
    static void StdDev_32f(const float* src, int n, float* stdDev);
    static void StdDev_64f(const double* src, int n, double* stdDev);
    static void Norm_L2_32f(const float* src, int n, float* norm);
    static void Norm_L2_64f(const double* src, int n, double* norm);
    static void Norm_L2_32fc64f(const Cplx32* src, int n, double* norm);
    static void Norm_L2_64fc64f(const Cplx64* src, int n, double* norm);
    static void DotProd_32f(const float* src1, const float* src2, int n, float* dp);
    static void DotProd_64f(const double* src1, const double* src2, int n, double* dp);
    // Complex products without conjugation.
    static void DotProd_32fc(const Cplx32* src1, const Cplx32* src2, int n, Cplx32* dp);
    static void DotProd_64fc(const Cplx64* src1, const Cplx64* src2, int n, Cplx64* dp);
    static void DotProd_32f32fc(const float* src1, const Cplx32* src2, int n, Cplx32* dp);
    static void DotProd_16s(const short* src1, const short* src2, int n, float* dp);

    // ---- generators, filter and window design, correlation and resizing ------
    // dst[i] = offset + slope*i, each element from its own index (no drift).
    static void VectorSlope_32f(float* dst, int n, float offset, float slope);
    static void VectorSlope_64f(double* dst, int n, double offset, double slope);
    // n pseudo-random values from a generator built from *seed; *seed then
    // advances by 6003 (modulo 2^32) whatever n is, so a chain of calls is
    // reproducible from the first seed.
    static void RandUniform_Direct_32f(float* dst, int n, float low, float high, unsigned int* seed);
    static void RandUniform_Direct_64f(double* dst, int n, double low, double high, unsigned int* seed);
    static void RandGauss_Direct_32f(float* dst, int n, float mean, float stdDev, unsigned int* seed);
    static void RandGauss_Direct_64f(double* dst, int n, double mean, double stdDev, unsigned int* seed);
    // dst[i] = magnitude * e^(j*(2*pi*freq*i + phase)); freq in cycles per
    // sample (reduced into [0, 1)), *phase in radians, reduced into [0, 2*pi)
    // on entry and left at the phase where the next block continues.
    static void Tone_Direct_32fc(Cplx32* dst, int n, float magnitude, float freq, float* phase);
    static void Tone_Direct_64fc(Cplx64* dst, int n, double magnitude, double freq, double* phase);
    // Hamming-windowed sinc designs of n >= 5 taps; cutoffs are normalised to
    // the sampling rate and lie in (0, 0.5).  Gains: low-pass 1 at 0,
    // high-pass 1 at half the sampling rate, band-pass 1 at the band centre.
    static void FIRGenLowpassWinHamming_64f(double cutoff, double* taps, int n);
    static void FIRGenHighpassWinHamming_64f(double cutoff, double* taps, int n);
    static void FIRGenBandpassWinHamming_64f(double lowCutoff, double highCutoff, double* taps, int n);
    // Kaiser window of n points, I0(beta*sqrt(1-((2k-n+1)/(n-1))^2)) / I0(beta);
    // one point gives 1.
    static void GenKaiserWin_32f(float* dst, int n, float beta);
    static void GenKaiserWin_64f(double* dst, int n, float beta);
    // dst[k] = sum_i conj(src1[i]) * src2[i + k + lowLag], k = 0 .. dstLen-1,
    // src2 counting as 0 outside its range; unnormalised.
    static void CrossCorr_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dstLen, int lowLag);
    static void CrossCorr_32fc(const Cplx32* src1, int len1, const Cplx32* src2, int len2, Cplx32* dst, int dstLen, int lowLag);
    // Full linear convolution: len1 + len2 - 1 outputs into dst, which must be
    // distinct from both sources.
    static void Conv_32f(const float* src1, int len1, const float* src2, int len2, float* dst);
    static void Conv_64f(const double* src1, int len1, const double* src2, int len2, double* dst);
    // Inverse of an n x n matrix whose element (r, c) lies r*stride1 + c*stride2
    // bytes after the start (source and result each with their own strides);
    // buffer is scratch of n*n + n elements.  False, with dst untouched, for a
    // singular matrix, n <= 0 or a null pointer.
    static bool Invert_m_32f(float* src, int srcStride1, int srcStride2, float* buffer, float* dst, int dstStride1,
                             int dstStride2, int n);
    static bool Invert_m_64f(double* src, int srcStride1, int srcStride2, double* buffer, double* dst, int dstStride1,
                             int dstStride2, int n);
    // Resizes a region of a one-channel 8-bit image into a region of another:
    // destination pixel (x, y) takes the source value at ((x - xShift) /
    // xFactor, (y - yShift) / yFactor), pixel centres at half-integer
    // coordinates, nearest neighbour (interpolation 1) or bilinear (2).
    // Destination pixels whose centre maps outside the source region are left
    // as they are; samples at the region's edges repeat the edge pixels.  The
    // two unnamed doubles are ignored.  The work buffer is kept between calls
    // and reallocated only when the geometry needs a different size; callers
    // serialise this member and DestroyStretchBuffer.
    static void StretchBitmap(const unsigned char* src, int srcWidth, int srcHeight, int srcStep, int srcRoiX,
                              int srcRoiY, int srcRoiWidth, int srcRoiHeight, unsigned char* dst, int dstStep,
                              int dstRoiX, int dstRoiY, int dstRoiWidth, int dstRoiHeight, double xFactor,
                              double yFactor, double, double, double xShift, double yShift, int interpolation);
    // Frees the kept work buffer of StretchBitmap.
    static void DestroyStretchBuffer();
};

}  // namespace DSPL
