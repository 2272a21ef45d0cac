// Fourier-transform kernels of TargetLib on FFTW3 (see TargetLibFFT.h).
#include "sigcore/infra/TargetLibFFT.h"

#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// The two precisions of the backend behind one interface.
template <typename R>
struct Fftw;

template <>
struct Fftw<float> {
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static Plan PlanC2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    static Plan PlanR2C(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan PlanC2R(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
    static void ExecC2C(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
    static void ExecR2C(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static int AlignmentOf(const void* p) { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))); }
    static void Scale(float s, float* d, int n) { TargetLib::MulC_32f_I(s, d, n); }
};

template <>
struct Fftw<double> {
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static Plan PlanC2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static Plan PlanR2C(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan PlanC2R(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
    static void ExecC2C(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
    static void ExecR2C(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static int AlignmentOf(const void* p) { return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))); }
    static void Scale(double s, double* d, int n) { TargetLib::MulC_64f_I(s, d, n); }
};

// The plans of a set-up, both out of place: in-place calls and arrays that
// lack the plans' alignment are staged through the work buffer, which costs
// a copy but halves the planning (the planner measures every plan it makes).
enum PlanSlot : int { Fwd = 0, Inv = 1, PLAN_SLOTS = 2 };

constexpr std::uint32_t SPEC_MAGIC = 0x46465453u;  // "FFTS"
constexpr int ALIGN_BYTES = 64;

// The set-up as it lies in the caller's spec memory (trivially destructible).
struct Spec {
    std::uint32_t magic;
    int kind;
    int length;
    double fwdScale;
    double invScale;
    void* plans[PLAN_SLOTS];
};

bool IsReal(int kind) { return kind == TargetLibFFT::KindReal32 || kind == TargetLibFFT::KindReal64; }
bool IsDouble(int kind) { return kind == TargetLibFFT::KindReal64 || kind == TargetLibFFT::KindCplx64; }

constexpr long long RoundUp(long long bytes) { return (bytes + ALIGN_BYTES - 1) / ALIGN_BYTES * ALIGN_BYTES; }

// Byte sizes of a request; false when refused.  Real kinds need a real
// staging area (N reals) and a half spectrum (N/2 + 1 complex); complex kinds
// two staging arrays of N complex.  The scratch holds the planner's two arrays.
bool Sizes(int kind, int length, int scaleFlag, int hint, int* spec, int* init, int* work) {
    if (kind < TargetLibFFT::KindReal32 || kind > TargetLibFFT::KindCplx64 || length < 1) return false;
    if (scaleFlag != 1 && scaleFlag != 2 && scaleFlag != 4 && scaleFlag != 8) return false;
    if (hint < 0 || hint > 2) return false;
    const long long real = IsDouble(kind) ? 8 : 4;
    const long long n = length;
    const long long w = IsReal(kind) ? RoundUp(n * real) + (n / 2 + 1) * 2 * real : 2 * RoundUp(n * 2 * real);
    const long long s = 2 * RoundUp(n * 2 * real);
    if (w > 0x7fffffffLL - ALIGN_BYTES || s > 0x7fffffffLL - ALIGN_BYTES) return false;
    *spec = static_cast<int>(RoundUp(sizeof(Spec)));
    *init = static_cast<int>(s);
    *work = static_cast<int>(w);
    return true;
}

// Process-wide plans, made once and kept for the life of the process (the
// table is never destroyed, so no set-up can outlive its plans).
class PlanTable {
public:
    static PlanTable& Instance() {
        static PlanTable* table = new PlanTable();
        return *table;
    }

