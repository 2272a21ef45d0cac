// Seeds of the exports target: client sessions with ordinary arguments
// (fuzz/ExportsScript.h), one per area of the C interface; the flash session
// names every file of the nominal calibration set as its writer lists them.
#include <string>

#include "devices/bexel/nominal/NominalCalibrationSet.h"
#include "fuzz/ExportsScript.h"
#include "fuzz/FuzzSeeds.h"

namespace {

using vyx::fuzz::ExportsScript;

// The getters of the version-text operation.
constexpr int kVersionGetters = 14;

// Each operation is followed by its arguments in the order the harness reads them back, so adding,
// dropping or moving one shifts the meaning of the bytes behind it.
ExportsScript IdentitySession() {
  ExportsScript s;
  // k runs from 0 to 13, one operation per getter. Raise kVersionGetters when a getter is added,
  // or the new one gets no seed here.
  for (int k = 0; k < kVersionGetters; ++k) s.Op(vyx::fuzz::kOpVersionText).Byte(static_cast<std::uint8_t>(k)).Present();
  s.Op(vyx::fuzz::kOpWideNomenclature).Present();
  s.Op(vyx::fuzz::kOpInfo).Present();
  s.Op(vyx::fuzz::kOpErrorText).Int(3101);
  // This call and the next differ only in the first flag, so both values of it are covered with
  // the other arguments held equal.
  s.Op(vyx::fuzz::kOpSearchArrays).Flag(false).Present().Flag(false).Flag(false).Flag(false);
  s.Op(vyx::fuzz::kOpSearchArrays).Flag(true).Present().Flag(false).Flag(false).Flag(false);
  s.Op(vyx::fuzz::kOpSearchOwned).Present().Present().Present().Present().Flag(false);
  s.Op(vyx::fuzz::kOpSearchOld).Present().Present().Present();
  s.Op(vyx::fuzz::kOpProductInfo).Size(100).Present().Present().Present().Present();
  return s;
}

ExportsScript FlashSession() {
  ExportsScript s;
  // The factory-calibration file system: Bool false, then its number.
  const auto file = [&s](const std::string& name, std::uint8_t operation) -> ExportsScript& {
    // The lambda writes just the part common to the file operations. It returns the script by
    // reference, so the caller chains the arguments of its own operation straight on.
    return s.Op(vyx::fuzz::kOpFlashFiles).Flag(false).Byte(0).Text(name).Byte(operation);
  };
  for (const std::string& name : VYXBexel_API::nominal::FileNames(VYXBexel_API::nominal::Part::Standard)) {
    file(name, 2).Size(1024).Present();
    file(name, 6).Present();
    // The file's name also serves as its content, which gives each file short data that differs
    // from the others.
    file(name, 4).Present().Flag(false).Bytes(name);
  }
  file("", 3).Size(16384).Present();
  return s;
}

ExportsScript IQBlockSession() {
  ExportsScript s;
  s.Op(vyx::fuzz::kOpIQAcquire).Flag(false).Byte(0).Flag(false).U16(5000).Present().Timeout(200);
  // The size is one above the 16-bit value of the acquisition before it: 5001 after 5000, and 1001
  // after 1000 in the second pair. Change the two together.
  s.Op(vyx::fuzz::kOpIQRead).Size(5001).Present().Byte(0).Present();
  s.Op(vyx::fuzz::kOpIQRecordInfo).Present().Byte(0);
  s.Op(vyx::fuzz::kOpIQRecordInfo).Present().Byte(1);
  s.Op(vyx::fuzz::kOpIQAcquire).Flag(false).Byte(3).Flag(false).U16(1000).Present().Timeout(200);
  s.Op(vyx::fuzz::kOpIQRead).Size(1001).Present().Byte(2).Present();
  return s;
}

ExportsScript SpectrumSession() {
  ExportsScript s;
  // The first byte picks the form of the operation. The order is 1, then the settings with 0, then
  // 2 with a timeout, and last 3, whose size of 801 matches the points set by form 0.
  s.Op(vyx::fuzz::kOpSpectrum).Byte(1).Flag(true).Flag(true).Small(0).Flag(true).Small(0);
  // Span 2 MHz, RBW 10 kHz, no VBW, 801 points, Kaiser window, dBm.
  s.Op(vyx::fuzz::kOpSpectrum).Byte(0).Flag(false).Byte(1).Flag(false).Byte(9).Flag(false).FiniteEdge(0)
      .Flag(false).Byte(0).Small(0).Small(0).Present();
  s.Op(vyx::fuzz::kOpSpectrum).Byte(2).Timeout(200).Present();
  s.Op(vyx::fuzz::kOpSpectrum).Byte(3).Small(0).Size(801).Present().Present();
  return s;
}

ExportsScript AudioSession() {
  ExportsScript s;
  // The session opens and closes with the same operation, its flag true first and false last. The
  // operations that fetch data have to stay between the two.
  s.Op(vyx::fuzz::kOpAudio).Byte(0).Flag(true);
  s.Op(vyx::fuzz::kOpAudio).Byte(2).Size(1000).Present().Present();
  s.Op(vyx::fuzz::kOpAudio).Byte(3).Present().Byte(2);
  s.Op(vyx::fuzz::kOpAudio).Byte(0).Flag(false);
  return s;
}

ExportsScript StreamSession() {
  ExportsScript s;
  // 625 kHz to the client, one read.
  s.Op(vyx::fuzz::kOpIQStreamSettings).Byte(0).Flag(false).Byte(6);
  // The settings operation comes first so that this run works with the format chosen there.
  s.Op(vyx::fuzz::kOpIQStreamRun).Flag(false).Byte(0).Timeout(50).Present().Present().Present().Present().Flag(true);
  // IF frames to the client: configuration 0, then a short run.
  s.Op(vyx::fuzz::kOpIFStream).Byte(0).Flag(false).Small(0).Int(1).Bytes("if").Present().Bytes("rec").Present()
      .Int(-2).Int(2).Int(5);
  // Forms 0, 1 and 2 of the IF stream operation follow in that order, so the run and the query
  // after it come once a configuration has been given.
  s.Op(vyx::fuzz::kOpIFStream).Byte(1).Byte(0).Byte(0).Present().Present().Present();
  s.Op(vyx::fuzz::kOpIFStream).Byte(2).Present().Present().Present().Present();
  return s;
}

ExportsScript LumoGnssLogSession() {
  ExportsScript s;
  // The six operations differ only in the byte k, 0 to 5, so the values of that selector are
  // covered in one session.
  for (std::uint8_t k = 0; k < 6; ++k) s.Op(vyx::fuzz::kOpLumoBuffers).Byte(3).Present().Byte(k).Int(0);
  s.Op(vyx::fuzz::kOpLumoBuffers).Byte(1).Present();
  s.Op(vyx::fuzz::kOpLumoBuffers).Byte(0).Size(801).Present().Present().Present().Int(0).Small(0);
  // The flag is set true before the operations that wait for or read GNSS data.
  s.Op(vyx::fuzz::kOpGnss).Byte(0).Flag(true);
  s.Op(vyx::fuzz::kOpGnss).Byte(2).Size(256).Present().Timeout(1000);
  s.Op(vyx::fuzz::kOpGnss).Byte(5).Present().Present().Flag(true);
  s.Op(vyx::fuzz::kOpFreqRefText).Byte(2).Present();
  s.Op(vyx::fuzz::kOpFreqRefText).Byte(0).Text("$FRU,VYXB06A,B0000001,2048,2026-01-01 00:00:00,40.0*-1").Present();
  s.Op(vyx::fuzz::kOpLog).Byte(0).Size(2000).Present();
  s.Op(vyx::fuzz::kOpLog).Byte(1).Size(200).Present().Present().Present().Present();
  s.Op(vyx::fuzz::kOpStrongbox).Byte(1).Size(65280).Present().Present();
  s.Op(vyx::fuzz::kOpEventsAndTime).Present().Byte(1).Present().Present();
  return s;
}

}  // namespace

// Bytes() without an argument returns the finished script, unlike Bytes(text), which appends an
// argument. Each session starts from its own empty script, so a seed can be changed or removed
// without touching the others.
VYX_FUZZ_SEEDS(exports) {
  sink.Add("identity", IdentitySession().Bytes());
  sink.Add("flash_files", FlashSession().Bytes());
  sink.Add("iq_blocks", IQBlockSession().Bytes());
  sink.Add("spectrum", SpectrumSession().Bytes());
  sink.Add("audio", AudioSession().Bytes());
  sink.Add("streams", StreamSession().Bytes());
  sink.Add("lumo_gnss_log", LumoGnssLogSession().Bytes());
}
