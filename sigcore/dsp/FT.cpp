/*
 * Runs each transform in the same three steps: find or make the set-up for the kind and length,
 * size the output, then let the set-up compute with the shared work buffer. The public overloads
 * only choose the kind and direction and pass on to one of three templates. The set-ups form a
 * singly linked list owned from its head, and a plain pointer remembers the one used last.
 */
#include "sigcore/dsp/FT.h"

namespace DSPL {

FT::FT() : FT(FftScaleInvByN, DSPLAlgAccurate) {}

FT::FT(FftScaleFlag scaleFlag, DSPLAlgorithm hint) : m_scaleFlag(scaleFlag), m_hint(hint) {}

FT::~FT() = default;

// Copies only the flag and hint: the list has a single owner, and a copied m_last would point into
// the other object's list.
FT::FT(const FT& other) : FT(other.m_scaleFlag, other.m_hint) {}

FT& FT::operator=(const FT& other) {
    // With equal flag and hint the cached set-ups stay valid and are kept.
    if (this != &other && (m_scaleFlag != other.m_scaleFlag || m_hint != other.m_hint)) {
        // The cached set-ups were made for the old flag and hint.
        m_last = nullptr;
        m_head.reset();
        m_scaleFlag = other.m_scaleFlag;
        m_hint = other.m_hint;
    }
    return *this;
}

int FT::GetCacheEntryCount() const {
    int count = 0;
    for (const FFTSetup* e = m_head.get(); e != nullptr; e = e->next.get()) ++count;
    return count;
}

// The returned reference stays good while further lengths are added, because each entry is its own
// heap node and never moves.
const FFTSetup& FT::SetupFT(int kind, int length) {
    // The cached set-ups share the object's flag and hint.
    if (m_last != nullptr && m_last->Kind() == kind && m_last->Length() == length) return *m_last;
    FFTSetup* entry = m_head.get();
    while (entry != nullptr && !(entry->Kind() == kind && entry->Length() == length &&
                                 entry->ScaleFlag() == m_scaleFlag && entry->Hint() == m_hint)) {
        entry = entry->next.get();
    }
    if (entry == nullptr) {
        auto fresh = std::make_unique<FFTSetup>(kind, length, m_scaleFlag, m_hint);
        // The new entry takes over the old list before it becomes the head; the other way round,
        // assigning the head would destroy that list.
        fresh->next = std::move(m_head);
        m_head = std::move(fresh);
        entry = m_head.get();
    }
    // The shortcut above can skip this, since the buffer was already reserved for that entry when
    // it became m_last.
    m_work.Reserve(entry->WorkBytes());
    m_last = entry;
    return *entry;
}

template <typename VecOut>
const FFTSetup* FT::PrepareFor(VecOut& out, int kind, int n) {
    if (n == 0) {
        out.Resize(0);
        return nullptr;
    }
    // The set-up comes before the resize, so if making it throws, out keeps its old size.
    const FFTSetup& setup = SetupFT(kind, n);
    out.Resize(n);
    return &setup;
}

template <typename VecC>
void FT::TransformCplx(VecC& out, const VecC& in, int kind, bool forward) {
    // Taken before the resize: when out is in, the resize moves the window
    // of both back to the buffer start.
    const auto* src = in.DataPtr();
    if (const FFTSetup* setup = PrepareFor(out, kind, in.GetSize())) {
        setup->Complex(src, out.DataPtr(), forward, m_work.Data());
    }
}

template <typename VecR, typename VecC>
void FT::TransformRealForward(VecC& out, const VecR& in, int kind) {
    if (const FFTSetup* setup = PrepareFor(out, kind, in.GetSize())) {
        setup->RealForwardFull(in.DataPtr(), out.DataPtr(), m_work.Data());
    }
}

template <typename VecR, typename VecC>
void FT::TransformRealInverse(VecR& out, const VecC& in, int kind) {
    // The length is the number of bins passed in: 8 bins give 8 samples, while a half spectrum of
    // 5 bins would run as a 5-point transform.
    if (const FFTSetup* setup = PrepareFor(out, kind, in.GetSize())) {
        setup->RealInverse(in.DataPtr(), out.DataPtr(), m_work.Data());
    }
}

void FT::Forward(VecCplx32& out, const VecCplx32& in) {
    TransformCplx(out, in, TargetLibFFT::KindCplx32, true);
}

void FT::Inverse(VecCplx32& out, const VecCplx32& in) {
    TransformCplx(out, in, TargetLibFFT::KindCplx32, false);
}

void FT::Forward(VecCplx64& out, const VecCplx64& in) {
    TransformCplx(out, in, TargetLibFFT::KindCplx64, true);
}

void FT::Inverse(VecCplx64& out, const VecCplx64& in) {
    TransformCplx(out, in, TargetLibFFT::KindCplx64, false);
}

void FT::Forward(VecCplx32& out, const VecReal32& in) {
    TransformRealForward(out, in, TargetLibFFT::KindReal32);
}

void FT::Inverse(VecReal32& out, const VecCplx32& in) {
    TransformRealInverse(out, in, TargetLibFFT::KindReal32);
}

void FT::Forward(VecCplx64& out, const VecReal64& in) {
    TransformRealForward(out, in, TargetLibFFT::KindReal64);
}

void FT::Inverse(VecReal64& out, const VecCplx64& in) {
    TransformRealInverse(out, in, TargetLibFFT::KindReal64);
}

}  // namespace DSPL
