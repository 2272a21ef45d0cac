// The Bexel/Cazmir calibration-constants container as the rest of the
// library reaches it: built over a flash file system holding table files
// from the input (as another instrument's flash would), then every table's
// look-ups through the interfaces the container hands out, with hostile
// arguments (indices at and past the ends, frequencies and levels of any
// value, NaN and infinities included, null result pointers).
//
// Input: a byte of hardware facts (bits 0-3 PCB revision from 5, bit 4 the
// module, bit 5 the tracking generator, bit 6 a front end above 4 GHz), a
// file count (at most 32), per file a name index (into the nominal set's
// names) and a block (u16 length, bytes), then the look-ups: a selector byte
// each and its arguments (fuzz/HostileArgs.h).
//
// What must hold beyond the sanitizers: every array a look-up hands back
// holds the count it reports (each element is read); the container's two
// status texts end inside the caller's buffer; version entries stay within
// their 200- and 100-character fields and the 20 entries.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/MFCGainConfig.h"
#include "devices/bexel/nominal/NominalCalibrationSet.h"
#include "fuzz/CalibTables.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostileArgs.h"
#include "sigcore/infra/MatReal32.h"

namespace {

using vyx::fuzz::EndsInside;
using vyx::fuzz::ExactBuffer;
using vyx::fuzz::HostileArgs;
using Container = VYXBexel_API::CalibrationConstantsBexel;
using VYX_API::ReturnStatus;

constexpr int kMaxFiles = 32;

// Every file name the container may ask for.
const std::vector<std::string>& TableFileNames() {
  // Built at the first call and kept for the process. The module's names come first and the
  // tracking generator's follow, so a name index in a stored input means the same file only while
  // this order and both lists stay as they are.
  static const std::vector<std::string> names = [] {
    using VYXBexel_API::nominal::Part;
    std::vector<std::string> all = VYXBexel_API::nominal::FileNames(Part::Module);
    for (const std::string& n : VYXBexel_API::nominal::FileNames(Part::TrackingGenerator)) all.push_back(n);
    return all;
  }();
  return names;
}

// Reads n elements (a look-up's array must hold what it says it holds).
template <class T>
double Touch(const T* values, std::int32_t n) {
  double sum = 0.0;
  // Reading each element lets a sanitizer notice an array shorter than the reported count. A zero
  // or negative n reads nothing, so a count still at its initial -1 gives 0.
  for (std::int32_t i = 0; i < n; ++i) sum += static_cast<double>(values[i]);
  return sum;
}

// Results and array sums are added up here. No check looks at the total, so it may become infinite
// or NaN from hostile arguments without harm to the run.
double g_sink = 0.0;

// An array a look-up allocates with new[] for its caller (as the table
// interfaces say), released when the scope ends.
template <class T>
struct Released {
  Released() = default;
  // Not copyable, because two holders of one pointer would both delete the same array.
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() { delete[] p; }
  // Hands a look-up the address it stores its array at. Use it for one look-up per object: a
  // second array stored here would overwrite the first pointer and leak that array.
  T** Out() { return &p; }
  // Null until a look-up stores something, so a failed call that allocated nothing leaves the
  // destructor a harmless delete[] of null.
  T* p = nullptr;
};

// One selector byte picks the constant, and the look-up then draws its own arguments. Nothing here
// is compared with an expected value: a wild index or a null result pointer shows up through the
// sanitizers alone.
void GainLookUps(Container& c, HostileArgs& a) {
  switch (a.U8() % 10) {
    case 0: g_sink += c.GetRFPathIFVGAConstant()->GetGainCorrection_dB(a.Any()); break;
    case 1: g_sink += c.GetRFPathIFVGAConstant()->IsSettingValid(a.Int()); break;
    case 2: g_sink += c.GetRFPathIFAttenConstant()->GetAttenCorrection_dB(a.Any()); break;
    case 3: g_sink += c.GetRFPathIFAttenConstant()->GetAttenCorrectionRelative_dB(a.Any()); break;
    case 4: g_sink += c.GetRFPathRF1dBAttenConstant()->Gain_dB(a.Bool(), a.Any(), a.Any()); break;
    case 5: g_sink += c.GetRFPathRF20dBAttenConstant()->Gain_dB(a.Bool(), a.Bool(), a.Any()); break;
    case 6: g_sink += c.GetRFPathRF10dBAttenConstant()->Gain_dB(a.Bool(), a.Bool(), a.Any()); break;
    case 7: {
      DSPL::iLFPathGainCalibConstant* lf = c.GetLFPathGainConstant();
      // The low-frequency table takes a second selector byte for its own six look-ups, so reaching
      // one of them costs two bytes before its arguments.
      switch (a.U8() % 6) {
        case 0: g_sink += lf->GetVGAGain_dB(a.Any()); break;
        case 1: g_sink += lf->RFAttn1_dB(a.Bool(), static_cast<float>(a.Any()), a.Any()); break;
        case 2: g_sink += lf->GetAttenGain_dB(a.Bool(), a.Bool(), a.Any()); break;
        case 3: g_sink += lf->GetAttenGainAlt_dB(a.Bool(), a.Bool(), a.Any()); break;
        case 4: g_sink += lf->InterpolateGain(a.Any(), a.Any()); break;
        default: g_sink += lf->GetGainForSetting(a.Int(), a.Any()); break;
      }
      break;
    }
    case 8: {
      float lf = 0.0f, rf = 0.0f;
      DSPL::iRFPathGainNormCalibConstant* norm = c.GetRFPathGainNormConstant();
      g_sink += norm->GetInternalAlignmentAbsoluteLevel_dBm(a.Bool(), a.Bool());
      // Null is drawn separately for each pointer, so one result may be wanted and the other not.
      // The same holds for the other optional results in these look-ups.
      norm->GetHeadroom(a.Null() ? nullptr : &lf, a.Null() ? nullptr : &rf);
      // This changes the container's own constant, which lives until the input ends, so later
      // look-ups of the same input can run at this temperature.
      norm->SetCurrentTemperature(a.Any());
      break;
    }
    // The tracking generator's gain is asked for twice, through the container and then through its
    // table. Each call draws fresh arguments, so the two answers need not agree.
    default: {
      int power = 0, attenuation = 0, dac = 0;
      c.GetTgFlatnessGain(a.Any(), a.Any(), a.Null() ? nullptr : &power, a.Null() ? nullptr : &attenuation,
                          a.Null() ? nullptr : &dac);
      std::int32_t reg6 = 0, att = 0, d = 0;
      c.GetTGFlatnessConstant()->Gain_dB(a.Any(), a.Any(), a.Null() ? nullptr : &reg6, a.Null() ? nullptr : &att,
                                         a.Null() ? nullptr : &d);
      break;
    }
  }
}

// The three arrays of a gain table's row, read whole.
struct GainRow {
  // Starts at -1, so a look-up that reports success without writing the count causes no reads.
  std::int32_t count = -1;
  Released<float> gains;
  Released<double> freqs, temps;
  // Call it after a successful look-up. The three arrays share one count, so each one that is not
  // null must hold at least that many elements; a null array is skipped.
  void Touched() {
    if (gains.p != nullptr) g_sink += Touch(gains.p, count);
    if (freqs.p != nullptr) g_sink += Touch(freqs.p, count);
    if (temps.p != nullptr) g_sink += Touch(temps.p, count);
  }
};

// Exercises the look-ups that hand out arrays or table entries. The pattern repeats: counts start
// at -1, a status of 0 is required before an array is looked at, a null array is skipped, and the
// holders free their arrays when the case's scope ends, also after a failed call.
void TableLookUps(Container& c, HostileArgs& a) {
  switch (a.U8() % 12) {
    case 0: {
      std::int32_t count = -1;
      Released<float> vga, atten;
      // The first array is read before the attenuator call below overwrites the shared count.
      if (c.GetRFPathIFVGAConstant()->GetCalibData(&count, vga.Out()) == 0 && vga.p != nullptr) g_sink += Touch(vga.p, count);
      if (c.GetRFPathIFAttenConstant()->GetCalibData(&count, atten.Out()) == 0 && atten.p != nullptr)
        g_sink += Touch(atten.p, count);
      break;
    }
    case 1: {
      DSPL::iRFPathRF1dBAttenCalibConstant* t = c.GetRFPathRF1dBAttenConstant();
      // Drawn once, so both look-ups ask for the same row. The cast turns a negative index into a
      // huge one: -1 becomes 4294967295, far past the end of a table.
      const std::uint32_t index = static_cast<std::uint32_t>(a.Int());
      // Two rows, because each holder can own just one array.
      GainRow row, mode;
      if (t->GetCalibData(index, &row.count, row.gains.Out(), row.freqs.Out(), row.temps.Out()) == 0) row.Touched();
      if (t->GetCalibDataForMode(index, a.Bool(), &mode.count, mode.gains.Out(), mode.freqs.Out(), mode.temps.Out()) == 0)
        mode.Touched();
      float value = 0.0f;
      t->GetSettingValue(a.Int(), a.Null() ? nullptr : &value);
      g_sink += t->IsIndexValid(a.Int());
      break;
    }
    case 2: {
      // Kept in a variable so that the row, setting, table-info and index look-ups below all go to
      // the same attenuator table.
      const bool ten = a.Bool();
      const std::uint32_t index = static_cast<std::uint32_t>(a.Int());
      GainRow row;
      const ReturnStatus status =
          ten ? c.GetRFPathRF10dBAttenConstant()->GetCalibData(index, &row.count, row.gains.Out(), row.freqs.Out(), row.temps.Out())
              : c.GetRFPathRF20dBAttenConstant()->GetCalibData(index, &row.count, row.gains.Out(), row.freqs.Out(), row.temps.Out());
      if (status == 0) row.Touched();
      float value = 0.0f;
      bool x = false, y = false, z = false, w = false;
      if (ten) {
        c.GetRFPathRF10dBAttenConstant()->GetSettingValue(a.Int(), a.Null() ? nullptr : &value);
        c.GetRFPathRF10dBAttenConstant()->GetTableInfo(a.Int(), &x, &y, &z, &w);
        g_sink += c.GetRFPathRF10dBAttenConstant()->IsIndexValid(a.Int());
      } else {
        c.GetRFPathRF20dBAttenConstant()->GetSettingValue(a.Int(), a.Null() ? nullptr : &value);
        c.GetRFPathRF20dBAttenConstant()->GetTableInfo(a.Int(), &x, &y, &z, &w);
        g_sink += c.GetRFPathRF20dBAttenConstant()->IsIndexValid(a.Int());
      }
      break;
    }
    case 3: {
      DSPL::iIFChanRespCalibConstant* t = c.GetIFChanRespConstant();
      double centre = 0.0, first = 0.0, step = 0.0, offset = 0.0;
      std::int32_t bins = -1;
      bool high = false;
      Released<float> response, path;
      if (t->GetCalibData(a.Int(), &centre, &first, &step, &bins, response.Out(), &offset, &high) == 0 &&
          response.p != nullptr)
        g_sink += Touch(response.p, bins);
      // Reuses the scalars of the call above, whose array has already been read with its own bins;
      // the second array needs a holder of its own.
      if (t->GetCalibDataForPath(a.Bool(), &centre, &first, &step, &bins, path.Out(), &offset, &high) == 0 &&
          path.p != nullptr)
        g_sink += Touch(path.p, bins);
      double diff = 0.0;
      t->GetIFChRespCalDiffMaxToCenter(a.Int(), a.Null() ? nullptr : &diff);
      break;
    }
    case 4: {
      // These objects carry their own sizes, so there is no separate count to test against.
      // rfFreqs enters the second call as the first one left it, which also tries that call on a
      // vector that may already be filled.
      DSPL::VecReal64 ifOffsets, rfFreqs;
      DSPL::MatReal32 paOff, paOn;
      c.GetRFChanRespConstant()->GetResponseTables(ifOffsets, rfFreqs, paOff, paOn);
      c.GetRFChanRespConstant()->GetCalFrequencies(rfFreqs);
      break;
    }
    case 5: {
      DSPL::iLFPathGainCalibConstant* lf = c.GetLFPathGainConstant();
      // Type and row are shared by the plain and the per-mode look-up, so both address the same
      // place in the table.
      const std::int32_t type = a.Int(), row = a.Int();
      GainRow plain, mode;
      if (lf->GetCalibData(type, row, &plain.count, plain.gains.Out(), plain.freqs.Out(), plain.temps.Out()) == 0) plain.Touched();
      if (lf->GetCalibDataForMode(type, a.Bool(), row, &mode.count, mode.gains.Out(), mode.freqs.Out(), mode.temps.Out()) == 0)
        mode.Touched();
      // The Orlin series' look-ups: the Bexel/Cazmir table answers them without arrays.
      std::int32_t rows = -1, count = -1;
      // Plain pointers suffice here: the checks below demand a failing status and a pointer left
      // null, so there is no array to release.
      std::int32_t* settings = nullptr;
      float* gains = nullptr;
      double* freqs = nullptr;
      FUZZ_CHECK(lf->GetRangeIds(&rows, &settings) != 0 && settings == nullptr);
      FUZZ_CHECK(lf->GetPathCalibData(a.Int(), &count, &gains, &freqs) != 0 && gains == nullptr);
      FUZZ_CHECK(lf->GetPathCalibDataForRange(a.Bool(), &count, &gains, &freqs) != 0 && freqs == nullptr);
      float value = 0.0f;
      lf->GetSettingValue(a.Int(), a.Int(), a.Null() ? nullptr : &value);
      break;
    }
    case 6: {
      DSPL::iRFPathGainNormCalibConstant* norm = c.GetRFPathGainNormConstant();
      double freq = 0.0;
      float pm = 0.0f, cal = 0.0f, align = 0.0f;
      norm->GetCalibData(a.Int(), a.Null() ? nullptr : &freq, a.Null() ? nullptr : &pm, a.Null() ? nullptr : &cal,
                         a.Null() ? nullptr : &align);
      bool x = false, y = false, z = false, w = false;
      norm->GetTableInfo(a.Int(), &x, &y, &z, &w);
      c.GetRFPathIFVGAConstant()->GetTableInfo(a.Int(), &x, &y, &z, &w);
      c.GetRFPathIFAttenConstant()->GetTableInfo(a.Int(), &x, &y, &z, &w);
      c.GetRFPathRF1dBAttenConstant()->GetTableInfo(a.Int(), &x, &y, &z, &w);
      break;
    }
    case 7: {
      // The two tables share one row layout, so a flag picks the table and the reading code below
      // serves both.
      const bool prbs = a.Bool();
      const std::int32_t row = a.Int();
      std::int32_t lines = -1;
      Released<double> freqs;
      Released<float> magnitude, phase;
      const ReturnStatus status =
          prbs ? c.GetPRBSNormConstant()->GetCalibData(row, &lines, freqs.Out(), magnitude.Out(), phase.Out())
               : c.GetHighPhaseConstant()->GetCalibData(row, &lines, freqs.Out(), magnitude.Out(), phase.Out());
      if (status == 0) {
        if (freqs.p != nullptr) g_sink += Touch(freqs.p, lines);
        if (magnitude.p != nullptr) g_sink += Touch(magnitude.p, lines);
        if (phase.p != nullptr) g_sink += Touch(phase.p, lines);
      }
      std::int32_t points = -1;
      Released<double> hdrFreqs;
      Released<float> hdrA, hdrB;
      if (c.GetHDRNormConstant()->GetCalibData(a.Int(), &points, hdrFreqs.Out(), hdrA.Out(), hdrB.Out()) == 0) {
        if (hdrFreqs.p != nullptr) g_sink += Touch(hdrFreqs.p, points);
        if (hdrA.p != nullptr) g_sink += Touch(hdrA.p, points);
        if (hdrB.p != nullptr) g_sink += Touch(hdrB.p, points);
      }
      break;
    }
    case 8: {
      DSPL::iVcoCalibConstant* vco = a.Bool() ? c.GetLo1VcoConstant() : c.GetTgVcoConstant();
      const std::int32_t points = vco->GetPointCount();
      g_sink += vco->GetRowCount();
      // The count comes from a table the input may have supplied. A negative one would wrap to a
      // huge size in the casts below, and the upper limit of 1048576 points keeps the buffers to
      // about 12 MB of settings and 8 MB of frequencies. Outside this range the table read is
      // skipped.
      if (points < 0 || points > (1 << 20)) break;
      // Three settings per point, one frequency per point: 10 points give 30 floats and 10
      // doubles.
      ExactBuffer<float> settings(3 * static_cast<std::size_t>(points), 0.0f);
      ExactBuffer<double> f(static_cast<std::size_t>(points), 0.0);
      std::int32_t n = -1;
      // GetTable is not told how large the buffers are, so the number it reports must not exceed
      // what GetPointCount promised.
      if (vco->GetTable(&n, settings.Get(), f.Get()) == 0) FUZZ_CHECK(n >= 0 && n <= points);
      break;
    }
    case 9: {
      std::int32_t power = 0, current = 0;
      const double freq = a.Any();
      if (a.Bool()) {
        c.GetLo1OutputPowerConstant()->GetOutputLevel(freq, a.Null() ? nullptr : &power, a.Null() ? nullptr : &current);
      } else {
        c.GetLo1MFCOutputPowerConstant()->GetOutputLevel(freq, a.Null() ? nullptr : &power,
                                                          a.Null() ? nullptr : &current);
      }
      break;
    }
    case 10: {
      DSPL::iLo1VcoFreqOverrideCalibConstant* o = c.GetLo1VcoFreqOverrideConstant();
      double core = 0.0, ref = 0.0, range = 0.0;
      std::int32_t offset = 0;
      g_sink += o->GetCount() + o->IsSupported();
      // The index is drawn without regard to the count just asked for, so entries before the first
      // and past the last are requested too.
      o->GetEntry(a.Int(), a.Null() ? nullptr : &core, a.Null() ? nullptr : &ref, a.Null() ? nullptr : &range,
                  a.Null() ? nullptr : &offset);
      DSPL::iLo1MFCVgaDacSetting* v = c.GetLo1MFCVgaDacSetting();
      double mhz = 0.0;
      std::uint16_t code = 0;
      g_sink += v->GetCount();
      v->GetEntry(a.Int(), a.Null() ? nullptr : &mhz, a.Null() ? nullptr : &code);
      break;
    }
    default: {
      std::int32_t count = -1;
      Released<std::int32_t> values;
      if (c.GetTGFlatnessConstant()->GetPowerTable(a.Int(), &count, values.Out()) == 0 && values.p != nullptr)
        g_sink += Touch(values.p, count);
      std::int32_t code = 0;
      c.GetRefOscConstant()->GetDAC(a.Null() ? nullptr : &code);
      bool enabled = false;
      c.GetVNAOnePortConstant()->GetEnable(a.Null() ? nullptr : &enabled);
      break;
    }
  }
}

// Covers what the container answers itself, along with its module gain configuration. Unlike the
// gain look-ups, the text calls are given buffers of known size and checked for a terminator
// inside them.
void ContainerLookUps(Container& c, HostileArgs& a) {
  switch (a.U8() % 4) {
    case 0: {
      const std::int32_t size = a.Size(4096);
      // The size is drawn first and stays as it is when the buffer is null, so a null pointer can
      // arrive together with a positive size.
      ExactBuffer<char> text = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(size, '\0');
      c.GetCalibConstantFilesErrorString(text.Get(), size);
      // A null or zero-sized buffer has no room for a terminator, so nothing is asked of it.
      if (text.Get() != nullptr && size > 0) FUZZ_CHECK(EndsInside(text.Get(), text.Size()));
      break;
    }
    case 1: {
      std::vector<ExactBuffer<char>> names, versions;
      std::vector<char*> namePointers, versionPointers;
      // The full number of entries is prepared whatever the container will report, since the call
      // is given no capacity. The filler is not zero, so a terminator found afterwards was written
      // by the call.
      for (int i = 0; i < Container::kMaxVersionEntries; ++i) {
        names.emplace_back(Container::kVersionNameSize, '\x7f');
        versions.emplace_back(Container::kVersionTextSize, '\x7f');
        // Taken while the vector is still growing, so these pointers rely on an ExactBuffer
        // keeping its storage when the vector moves it.
        namePointers.push_back(names.back().Get());
        versionPointers.push_back(versions.back().Get());
      }
      std::int32_t count = -1;
      const bool noCount = a.Null();
      if (c.GetCalibConstantFilesVersion(a.Null() ? nullptr : namePointers.data(),
                                         a.Null() ? nullptr : versionPointers.data(), noCount ? nullptr : &count) == 0) {
        // Success with a null count pointer fails here, since the caller could not learn how many
        // entries were filled. The range is checked before the loop uses count as an index limit.
        FUZZ_CHECK(!noCount && count >= 0 && count <= Container::kMaxVersionEntries);
        for (std::int32_t i = 0; i < count; ++i) {
          FUZZ_CHECK(EndsInside(names[static_cast<std::size_t>(i)].Get(), Container::kVersionNameSize));
          FUZZ_CHECK(EndsInside(versions[static_cast<std::size_t>(i)].Get(), Container::kVersionTextSize));
        }
      }
      break;
    }
    case 2:
      c.SetRFPathHeadroom(a.Any());
      c.SetLFPathHeadroom(a.Any());
      // Read after both setters, so either path's headroom is asked for after a hostile value,
      // possibly NaN, was passed in.
      g_sink += c.GetPathHeadroom(a.Bool()) + c.GetPathGainNorm();
      break;
    default: {
      const VYXBexel_API::MFCGainConfig& mfc = c.GetMFCGainConfig();
      g_sink += mfc.GetRelativeGain_dB(a.Any(), a.Bool(), a.Any());
      // Name and version get separate sizes, so one may be zero while the other has room; each
      // check below applies just to a buffer that can hold a terminator.
      const std::int32_t nameSize = a.Size(256), versionSize = a.Size(256);
      ExactBuffer<char> name = a.Buffer<char>(nameSize, '\x7f'), version = a.Buffer<char>(versionSize, '\x7f');
      mfc.GetVersionEntry(name.Get(), version.Get(), nameSize, versionSize);
      if (nameSize > 0) FUZZ_CHECK(EndsInside(name.Get(), name.Size()));
      if (versionSize > 0) FUZZ_CHECK(EndsInside(version.Get(), version.Size()));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh flash file system and hardware model every input.
  vyx::fuzz::CalibTableBench bench;
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t facts = in.U8();
  VYX_API::HardwareInfo& info = bench.hw.hardwareInfo;
  // Example: facts 0x52 gives revision 5 + 2 = 7, module present, no tracking generator and a 7.5
  // GHz front end. The revision runs from 5 to 20.
  info.PcbRevision = 5 + (facts & 0x0F);
  info.MfcPresent = (facts & 0x10) != 0;
  info.TgPresent = (facts & 0x20) != 0;
  info.MaxCenterFreq = (facts & 0x40) != 0 ? 7.5e9 : 3e9;

  // The remainder keeps the count within 0 to 32: a byte of 32 asks for 32 files, 33 for none. The
  // loop stops sooner when the input runs out.
  const int files = in.U8() % (kMaxFiles + 1);
  for (int k = 0; k < files && !in.Empty(); ++k) {
    const std::string& name = TableFileNames()[in.U8() % TableFileNames().size()];
    bench.manager.PutFlashFile(0, name, in.Block());
  }
  // Built after the hardware facts and the flash files are in place, so its constructor can
  // already find both. Keep this order, or the input's tables may go unseen.
  Container container(bench.manager, bench.hw);
  // The look-up arguments start where the file blocks ended, so a longer block shifts all that
  // follows.
  HostileArgs args(in);
  // At most 256 look-ups bound the time one input takes. They share one container, so headroom or
  // temperature set by one can still be in force for the next.
  for (int k = 0; k < 256 && !args.Empty(); ++k) {
    switch (args.U8() % 3) {
      case 0: GainLookUps(container, args); break;
      case 1: TableLookUps(container, args); break;
      default: ContainerLookUps(container, args); break;
    }
  }
  return 0;
}
