/*
 * Runs one of eighteen numbered self tests on the calibration engine and reports a single status.
 * A test number is range-checked first, then the engine is fetched and a short-lived run object
 * dispatches to the matching method. That object drives three things taken from the same engine:
 * its calibration calls, its device manager and its calibration constants. Most tests follow a
 * path of preparing a table, setting up the hardware, measuring or filling in values, writing to
 * the device and reading back. Several tests replace tables in the device, some with synthetic
 * values, and do not put the earlier contents back. Text results go to files on the side.
 */
#include "devices/orlin/CalibrationSelfTestOrlin.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/manager/DataManagerBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/SettingsDump.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXOrlin_API {

using VYX_API::errorFailed;
using VYX_API::noError;
using VYX_API::ReturnStatus;

namespace {

// Test 1 erases blocks 0 to 19.
constexpr std::int32_t kSelfTestCalBlocks = 20;
// Size of each read buffer, terminator included. The longest text written is 35 characters, so the
// texts fit with ample room.
constexpr std::int32_t kSelfTestTextBuffer = 256;
constexpr std::int32_t kSelfTestCaptureLength = 6000;
constexpr double kSelfTestDefaultDigitalIF = -1.0;

// The product texts of test 2: pass 1 (they stay in the instrument) and pass 2.
const char* const kSelfTestTextsPass1[4] = {"Quvenne VYXO01 Test Module", "B12345678901234567890",
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1234-5678-9012"};
// Each text is the pass 1 text with digits put in front, so all four differ from pass 1 and a
// write that had no effect shows up in the comparison.
const char* const kSelfTestTextsPass2[4] = {"12345 Quvenne VYXO01 Test Module", "67890 B12345678901234567890",
                                            "11223344 ABCDEFGHIJKLMNOPQRSTUVWXYZ", "55667788 1234-5678-9012"};

// The engineering files test 3 loads, by table kind, in its order.
struct SelfTestTableFile {
  // Passed to ReadCalibrationTable to select the table the file is loaded into. The kinds are not
  // in ascending order in the list below.
  std::int32_t kind;
  const char* path;
};
// The rows stand in the same order as the eight WriteToDevice calls of LoadTableFiles: reference
// oscillator, RF attenuator, IF VGA, RF gain, IF channel response, LF gain, then the two
// normalisation tables.
const SelfTestTableFile kSelfTestTableFiles[] = {
    {1, "c:\\temp\\qx_refOscCC.bin"},      {4, "c:\\temp\\qx_rfspRFAttenCC.bin"},
    {3, "c:\\temp\\qx_rfspIFVGACC.bin"},   {5, "c:\\temp\\qx_rfspGainCC.bin"},
    {6, "c:\\temp\\qx_ifChanRespCC.bin"},  {2, "c:\\temp\\qx_lfspGainCC.bin"},
    {7, "c:\\temp\\qx_rfspGainNormCC.bin"}, {8, "c:\\temp\\qx_ifChanRespNormCC.bin"},
};

// Takes over arrays that the engine hands out through raw pointers and releases them with
// delete[], on early returns too.
template <class T>
using SelfTestArray = std::unique_ptr<T[]>;

// The text of a matrix, one line per row, "%g " per element.
std::string SelfTestMatrixText(const DSPL::MatReal32& m) {
  // Each element is followed by a space, the last one in a row included, so a row holding 1 and
  // 2.5 becomes "1 2.5 " and a newline. An empty matrix gives an empty text.
  std::string text;
  char number[32];
  for (std::int32_t r = 0; r < m.GetRows(); ++r) {
    for (std::int32_t c = 0; c < m.GetCols(); ++c) {
      // %g prints at most six significant digits, so any float fits the 32-character buffer, and
      // the text is not an exact copy of the value.
      std::snprintf(number, sizeof number, "%g ", static_cast<double>(m[r][c]));
      text += number;
    }
    text += "\n";
  }
  return text;
}

// Errors while writing an engineering file are not the test's failure.
void SelfTestWriteFile(const std::string& windowsPath, const std::string& text) {
  VYX_API::WriteSettingsDump(windowsPath.c_str(), text, "RunCalibrationSelfTest");
}

// The format may use one or both integers: printf-style calls ignore surplus arguments, so a
// format with one number simply leaves b out. Both must be printed as int. Names are cut at 127
// characters.
std::string SelfTestFileName(const char* format, std::int32_t a, std::int32_t b = 0) {
  char name[128];
  std::snprintf(name, sizeof name, format, a, b);
  return name;
}

// The steps of one test in order: the first failing status ends it.
#define SELFTEST_STEP(call)                       \
  do {                                            \
    if (const ReturnStatus rc_ = (call)) return rc_; \
  } while (0)

// Holds references only, so the engine must outlive the run. No results are kept between tests;
// what one test leaves for the next is in the engine or in the device.
class CalibrationSelfTestRun {
 public:
  explicit CalibrationSelfTestRun(cCalibrationOrlin& engine)
      : m_engine(engine), m_manager(engine.Manager()), m_constants(engine.Constants()) {}

  // The numbers are the interface to the caller, so a new test needs its case here and a higher
  // kLastTest in RunCalibrationSelfTestOrlin, which otherwise returns before reaching this switch.
  ReturnStatus Run(std::int32_t test) {
    switch (test) {
      case 1: return EraseBlocks();
      case 2: return ProductTexts();
      case 3: return LoadTableFiles();
      case 4: return ReadTablesBack();
      case 5: return ReferenceOscillator();
      case 6: return RFPathGain();
      case 7: return IFVGA();
      case 8: return RFAttenuator();
      case 9: return IFChannelResponse();
      case 10: return LFPathGain();
      case 11: return GainNormalisation();
      case 12: return GainNormalisationRepeatability();
      case 13: return IFNormalisation();
      case 14: return IFNormalisationRepeatability();
      case 15: return Alignment();
      case 16: return MeasureAndWriteGainNorm();
      case 17: return NormalizeAndWriteIFNorm();
      case 18: return ReferenceLevelSettings();
      default: return noError;
    }
  }

 private:
  // Unlike the other tests this one does not stop at a failure: it tries each block and returns
  // the first bad status. If blocks 3 and 7 fail, blocks 8 to 19 are still erased and the status
  // of block 3 is returned.
  ReturnStatus EraseBlocks() {
    ReturnStatus first = noError;
    for (std::int32_t block = 0; block < kSelfTestCalBlocks; ++block) {
      const ReturnStatus status = m_manager.EraseCalConfigBlock(block);
      if (first == noError) first = status;
    }
    return first;
  }

  // Compares up to the terminator, so the read buffers must hold terminated strings. The callers
  // zero them beforehand.
  ReturnStatus CompareTexts(const char* const written[4], char read[4][kSelfTestTextBuffer]) {
    for (int i = 0; i < 4; ++i) {
      if (std::strcmp(written[i], read[i]) != 0) return errorFailed;
    }
    return noError;
  }

  // Writes the four texts in one call, reads them back in one call and demands an exact match.
  ReturnStatus ProductTextsAsData(const char* const texts[4]) {
    SELFTEST_STEP(m_manager.SetFlashProductInfoData(texts[0], texts[1], texts[2], texts[3]));
    char read[4][kSelfTestTextBuffer] = {};
    SELFTEST_STEP(m_manager.GetFlashProductInfoData(read[0], read[1], read[2], read[3], kSelfTestTextBuffer));
    return CompareTexts(texts, read);
  }

  // Covers both ways of access. The two passes go through the all-at-once calls; then the pass 1
  // texts are written item by item, which replaces pass 2 and is what remains in the device.
  ReturnStatus ProductTexts() {
    SELFTEST_STEP(ProductTextsAsData(kSelfTestTextsPass1));
    SELFTEST_STEP(ProductTextsAsData(kSelfTestTextsPass2));
    for (std::int32_t item = 0; item < 4; ++item) {
      SELFTEST_STEP(m_manager.SetFlashProductInfoItem(item, kSelfTestTextsPass1[item]));
    }
    char read[4][kSelfTestTextBuffer] = {};
    // Reading starts only after the four items are written, so an item write that damaged a
    // neighbouring item would be noticed as well.
    for (std::int32_t item = 0; item < 4; ++item) {
      SELFTEST_STEP(m_manager.GetFlashProductInfoItem(item, read[item], kSelfTestTextBuffer));
    }
    return CompareTexts(kSelfTestTextsPass1, read);
  }

  // All files are loaded before the first device write, so an unreadable file ends the test with
  // the device tables untouched. A failing write, in contrast, leaves the tables written before it
  // in place.
  ReturnStatus LoadTableFiles() {
    for (const SelfTestTableFile& file : kSelfTestTableFiles) {
      SELFTEST_STEP(m_engine.ReadCalibrationTable(file.kind, file.path));
    }
    SELFTEST_STEP(m_engine.CalRefOsc_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPGainOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalIFChanResp_WriteToDevice());
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_WriteToDevice());
    return m_engine.CalIFChanRespNormOrlin_WriteToDevice();
  }

  // The RF attenuator table at 1e8 .. 5.1e9 Hz and 0 .. 33 dB (not kept).
  void EvaluateRFAttenuator() {
    // The returned gains are dropped; the calls just exercise the lookup, here at 6 frequencies
    // times 67 settings. Counting half decibels in an integer gives exact steps, for example 13 *
    // 0.5 = 6.5 dB.
    RFPathRFAttenCalibConstant& table = m_constants.GetRFAttenCalibConstant();
    for (double f = 1.0e8; f < 6.0e9; f += 1.0e9) {
      for (int half = 0; half <= 66; ++half) table.GetAttenGain_dB(half * 0.5, f);
    }
  }

  void EvaluateIFVGA() {
    // Exercises the lookup from -11.5 dB to 20 dB in 0.5 dB steps, 64 calls, with the results
    // dropped.
    RFPathIFVGACalibConstant& table = m_constants.GetIFVGACalibConstant();
    for (int half = -23; half <= 40; ++half) table.GetGainCorrection_dB(half * 0.5);
  }

  // The engine allocates the gain array and the caller must free it. It is deleted before the
  // status is returned, and deleting the initial null pointer is harmless if nothing was
  // allocated.
  ReturnStatus IFVGAGainsFreed() {
    std::int32_t count = 0;
    float* gains = nullptr;
    const ReturnStatus status = m_engine.CalRFSPIFVgaOrlin_GetCalibData(&count, &gains);
    delete[] gains;
    return status;
  }

  // Reads four tables from the device and evaluates the attenuator and IF VGA tables right after
  // their own read, so the lookups follow fresh data.
  ReturnStatus ReadTablesBack() {
    SELFTEST_STEP(m_engine.CalRefOsc_ReadFromDevice());
    std::int32_t code = 0;
    SELFTEST_STEP(m_engine.CalRefOsc_GetDAC(&code));
    SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_ReadFromDevice());
    EvaluateRFAttenuator();
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_ReadFromDevice());
    SELFTEST_STEP(IFVGAGainsFreed());
    EvaluateIFVGA();
    return m_engine.CalRFSPGainOrlin_ReadFromDevice();
  }

  ReturnStatus ReferenceOscillator() {
    unsigned code = 0;
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_Run(&code, 0.0, 0.0));
    SELFTEST_STEP(m_engine.CalRefOsc_SetDAC(static_cast<std::int32_t>(code)));
    // The calibration value is fetched and compared only on PCB revisions above 6; revision 6
    // itself takes the shorter path.
    const bool above6 = m_engine.Hardware().GetHardwareInfo()->PcbRevision > 6;
    double before = 0.0;
    // The macro expands to a single do-while statement, which is what lets it stand under an if
    // without braces.
    if (above6) SELFTEST_STEP(m_engine.CalRefOsc_GetCalibData(&before));
    SELFTEST_STEP(m_engine.CalRefOsc_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRefOsc_ReadFromDevice());
    std::int32_t readCode = 0;
    SELFTEST_STEP(m_engine.CalRefOsc_GetDAC(&readCode));
    if (above6) {
      double after = 0.0;
      SELFTEST_STEP(m_engine.CalRefOsc_GetCalibData(&after));
      // Exact comparison is intended: the value fetched before the write must survive the trip
      // through the device unchanged.
      if (after != before) return errorFailed;
    }
    return noError;
  }

  // Common tuning call of the tests; the second and third arguments of SetCenterFreq stay the same
  // throughout.
  ReturnStatus Tune(double hz) { return m_manager.SetCenterFreq(hz, false, kSelfTestDefaultDigitalIF); }

  ReturnStatus PeakPower(float* dBm) { return m_engine.CalGP_GetAdcPower(dBm); }

  // For each gain vector, sweeps 100 frequencies around 100 MHz and stores the deviation of the
  // measured from the expected power. The frequency list has to be registered first, since the
  // later calls pass only the vector index and the values.
  ReturnStatus RFPathGain() {
    constexpr std::int32_t n = 100;
    double freqs[n];
    // Steps of 100 kHz: i = 0 gives 95 MHz, i = 50 gives 100 MHz and i = 99 gives 104.9 MHz.
    for (std::int32_t i = 0; i < n; ++i) freqs[i] = 1.0e8 + (i - 50) * 1.0e5;
    SELFTEST_STEP(m_engine.CalRFSPGainOrlin_InitCalibData(n, freqs));
    for (std::int32_t j = 0; j < RFPathGainCalibConstant::kGainVectors; ++j) {
      SELFTEST_STEP(m_engine.SetCalibrationPathMode(3));
      float expected = 0.0f;
      // Despite its name this call supplies a value here: it fills in the expected power that is
      // subtracted below.
      SELFTEST_STEP(m_engine.CalRFSPGainOrlin_SetCalibData(j, &expected));
      SELFTEST_STEP(m_engine.CalRFSPGainOrlin_SetupHw(j));
      SELFTEST_STEP(m_engine.SetAdcCaptureLength(kSelfTestCaptureLength));
      float values[n];
      for (std::int32_t i = 0; i < n; ++i) {
        SELFTEST_STEP(Tune(freqs[i]));
        float p = 0.0f;
        SELFTEST_STEP(PeakPower(&p));
        // The reading is passed through the engine once more by pointer, so the subtraction uses
        // whatever p holds after this call, not necessarily the raw reading.
        SELFTEST_STEP(m_engine.CalRFSPGainOrlin_GetTable(&p));
        // A deviation in dB: -9.7 measured against -10 expected stores 0.3.
        values[i] = p - expected;
      }
      SELFTEST_STEP(m_engine.CalRFSPGainOrlin_SetCalibDataEx(j, n, values));
    }
    m_engine.CalRFSPGainOrlin_WriteToDevice();
    m_engine.CalRFSPGainOrlin_ReadFromDevice();
    return noError;
  }

  // Measures each VGA setting at one fixed frequency, 1 GHz, so tuning is done once ahead of the
  // loop and only the setup changes. The deviations are collected first and stored in one call, so
  // a failure halfway stores none of them.
  ReturnStatus IFVGA() {
    constexpr std::int32_t n = IFVGACalSetup::kCount;
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_InitCalibData(n));
    SELFTEST_STEP(m_engine.SetCalibrationPathMode(3));
    SELFTEST_STEP(Tune(1.0e9));
    float values[n];
    for (std::int32_t i = 0; i < n; ++i) {
      SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_SetupHw(i));
      float expected = 0.0f;
      SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_GetPoint(i, &expected));
      float p = 0.0f;
      SELFTEST_STEP(PeakPower(&p));
      values[i] = p - expected;
    }
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_SetCalibData(n, values));
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPIFVgaOrlin_ReadFromDevice());
    SELFTEST_STEP(IFVGAGainsFreed());
    EvaluateIFVGA();
    return noError;
  }

  // Stores synthetic rows rather than measured ones and checks that each comes back from the
  // engine unchanged before the whole table is written to the device. The hardware is still set up
  // and read for each setting, and a failing status there ends the test.
  ReturnStatus RFAttenuator() {
    constexpr std::int32_t rows = RFPathRFAttenCalibConstant::kSettings;
    constexpr std::int32_t cols = 10;
    // One base gain in dB per attenuator setting. The initialiser has nine entries, so kSettings
    // must not drop below nine, and a larger value would give the added rows a base of 0.
    constexpr float base[rows] = {10, 8, 4, 0, -4, -8, -12, -16, -21};
    double freqs[cols];
    // Ten frequencies from 100 MHz to 5.5 GHz, 600 MHz apart.
    for (std::int32_t c = 0; c < cols; ++c) freqs[c] = 1.0e8 + 6.0e8 * c;
    SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_GetCalibData(cols, freqs));
    for (std::int32_t r = 0; r < rows; ++r) {
      // Rows 3 and 6 rise by 0.01 per column, so row 6 runs from -12 to about -11.91. The other
      // rows are flat, and gains in a wrong column would show only in these two.
      const float slope = (r == 3 || r == 6) ? 0.01f : 0.0f;
      float row[cols];
      for (std::int32_t c = 0; c < cols; ++c) row[c] = base[r] + slope * static_cast<float>(c);
      float setting = 0.0f;
      SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_GetPoint(r, &setting));
      SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_SetupHw(r));
      Tune(1.0e8);
      float power = 0.0f;
      std::int32_t maxCode = 0, minCode = 0;
      SELFTEST_STEP(m_engine.CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode));
      SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_SetCalibData(r, cols, row));
      std::int32_t count = 0;
      float* gains = nullptr;
      double* readFreqs = nullptr;
      const ReturnStatus status = m_engine.CalRFSPRFAttenOrlin_GetTable(r, &count, &gains, &readFreqs);
      // The arrays are taken over before the status is checked, because the step macro returns at
      // once on failure and would otherwise leak them.
      const SelfTestArray<float> ownedGains(gains);
      const SelfTestArray<double> ownedFreqs(readFreqs);
      SELFTEST_STEP(status);
      // Must precede the loop below, which indexes both arrays up to cols.
      if (count != cols) return errorFailed;
      for (std::int32_t c = 0; c < cols; ++c) {
        // Exact equality holds because the values are only stored and returned, with no arithmetic
        // in between.
        if (readFreqs[c] != freqs[c] || gains[c] != row[c]) return errorFailed;
      }
    }
    SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPRFAttenOrlin_ReadFromDevice());
    EvaluateRFAttenuator();
    return noError;
  }

  // Round trip of two synthetic responses: store both, write, read from the device, then compare
  // each field and point. Both entries are stored before the write, so the read also proves that
  // they are kept apart.
  ReturnStatus IFChannelResponse() {
    constexpr std::int32_t points = 10;
    constexpr double stepHz = 100000.0;
    const double centres[2] = {1.8e9, 4.2e9};
    float values[2][points];
    for (std::int32_t i = 0; i < points; ++i) {
      // Entry 0 runs from 10 to about 10.09 and entry 1 from -10 to about -9.991, so the entries
      // differ in sign and slope and cannot be mistaken for each other.
      values[0][i] = 10.0f + 0.01f * static_cast<float>(i);
      values[1][i] = -10.0f + 0.001f * static_cast<float>(i);
    }
    SELFTEST_STEP(m_engine.CalIFChanResp_InitCalibData(2, points));
    for (std::int32_t e = 0; e < 2; ++e) {
      Tune(centres[e]);
      SELFTEST_STEP(m_engine.CalIFChanResp_SetCalibData(e, centres[e], centres[e] - 25.0e6, stepHz, points,
                                                        values[e]));
    }
    SELFTEST_STEP(m_engine.CalIFChanResp_WriteToDevice());
    SELFTEST_STEP(m_engine.ReadIFChanRespFromDevice());
    for (std::int32_t e = 0; e < 2; ++e) {
      double centre = 0.0, first = 0.0, step = 0.0, offset = 0.0;
      std::int32_t count = 0;
      float* read = nullptr;
      bool loHighSide = false;
      const ReturnStatus status =
          m_engine.CalIFChanResp_GetCalibData(e, &centre, &first, &step, &count, &read, &offset, &loHighSide);
      // Owned from here on, so each return below frees the array.
      const SelfTestArray<float> owned(read);
      SELFTEST_STEP(status);
      // The first frequency is recomputed with the same expression that was stored, so both sides
      // round alike and can be compared exactly. The count is tested here as well, which keeps the
      // point loop inside the array.
      if (centre != centres[e] || first != centres[e] - 25.0e6 || step != stepHz || count != points) {
        return errorFailed;
      }
      for (std::int32_t i = 0; i < points; ++i) {
        if (read[i] != values[e][i]) return errorFailed;
      }
    }
    return noError;
  }

  // Two parts fill the LF table: measured deviations per VGA setting at 20 MHz, and synthetic
  // frequency rows for two range ids. After the round trip through the device each getter is
  // called once and the lookups are exercised.
  ReturnStatus LFPathGain() {
    constexpr std::int32_t settings = LFPathGainCalibConstant::kVGASettings;
    constexpr std::int32_t freqCount = 10;
    const std::int32_t rangeIds[2] = {2, 35};
    double freqs[freqCount];
    // Frequencies 0 to 36 MHz in 4 MHz steps.
    for (std::int32_t k = 0; k < freqCount; ++k) freqs[k] = 4.0e6 * k;
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_GetHWSettings(settings, 2, rangeIds, freqCount, freqs));
    SELFTEST_STEP(m_engine.SetCalibrationPathMode(1));
    SELFTEST_STEP(Tune(2.0e7));
    float values[settings];
    float p = 0.0f;
    for (std::int32_t j = 0; j < settings; ++j) {
      SELFTEST_STEP(m_engine.CalLFPathGainOrlin_SetupHw(j));
      float expected = 0.0f;
      SELFTEST_STEP(m_engine.CalLFPathGainOrlin_GetPoint(j, &expected));
      SELFTEST_STEP(PeakPower(&p));
      values[j] = p - expected;
    }
    // This call takes the measured deviations, so it follows the loop, while the layout of
    // settings, ranges and frequencies was already given by CalLFPathGainOrlin_GetHWSettings
    // above.
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_InitCalibData(settings, values));
    for (std::int32_t s = 0; s < 2; ++s) {
      SELFTEST_STEP(m_engine.CalGP_AlignCW(false, &p));
      float row[freqCount];
      for (std::int32_t k = 0; k < freqCount; ++k) {
        // A small ramp, twice as steep for the second range: at k = 9 the first row holds 0.09 and
        // the second 0.18.
        row[k] = (static_cast<float>(k) / 10.0f) * 0.1f * static_cast<float>(s + 1);
      }
      SELFTEST_STEP(m_engine.CalLFPathGainOrlin_SetCalibData(rangeIds[s], freqCount, row));
    }
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalLFPathGainOrlin_ReadFromDevice());
    {
      std::int32_t count = 0;
      float* gains = nullptr;
      const ReturnStatus status = m_engine.CalLFPathGainOrlin_GetCalibData(&count, &gains);
      // Freed ahead of the status check, which may return. The two blocks below follow the same
      // order.
      delete[] gains;
      SELFTEST_STEP(status);
    }
    {
      std::int32_t rows = 0;
      std::int32_t* ids = nullptr;
      // Used as a getter here: it hands out the row count and an id array that the caller must
      // free.
      const ReturnStatus status = m_engine.CalLFPathGainOrlin_SetCalibDataEx(&rows, &ids);
      delete[] ids;
      SELFTEST_STEP(status);
    }
    {
      std::int32_t count = 0;
      float* gains = nullptr;
      double* readFreqs = nullptr;
      const ReturnStatus status = m_engine.CalLFPathGainOrlin_GetCalibDataEx(rangeIds[0], &count, &gains, &readFreqs);
      delete[] gains;
      delete[] readFreqs;
      SELFTEST_STEP(status);
    }
    LFPathGainCalibConstant& table = m_constants.GetLFPathGainCalibConstant();
    for (int setting = -11; setting <= 34; ++setting) {
      table.GetVGAGain_dB(setting);
      // 10 MHz lies between the 8 and 12 MHz points of the frequency list, so the lookup falls
      // between stored points.
      table.InterpolateGain(setting, 10.0e6);
    }
    return noError;
  }

  // Fetches each of the three rows to exercise the getter and discards the contents. Both arrays
  // belong to the caller and are freed before the status can end the loop.
  ReturnStatus GainNormRowsFreed() {
    for (std::int32_t row = 0; row < 3; ++row) {
      std::int32_t count = 0;
      double* freqs = nullptr;
      float* data = nullptr;
      const ReturnStatus status = m_engine.CalRFSPGainNormOrlin_GetCalibData(row, &count, &freqs, &data);
      delete[] freqs;
      delete[] data;
      SELFTEST_STEP(status);
    }
    return noError;
  }

  // Measures first, then stores and reloads the result, so that Normalize runs after the data has
  // been through the device. The correction lookups come last and their results are dropped.
  ReturnStatus GainNormalisation() {
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_Measure());
    SELFTEST_STEP(GainNormRowsFreed());
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_ReadFromDevice());
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_Normalize());
    RFPathGainNormCalibConstant& table = m_constants.GetRFPathGainNormCalibConstant();
    GainNormCalSetup setup;
    table.GetCalSetup(&setup);
    for (const std::int32_t combination : setup.Combinations) {
      // The second bound caps the index at kMaxBands even if the setup reports more bands.
      for (std::int32_t b = 0; b < setup.BandCount && b < GainNormCalSetup::kMaxBands; ++b) {
        table.GetTemperatureCorrection(setup.BandCenters[b], combination);
      }
    }
    return noError;
  }

  // Repeats the measurement and writes one text line per repetition, so the spread can be read
  // down a column. Nothing is written to the device, and a failure in any repetition means no
  // file.
  ReturnStatus GainNormalisationRepeatability() {
    RFPathGainNormCalibConstant& table = m_constants.GetRFPathGainNormCalibConstant();
    GainNormCalSetup setup;
    table.GetCalSetup(&setup);
    DSPL::MatReal32 samples;
    for (std::int32_t i = 0; i < kSelfTestRepetitions; ++i) {
      SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_Measure());
      DSPL::VecReal64 freqs;
      DSPL::MatReal32 gains;
      SELFTEST_STEP(table.GetNormData(freqs, gains));
      const std::int32_t width = gains.GetRows() * gains.GetCols();
      // The width is known only after the first measurement. Later repetitions must match it,
      // since resizing again would disturb the rows already collected.
      if (i == 0) samples.Resize(kSelfTestRepetitions, width);
      if (width != samples.GetCols()) return errorFailed;
      for (std::int32_t r = 0; r < gains.GetRows(); ++r) {
        // Flattens the gains row by row: with 5 columns, element r = 2, c = 1 lands in column 2 *
        // 5 + 1 = 11.
        for (std::int32_t c = 0; c < gains.GetCols(); ++c) samples[i][r * gains.GetCols() + c] = gains[r][c];
      }
    }
    SelfTestWriteFile(SelfTestFileName(kSelfTestGainNormSamplesFile, setup.CaptureLength, setup.Averages),
                      SelfTestMatrixText(samples));
    return noError;
  }

  // Reference row (0 or 1) of the IF normalisation table into row `into` of m
  // (sized by the first reference read).
  ReturnStatus IFNormReferenceInto(std::int32_t row, DSPL::MatReal32& m, std::int32_t into, std::int32_t rows) {
    std::int32_t count = 0;
    double* freqs = nullptr;
    float* values = nullptr;
    const ReturnStatus status = m_engine.CalIFChanRespNormOrlin_GetCalibData(row, &count, &freqs, &values);
    // Both arrays are owned before the status check, so neither leaks when the read failed.
    const SelfTestArray<double> ownedFreqs(freqs);
    const SelfTestArray<float> ownedValues(values);
    SELFTEST_STEP(status);
    // An empty matrix has 0 rows and is sized here on the first call. On later calls the row count
    // already matches, so the rows filled earlier stay. Callers must therefore pass the same rows
    // value for the same matrix.
    if (m.GetRows() != rows) m.Resize(rows, count);
    // Each reference must be as long as the first one, otherwise the copy would not fit the
    // matrix.
    if (count != m.GetCols()) return errorFailed;
    for (std::int32_t i = 0; i < count; ++i) m[into][i] = values[i];
    return noError;
  }

  // The two references are copied out before the table is written and read back, so the file shows
  // them as Normalize left them. The file is written only once the device round trip has
  // succeeded, and the final run decides the result.
  ReturnStatus IFNormalisation() {
    SELFTEST_STEP(m_engine.CalIFChanRespNormOrlin_Normalize());
    DSPL::MatReal32 references;
    SELFTEST_STEP(IFNormReferenceInto(0, references, 0, 2));
    SELFTEST_STEP(IFNormReferenceInto(1, references, 1, 2));
    SELFTEST_STEP(m_engine.CalIFChanRespNormOrlin_WriteToDevice());
    SELFTEST_STEP(m_engine.CalIFChanRespNormOrlin_ReadFromDevice());
    SelfTestWriteFile(kSelfTestIFCalibFile, SelfTestMatrixText(references));
    return m_engine.NormDataOrlin_Run();
  }

  // Each repetition adds one row to both matrices, first for reference 0 and second for reference
  // 1, so their lines correspond. The average count from the setup goes into both file names.
  ReturnStatus IFNormalisationRepeatability() {
    IFChanRespNormCalSetup setup;
    m_constants.GetIFChanRespNormCalibConstant().GetCalSetup(&setup);
    DSPL::MatReal32 first, second;
    for (std::int32_t i = 0; i < kSelfTestRepetitions; ++i) {
      SELFTEST_STEP(m_engine.CalIFChanRespNormOrlin_Normalize());
      SELFTEST_STEP(IFNormReferenceInto(0, first, i, kSelfTestRepetitions));
      SELFTEST_STEP(IFNormReferenceInto(1, second, i, kSelfTestRepetitions));
    }
    SelfTestWriteFile(SelfTestFileName(kSelfTestIFLowRepeatFile, setup.Averages), SelfTestMatrixText(first));
    SelfTestWriteFile(SelfTestFileName(kSelfTestIFHighRepeatFile, setup.Averages), SelfTestMatrixText(second));
    return noError;
  }

  // The query runs before and after the alignment. The result depends on the status of the three
  // calls, not on the answer in needed.
  ReturnStatus Alignment() {
    bool needed = false;
    SELFTEST_STEP(m_manager.GetAlignmentNeeded(&needed));
    SELFTEST_STEP(m_manager.RunAlignment());
    return m_manager.GetAlignmentNeeded(&needed);
  }

  // The measure and store part of test 11 alone; a failed measurement returns before the device is
  // written.
  ReturnStatus MeasureAndWriteGainNorm() {
    SELFTEST_STEP(m_engine.CalRFSPGainNormOrlin_Measure());
    return m_engine.CalRFSPGainNormOrlin_WriteToDevice();
  }

  // The IF counterpart of test 16: nothing is stored unless Normalize succeeded.
  ReturnStatus NormalizeAndWriteIFNorm() {
    SELFTEST_STEP(m_engine.CalIFChanRespNormOrlin_Normalize());
    return m_engine.CalIFChanRespNormOrlin_WriteToDevice();
  }

  // Records the gain settings chosen for 71 reference levels, -40 to 30, at each of five centre
  // frequencies. The file is written after the last one, so an early failure leaves no file.
  ReturnStatus ReferenceLevelSettings() {
    // Of the centres below only 20 MHz lies under this limit and takes the short line format.
    constexpr double kLFPathBelowHz = 2.2e7;
    const double centres[] = {1.0e9, 2.0e9, 3.0e9, 6.0e9, 2.0e7};
    std::string text;
    char line[160];
    for (const double centre : centres) {
      SELFTEST_STEP(Tune(centre));
      std::snprintf(line, sizeof line, "CF =  %le\n", centre);
      text += line;
      for (int level = -40; level <= 30; ++level) {
        SELFTEST_STEP(m_manager.SetReferenceLevel(level));
        // Fetched again after each level change, so the line describes the settings that belong to
        // this level.
        const VYX_API::GainSettings& g = *m_engine.Hardware().GetGainSettings();
        if (centre >= kLFPathBelowHz) {
          // Six columns: level, the three switches as 0 or 1, then the RF attenuation and IF VGA
          // setting rounded to whole numbers.
          std::snprintf(line, sizeof line, "%.0lf %d %d %d %.0lf %.0lf\n", static_cast<double>(level),
                        g.RF20dBAttenSetting ? 1 : 0, g.PreampEnable ? 1 : 0, g.MEAmpEnable ? 1 : 0,
                        g.RF1dBAttenSetting, g.IFVGASetting);
        } else {
          // The LF line has two columns only, the level and the value that the settings keep in
          // Reserved2.
          std::snprintf(line, sizeof line, "%.0lf %.0lf\n", static_cast<double>(level), g.Reserved2);
        }
        text += line;
      }
    }
    SelfTestWriteFile(kSelfTestRefLevelFile, text);
    return noError;
  }

  // Borrowed from the engine, not owned. The manager and constants references come from the same
  // engine in the constructor, so the three belong together.
  cCalibrationOrlin& m_engine;
  VYX_API::DataManagerBase& m_manager;
  CalibrationConstantsOrlin& m_constants;
};

#undef SELFTEST_STEP

}  // namespace

// Numbers outside 1 to 18, such as 0 or 19, do nothing and count as success, even when there is no
// engine, because the range is checked first. A valid number without an engine gives errorFailed.
ReturnStatus RunCalibrationSelfTestOrlin(std::int32_t test) {
  constexpr std::int32_t kFirstTest = 1;
  constexpr std::int32_t kLastTest = 18;
  if (test < kFirstTest || test > kLastTest) return noError;
  cCalibrationOrlin* engine = cCalibrationOrlin::SelfTestInstance();
  if (engine == nullptr) return errorFailed;
  return CalibrationSelfTestRun(*engine).Run(test);
}

// Only the test number is used. The object itself is not passed on: the run works on the engine
// that SelfTestInstance returns.
ReturnStatus cCalibrationOrlin::RunCalibrationSelfTest(std::int32_t test, std::int32_t, double, double) {
  return RunCalibrationSelfTestOrlin(test);
}

}  // namespace VYXOrlin_API