    // The plan for the request, made with the scratch arrays a and b (each
    // large enough for N complex elements) when it does not exist yet.
    template <typename R>
    void* Get(bool real, PlanSlot slot, int n, unsigned flags, unsigned char* a, unsigned char* b) {
        using F = Fftw<R>;
        const Key key{sizeof(R), real, slot, n, flags};
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_plans.find(key);
        if (it != m_plans.end()) return it->second;
        auto* ca = reinterpret_cast<typename F::Complex*>(a);
        auto* cb = reinterpret_cast<typename F::Complex*>(b);
        typename F::Plan plan = nullptr;
        const bool forward = slot == Fwd;
        if (!real) {
            plan = F::PlanC2C(n, ca, cb, forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
        } else if (forward) {
            plan = F::PlanR2C(n, reinterpret_cast<R*>(a), cb, flags);
        } else {
            plan = F::PlanC2R(n, cb, reinterpret_cast<R*>(a), flags);
        }
        if (plan != nullptr) m_plans.emplace(key, static_cast<void*>(plan));
        return plan;
    }

private:
    using Key = std::tuple<std::size_t, bool, int, int, unsigned>;
    std::mutex m_mutex;
    std::map<Key, void*> m_plans;
};

unsigned PlannerFlags(int hint) { return hint == 0 ? FFTW_ESTIMATE : FFTW_MEASURE; }

template <typename R>
bool InitSpec(Spec* spec, int kind, int length, int scaleFlag, int hint, unsigned char* init, int initBytes) {
    unsigned char* a = init;
    unsigned char* b = init + initBytes / 2;
    const unsigned flags = PlannerFlags(hint);
    const bool real = IsReal(kind);
    PlanTable& table = PlanTable::Instance();
    for (int slot = 0; slot < PLAN_SLOTS; ++slot) {
        spec->plans[slot] = table.Get<R>(real, static_cast<PlanSlot>(slot), length, flags, a, b);
        if (spec->plans[slot] == nullptr) return false;
    }
    const double n = length;
    spec->fwdScale = scaleFlag == 1 ? 1.0 / n : (scaleFlag == 4 ? 1.0 / std::sqrt(n) : 1.0);
    spec->invScale = scaleFlag == 2 ? 1.0 / n : (scaleFlag == 4 ? 1.0 / std::sqrt(n) : 1.0);
    return true;
}

// The set-up in `spec` when it is one of `kind`, else null.
const Spec* Usable(const unsigned char* spec, int kind) {
    if (spec == nullptr) return nullptr;
    const Spec* s = std::launder(reinterpret_cast<const Spec*>(spec));
    return (s->magic == SPEC_MAGIC && s->kind == kind) ? s : nullptr;
}

template <typename R>
bool Aligned(const void* p) {
    return Fftw<R>::AlignmentOf(p) == 0;
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

template <typename R>
void ScaleBy(double s, R* d, int count) {
    if (s != 1.0) Fftw<R>::Scale(static_cast<R>(s), d, count);
}

// C: the complex element type of R (Cplx32 or Cplx64).
template <typename R, typename C>
void ComplexTransform(const C* src, C* dst, const unsigned char* specMem, unsigned char* work, int kind, bool forward) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(C);
    auto* out = reinterpret_cast<typename F::Complex*>(dst);
    auto* in = reinterpret_cast<typename F::Complex*>(const_cast<C*>(src));
    const auto plan = static_cast<typename F::Plan>(spec->plans[forward ? Fwd : Inv]);
    const bool overlap = Overlap(src, bytes, dst, bytes);
    if (!overlap && Aligned<R>(src) && Aligned<R>(dst)) {
        F::ExecC2C(plan, in, out);
    } else {
        auto* stageIn = reinterpret_cast<typename F::Complex*>(work);
        std::memcpy(stageIn, src, bytes);
        if (Aligned<R>(dst)) {
            F::ExecC2C(plan, stageIn, out);
        } else {
            auto* stageOut = reinterpret_cast<typename F::Complex*>(work + RoundUp(static_cast<long long>(bytes)));
            F::ExecC2C(plan, stageIn, stageOut);
            std::memcpy(dst, stageOut, bytes);
        }
    }
    ScaleBy(forward ? spec->fwdScale : spec->invScale, reinterpret_cast<R*>(dst), 2 * n);
}

template <typename R, typename C>
void RealForward(const R* src, C* dst, const unsigned char* specMem, unsigned char* work, int kind) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const int bins = n / 2 + 1;
    const std::size_t inBytes = static_cast<std::size_t>(n) * sizeof(R);
    const std::size_t outBytes = static_cast<std::size_t>(bins) * sizeof(C);
    const auto plan = static_cast<typename F::Plan>(spec->plans[Fwd]);
    if (!Overlap(src, inBytes, dst, outBytes) && Aligned<R>(src) && Aligned<R>(dst)) {
        F::ExecR2C(plan, const_cast<R*>(src), reinterpret_cast<typename F::Complex*>(dst));
    } else {
        R* stageIn = reinterpret_cast<R*>(work);
        auto* stageOut = reinterpret_cast<typename F::Complex*>(work + RoundUp(static_cast<long long>(inBytes)));
        std::memcpy(stageIn, src, inBytes);
        F::ExecR2C(plan, stageIn, stageOut);
        std::memcpy(dst, stageOut, outBytes);
    }
    ScaleBy(spec->fwdScale, reinterpret_cast<R*>(dst), 2 * bins);
}

template <typename R, typename C>
void RealInverse(const C* src, R* dst, const unsigned char* specMem, unsigned char* work, int kind) {
    using F = Fftw<R>;
    const Spec* spec = Usable(specMem, kind);
    if (spec == nullptr || src == nullptr || dst == nullptr || work == nullptr) return;
    const int n = spec->length;
    const int bins = n / 2 + 1;
    const std::size_t outBytes = static_cast<std::size_t>(n) * sizeof(R);
    // The backend's inverse real transform overwrites its input, so the half
    // spectrum is always staged; that is also where the imaginary parts that
    // a real signal cannot have are cleared.
    R* stageOut = reinterpret_cast<R*>(work);
    C* stageIn = reinterpret_cast<C*>(work + RoundUp(static_cast<long long>(outBytes)));
    std::memcpy(stageIn, src, static_cast<std::size_t>(bins) * sizeof(C));
    stageIn[0].im = 0;
    if (n % 2 == 0) stageIn[n / 2].im = 0;
    const auto plan = static_cast<typename F::Plan>(spec->plans[Inv]);
    auto* half = reinterpret_cast<typename F::Complex*>(stageIn);
    if (Aligned<R>(dst)) {
        F::ExecC2R(plan, half, dst);
    } else {
        F::ExecC2R(plan, half, stageOut);
        std::memcpy(dst, stageOut, outBytes);
    }
    ScaleBy(spec->invScale, dst, n);
}

}  // namespace

bool TargetLibFFT::DFTGetSize(int kind, int length, int scaleFlag, int hint, int* specBytes, int* initBytes,
                              int* workBytes) {
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr) return false;
    int s = 0, i = 0, w = 0;
    if (!Sizes(kind, length, scaleFlag, hint, &s, &i, &w)) return false;
    *specBytes = s;
    *initBytes = i;
    *workBytes = w;
    return true;
}

