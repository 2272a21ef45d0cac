// JIQReader on a whole file: the header, then each data set and a range of
// every data set in both precisions.
#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/utils/JIQReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vyx::fuzz::WriteScratchFile("input.jiq", data, size);
  try {
    DSPL::JIQReader r(path.c_str());
    DSPL::JIQReader::AcqInfoStruct acq{};
    DSPL::JIQReader::SetupInfoStruct setup{};
    r.QueryAcqInfo(acq);
    r.QuerySetupInfo(setup);
    const auto attempt = [](auto&& f) {
      try {
        f();
      } catch (const DSPL::DSPLException&) {
      }
    };
    DSPL::VecCplx32 a;
    DSPL::VecCplx64 b;
    // Caps the sets read one by one at 4, whatever count the file gives; ReadAllDataSetsIQSamples
    // below is not held to this cap.
    const int sets = r.QueryNumDataSets() < 4 ? r.QueryNumDataSets() : 4;
    for (int k = 0; k < sets; ++k) {
      DSPL::JIQReader::DataSetInfoStruct info{};
      r.QueryDataSetInfo(info, k);
      attempt([&] { r.ReadIQSamples(a, k); });
      // The last argument follows the file's sample count: 100 samples give 99, one gives 0 and
      // none gives -1.
      attempt([&] { r.ReadIQSamples(b, k, 1, r.QueryNumSamples() - 1); });
    }
    attempt([&] { r.ReadAllDataSetsIQSamples(a); });
    attempt([&] { r.ReadIQSamples(b, -1); });
    // The two range arguments add up to 2147483732, past the 32-bit signed maximum of 2147483647,
    // so a bounds test that sums them in int would overflow.
    attempt([&] { r.ReadIQSamples(a, 0, 0x7FFFFFF0, 100); });
  } catch (const DSPL::DSPLException&) {
  }
  return 0;
}
