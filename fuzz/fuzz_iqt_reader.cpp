// IQTReader on a whole file: the header, then every frame read the header
// promises (IQ in both precisions, polar and raw forms, the flatness frame).
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/utils/IQTReader.h"

// A DSPLException from the constructor or the header calls ends the input quietly, since refusing
// a malformed file is a valid outcome; an exception of another type escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vyx::fuzz::WriteScratchFile("input.iqt", data, size);
  try {
    DSPL::IQTReader r(path.c_str());
    char value[DSPL::IQTReader::VALUE_CHARS] = {};
    r.GetHeader("FFTPoints", value);
    int a = 0, b = 0;
    r.GetTrigPos(a, b);
    // The count comes from the file, so at most 4 frames are requested: 1000 becomes 4, while 0 or
    // a negative count passes through unchanged.
    const int frames = r.GetNofValidFrames() < 4 ? r.GetNofValidFrames() : 4;
    // Keeps at least one element, so that headers.data() points at real storage even when frames
    // is 0 or negative.
    std::vector<DSPL::IQTReader::FrameHeader> headers(frames > 0 ? static_cast<std::size_t>(frames) : 1);
    DSPL::VecCplx32 iq;
    DSPL::VecCplx64 iq64;
    DSPL::VecReal32 amp, phase;
    DSPL::VecReal64 amp64, phase64;
    // Each read gets its own catch, so one rejected form does not keep the later ones from
    // running.
    const auto attempt = [](auto&& f) {
      try {
        f();
      } catch (const DSPL::DSPLException&) {
      }
    };
    attempt([&] { r.GetIQData(0, frames, headers.data(), iq); });
    attempt([&] { r.GetIQData2(0, frames, headers.data(), iq); });
    attempt([&] { r.GetRawIQAPData(0, frames, headers.data(), amp, phase); });
    attempt([&] { r.ReadIQData(0, r.GetFFTPoints(), iq); });
    attempt([&] { r.ReadIQData(0, 1, r.GetFFTPoints(), iq64); });
    attempt([&] { r.ReadCorrectedIQData(0, r.GetFFTPoints(), iq); });
    attempt([&] { r.GetFlatness(amp, phase); });
    attempt([&] { r.GetFlatness(amp64, phase64); });
    DSPL::IQTReader::FrameHeader h{};
    attempt([&] { r.GetRawFlatness(h, amp, phase); });
    DSPL::IQTReader copy(r);
    FUZZ_CHECK(copy.GetFFTPoints() == r.GetFFTPoints());
  } catch (const DSPL::DSPLException&) {
  }
  return 0;
}