bool TargetLibFFT::DFTInit(int kind, int length, int scaleFlag, int hint, unsigned char* spec, unsigned char* init) {
    int s = 0, i = 0, w = 0;
    if (spec == nullptr || init == nullptr || !Sizes(kind, length, scaleFlag, hint, &s, &i, &w)) return false;
    Spec* p = new (spec) Spec{};
    p->magic = 0;
    p->kind = kind;
    p->length = length;
    const bool ok = IsDouble(kind) ? InitSpec<double>(p, kind, length, scaleFlag, hint, init, i)
                                   : InitSpec<float>(p, kind, length, scaleFlag, hint, init, i);
    if (ok) p->magic = SPEC_MAGIC;
    return ok;
}

unsigned char* TargetLibFFT::Malloc_8u(int bytes) {
    if (bytes < 1) return nullptr;
    // Rounded up so that the size is a multiple of the alignment, as
    // aligned_alloc requires.
    const std::size_t size = static_cast<std::size_t>(RoundUp(bytes));
    return static_cast<unsigned char*>(std::aligned_alloc(ALIGN_BYTES, size));
}

void TargetLibFFT::Free(void* p) {
    std::free(p);
}

void TargetLibFFT::DFTFwd_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<float>(src, dst, spec, work, KindCplx32, true);
}

void TargetLibFFT::DFTInv_CToC_32fc(const Cplx32* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<float>(src, dst, spec, work, KindCplx32, false);
}

void TargetLibFFT::DFTFwd_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<double>(src, dst, spec, work, KindCplx64, true);
}

void TargetLibFFT::DFTInv_CToC_64fc(const Cplx64* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    ComplexTransform<double>(src, dst, spec, work, KindCplx64, false);
}

void TargetLibFFT::DFTFwd_RToCCS_32f(const float* src, Cplx32* dst, const unsigned char* spec, unsigned char* work) {
    RealForward(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::DFTFwd_RToCCS_64f(const double* src, Cplx64* dst, const unsigned char* spec, unsigned char* work) {
    RealForward(src, dst, spec, work, KindReal64);
}

void TargetLibFFT::DFTInv_CCSToR_32f(const Cplx32* src, float* dst, const unsigned char* spec, unsigned char* work) {
    RealInverse(src, dst, spec, work, KindReal32);
}

void TargetLibFFT::DFTInv_CCSToR_64f(const Cplx64* src, double* dst, const unsigned char* spec, unsigned char* work) {
    RealInverse(src, dst, spec, work, KindReal64);
}

}  // namespace DSPL
