// The simulation control file: the input is the file, read by a fresh
// SimulatedAcquisition for one RF record and one IF record.  Nothing is
// written past the records asked for.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "meascore/SimulatedAcquisition.h"
#include "sigcore/infra/Cplx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const int samples = 16 + (in.U16() % 4096);
  vyx::fuzz::WriteScratchFile("VyxSimSigCtl.txt", in.Rest());
  DSPL::SimulatedAcquisition sim(vyx::fuzz::EngineeringPathOf("VyxSimSigCtl.txt"));
  // One guard element past each record.
  std::vector<DSPL::Cplx32> rf(static_cast<std::size_t>(samples) + 1);
  rf.back() = DSPL::Cplx32{12345.0f, -12345.0f};
  sim.SimulateRF(samples, 56e6, 1.5e9, 40e6, rf.data());
  FUZZ_CHECK(rf.back().re == 12345.0f && rf.back().im == -12345.0f);
  std::vector<float> ifRecord(static_cast<std::size_t>(samples) + 1, 777.0f);
  sim.SimulateIF(samples, 112e6, 28e6, ifRecord.data());
  FUZZ_CHECK(ifRecord.back() == 777.0f);
  return 0;
}
