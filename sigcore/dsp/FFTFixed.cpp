/*
 * Pairs one prepared FFTSetup with a work buffer reserved to the size that set-up reports, so a
 * run never has to size it. Both Run overloads go through RunChecked, which compares the call with
 * the set-up and then hands the kernels raw pointers. Copying prepares a new set-up from the
 * other's configuration, because FFTSetup cannot be copied.
 */
#include "sigcore/dsp/FFTFixed.h"

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

FFTFixed::FFTFixed(int length, bool doublePrecision, FftScaleFlag scaleFlag, DSPLAlgorithm hint)
    : m_setup(std::make_unique<FFTSetup>(doublePrecision ? TargetLibFFT::KindCplx64 : TargetLibFFT::KindCplx32,
                                         length, scaleFlag, hint)) {
    m_work.Reserve(m_setup->WorkBytes());
}

FFTFixed::FFTFixed(const FFTFixed& other)
    : m_setup(std::make_unique<FFTSetup>(other.m_setup->Kind(), other.m_setup->Length(), other.m_setup->ScaleFlag(),
                                         other.m_setup->Hint())) {
    m_work.Reserve(m_setup->WorkBytes());
}

FFTFixed& FFTFixed::operator=(const FFTFixed& other) {
    if (this != &other) {
        // Built into a local first, so if its constructor throws, m_setup and m_work are still
        // untouched.
        auto setup = std::make_unique<FFTSetup>(other.m_setup->Kind(), other.m_setup->Length(),
                                                other.m_setup->ScaleFlag(), other.m_setup->Hint());
        m_work.Reserve(setup->WorkBytes());
        m_setup = std::move(setup);
    }
    return *this;
}

FFTFixed::~FFTFixed() = default;

template <typename VecC>
void FFTFixed::RunChecked(VecC& out, const VecC& in, bool forward, bool doublePrecision) {
    const bool isDouble = m_setup->Kind() == TargetLibFFT::KindCplx64;
    // Tested before the resize, so a refused call leaves out as it was. A set-up of length 8
    // refuses both 7 and 9 samples.
    if (isDouble != doublePrecision || in.GetSize() != m_setup->Length()) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Taken before the resize: when out is in, the resize moves the window
    // of both back to the buffer start.
    const auto* src = in.DataPtr();
    out.Resize(in.GetSize());
    m_setup->Complex(src, out.DataPtr(), forward, m_work.Data());
}

void FFTFixed::Run(VecCplx32& out, const VecCplx32& in, bool forward) {
    RunChecked(out, in, forward, false);
}

void FFTFixed::Run(VecCplx64& out, const VecCplx64& in, bool forward) {
    RunChecked(out, in, forward, true);
}

}  // namespace DSPL
