#include "api/hardware/LO_LMX2571.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>

#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

const LoFieldTableEntry LO_LMX2571::kFieldTable[kFieldCount] = {
    {"FCAL_EN", 0, 0, 1},           {"F1F2_SEL", 0, 6, 1},          {"F1F2_MODE", 0, 7, 1},
    {"F1F2_CTRL", 0, 8, 1},         {"F1F2_INIT", 0, 9, 1},         {"RXTX_POL", 0, 10, 1},
    {"RXTX_CTRL", 0, 11, 1},        {"POWERDOWN", 0, 12, 1},        {"RESET", 0, 13, 1},
    {"PLL_NUM_F1_HIGH", 1, 0, 8},   {"PLL_DEN_F1_HIGH", 1, 8, 8},   {"PLL_NUM_F1_LOW", 2, 0, 16},
    {"PLL_DEN_F1_LOW", 3, 0, 16},   {"PLL_N_F1", 4, 0, 12},         {"FRAC_ORDER_F1", 4, 12, 3},
    {"PLL_N_PRE_F1", 4, 15, 1},     {"PLL_R_PRE_F1", 5, 0, 8},      {"PLL_R_F1", 5, 8, 8},
    {"MULT_F1", 6, 0, 5},           {"PFD_DELAY_F1", 6, 5, 3},      {"CHDIV1_F1", 6, 8, 2},
    {"CHDIV2_F1", 6, 10, 3},        {"LF_R3_F1", 6, 13, 3},         {"LF_R4_F1", 7, 0, 3},
    {"OUTBUF_RX_EN_F1", 7, 6, 1},   {"OUTBUF_TX_EN_F1", 7, 7, 1},   {"OUTBUF_RX_PWR_F1", 7, 8, 5},
    {"OUTBUF_TX_PWR_F1", 8, 0, 5},  {"PLL_NUM_F2_HIGH", 17, 0, 8},  {"PLL_DEN_F2_HIGH", 17, 8, 8},
    {"PLL_NUM_F2_LOW", 18, 0, 16},  {"PLL_DEN_F2_LOW", 19, 0, 16},  {"PLL_N_F2", 20, 0, 12},
    {"FRAC_ORDER_F2", 20, 12, 3},   {"PLL_N_PRE_F2", 20, 15, 1},    {"PLL_R_PRE_F2", 21, 0, 8},
    {"PLL_R_F2", 21, 8, 8},         {"MULT_F2", 22, 0, 5},          {"PFD_DELAY_F2", 22, 5, 3},
    {"CHDIV1_F2", 22, 8, 2},        {"CHDIV2_F2", 22, 10, 3},       {"LF_R3_F2", 22, 13, 3},
    {"LF_R4_F2", 23, 0, 3},         {"OUTBUF_RX_EN_F2", 23, 6, 1},  {"OUTBUF_TX_EN_F2", 23, 7, 1},
    {"OUTBUF_RX_PWR_F2", 23, 8, 5}, {"OUTBUF_TX_PWR_F2", 24, 0, 5}, {"OUTBUF_RX_TYPE", 35, 0, 1},
    {"OUTBUF_TX_TYPE", 35, 1, 1},   {"OUTBUF_AUTO_MUTE", 35, 2, 1}, {"MULT_WAIT", 35, 3, 11},
    {"LD_EN", 39, 0, 1},            {"SDO_LD_SEL", 39, 3, 1},       {"CP_GAIN", 40, 6, 2},
    {"CP_IUP", 40, 8, 5},           {"CP_IDN", 41, 0, 5},
};

namespace {

struct DefaultWord {
  std::uint8_t reg;
  std::uint32_t word;
};

// The power-on image; registers not listed have no image word.  R0, R4 to
// R7, R20 to R23 and R39 hold the field values of the 112 MHz row (profile F1
// with its output on, F2 with the same dividers and its output off).
constexpr DefaultWord kLmx2571DefaultWords[] = {
    {0, 0x000083},  {1, 0x017A00},  {2, 0x020000},  {3, 0x031200},  {4, 0x040014},  {5, 0x050101},
    {6, 0x06ED81},  {7, 0x070744},  {8, 0x080000},  {9, 0x090000},  {10, 0x0A0000}, {11, 0x0B0000},
    {12, 0x0C0000}, {13, 0x0D0000}, {14, 0x0E0000}, {15, 0x0F0000}, {16, 0x100000}, {17, 0x110000},
    {18, 0x120000}, {19, 0x1303E8}, {20, 0x140014}, {21, 0x150101}, {22, 0x16ED81}, {23, 0x170004},
    {24, 0x180000}, {25, 0x190000}, {26, 0x1A0000}, {27, 0x1B0000}, {28, 0x1C0000}, {29, 0x1D0000},
    {30, 0x1E0000}, {31, 0x1F0000}, {32, 0x200000}, {33, 0x210000}, {34, 0x221000}, {35, 0x230000},
    {39, 0x2711FB}, {40, 0x28121C}, {41, 0x290812}, {42, 0x2A0210}, {47, 0x2F0000}, {53, 0x357806},
    {58, 0x3A8C00}, {60, 0x3CA000},
};

// The working table that tuning reads, shared by every instance.
std::mutex g_workingLock;
// Counts the working table's rebuilds (changed under g_workingLock), so that
// a tune's words computed from one table are not taken for another's.
std::atomic<std::uint64_t> g_workingGeneration{0};

LO_LMX2571::RefParamsTable& Working() {
  // Never destroyed: library threads may still tune while the process exits.
  static LO_LMX2571::RefParamsTable* const table = new LO_LMX2571::RefParamsTable(LO_LMX2571::BuiltInRefParams());
  return *table;
}

// The row serving freqHz: the nearest key, the higher one at equal distance.
LO_LMX2571::RefParamsTable::const_iterator NearestRow(const LO_LMX2571::RefParamsTable& table, double freqHz) {
  auto above = table.lower_bound(freqHz);
  if (above == table.begin()) return above;
  if (above == table.end()) return std::prev(above);
  const auto below = std::prev(above);
  return above->first - freqHz <= freqHz - below->first ? above : below;
}

// A whole number of the override file; false when it is out of range for its conversion.
template <class T>
bool ConvertGroup(const std::ssub_match& group, T& value) {
  const char* first = &*group.first;
  const char* last = first + group.length();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

}  // namespace

const LO_LMX2571::RefParamsTable& LO_LMX2571::BuiltInRefParams() {
  //                                      N  CHDIV1 CHDIV2 IUP IDN GAIN R3 R4 power
  // Never destroyed: library threads may still tune while the process exits.
  static const RefParamsTable* const table = new RefParamsTable{
      {70000000.0, {20, 4, 4, 18, 18, 0, 7, 4, 7}},  {73500000.0, {21, 4, 4, 18, 18, 0, 7, 4, 7}},
      {77000000.0, {22, 4, 4, 18, 18, 0, 7, 4, 7}},  {80000000.0, {20, 7, 3, 18, 18, 0, 7, 4, 7}},
      {80500000.0, {23, 4, 4, 18, 18, 0, 7, 4, 7}},  {84000000.0, {21, 7, 3, 18, 18, 0, 7, 4, 7}},
      {88000000.0, {22, 7, 3, 18, 18, 0, 7, 4, 7}},  {92000000.0, {23, 7, 3, 18, 18, 0, 7, 4, 7}},
      {93333333.0, {20, 6, 3, 18, 18, 0, 7, 4, 7}},  {96000000.0, {24, 7, 3, 18, 18, 0, 7, 4, 7}},
      {98000000.0, {21, 6, 3, 18, 18, 0, 7, 4, 7}},  {102666667.0, {22, 6, 3, 18, 18, 0, 7, 4, 7}},
      {107333333.0, {23, 6, 3, 18, 18, 0, 7, 4, 7}}, {112000000.0, {20, 5, 3, 18, 18, 0, 7, 4, 7}},
      {117600000.0, {21, 5, 3, 18, 18, 0, 7, 4, 7}}, {123200000.0, {22, 5, 3, 18, 18, 0, 7, 4, 7}},
      {128800000.0, {23, 5, 3, 18, 18, 0, 7, 4, 7}}, {134400000.0, {24, 5, 3, 18, 18, 0, 7, 4, 7}},
      {140000000.0, {20, 4, 3, 18, 18, 0, 7, 4, 7}},
  };
  return *table;
}

LO_LMX2571::RefParamsTable LO_LMX2571::WorkingRefParams() {
  std::lock_guard<std::mutex> lock(g_workingLock);
  return Working();
}

LO_LMX2571::LO_LMX2571(RFControl* rf, std::uint16_t chipSelectMask)
    : TableDrivenLO(rf,
                    ChipAccess{.deviceNumber = kDeviceNumber,
                               .chipName = "LMX2571",
                               .chipSelectMask = chipSelectMask,
                               .bulkDeviceId = kBulkDevice,
                               .imageRegisters = kRegisterCount,
                               .knownRegisters = kRegisterCount,
                               .refreshOnGetField = false},
                    kFieldTable, kFieldCount) {
  m_refFrequencyHz = kReferenceHz;
  m_refInUseHz = kReferenceHz;
  LoadDefaultRegisters();
}

LO_LMX2571::~LO_LMX2571() = default;

void LO_LMX2571::LoadDefaultRegisters() {
  ClearImage();
  for (const DefaultWord& d : kLmx2571DefaultWords) SetImageWord(d.reg, d.word);
}

bool LO_LMX2571::ReadRefParamsOverrideFile() {
  std::lock_guard<std::mutex> lock(g_workingLock);
  RefParamsTable& working = Working();
  working = BuiltInRefParams();
  // Counted now: every row inserted below is read under the same lock.
  g_workingGeneration.fetch_add(1, std::memory_order_relaxed);
  std::string content;
  if (!ReadEngineeringTextFile(kRefParamsFile, content)) return false;
  VYX_USB_LOG(LOG_LO_DETAIL,
              "LO_LMX2571::ReadRefParamsOverrideFile() - Found reference frequency parameter override file %s. "
              "Parsing overrides...",
              vyx::os::engineeringFilePath(kRefParamsFile).c_str());
  // Never destroyed: library threads may still tune while the process exits.
  static const std::regex* const kRow = new std::regex(
      R"(\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+).*)",
      std::regex::ECMAScript);
  vyx::os::TextLines lines(content);
  std::string line;
  int parsed = 0;
  while (lines.Next(line, kRefParamsLineChars)) {
    std::smatch m;
    if (!std::regex_match(line, m, *kRow)) continue;
    double freqHz = 0.0;
    std::int32_t v[9] = {};
    bool inRange = ConvertGroup(m[1], freqHz);
    for (int i = 0; inRange && i < 9; ++i) inRange = ConvertGroup(m[2 + i], v[i]);
    if (!inRange) {
      VYX_USB_LOG(LOG_ERROR,
                  "LO_LMX2571::ReadRefParamsOverrideFile() - value out of range in line %d: [%s]; reading ended",
                  lines.LineNumber(), line.c_str());
      break;
    }
    RefParamsEntry e{};
    std::uint8_t* const values[9] = {&e.n, &e.chDiv1, &e.chDiv2, &e.cpIup, &e.cpIdn,
                                     &e.cpGain, &e.lfR3, &e.lfR4, &e.power};
    for (int i = 0; i < 9; ++i) *values[i] = static_cast<std::uint8_t>(v[i] & 0xFF);
    working.insert_or_assign(freqHz, e);
    VYX_USB_LOG(LOG_LO_DETAIL,
                "LO_LMX2571::ReadRefParamsOverrideFile() - Ref Freq parameter file override for Ref Freq=%1.6f Hz "
                "loaded.",
                freqHz);
    ++parsed;
  }
  VYX_USB_LOG(LOG_LO_DETAIL,
              "LO_LMX2571::ReadRefParamsOverrideFile() - Finished parsing reference frequency parameter override "
              "file. %d entries parsed successfully.",
              parsed);
  return true;
}

void LO_LMX2571::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  if (OverridesActive()) {
    ReadRefParamsOverrideFile();
  } else {
    std::lock_guard<std::mutex> lock(g_workingLock);
    Working() = BuiltInRefParams();
    g_workingGeneration.fetch_add(1, std::memory_order_relaxed);
  }
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO_LMX2571::Initialize() - freq=%1.6f MHz, writeAllRegs=1)",
              kInitialFreqHz / 1e6);
  SetLOFreq(kInitialFreqHz, true);
  if (m_rf) m_rf->WriteScratchPadU16(RFControl::kMailboxSequencerPauseMs, kInitializePauseMs);
}

void LO_LMX2571::SetLOFreq(double freqHz, bool writeAll) {
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "enter LO_LMX2571::SetLOFreq(freq=%1.6f MHz, writeAllRegs=%d)", freqHz / 1e6,
              writeAll ? 1 : 0);
  if (OverridesActive() && (m_currentFreqHz == 0.0 || m_currentFreqHz > freqHz)) m_overrides.Load();
  // Comparisons, not the library's fmax/fmin calls: the same value (a NaN request clamped to the minimum).
  const double f = !(freqHz >= kMinFreqHz) ? kMinFreqHz : freqHz > kMaxFreqHz ? kMaxFreqHz : freqHz;
  if (f != freqHz) {
    VYX_USB_LOG(LOG_ERROR, "LO_LMX2571::SetLOFreq(%1.6f MHz) - outside %1.0f to %1.0f MHz, clamped to %1.6f MHz",
                freqHz / 1e6, kMinFreqHz / 1e6, kMaxFreqHz / 1e6, f / 1e6);
  }
  m_currentFreqHz = f;

  // The row of a recent frequency from the same working table is taken again
  // (read in place: a hit copies nothing).
  const RowLookups::Key key{f, static_cast<double>(g_workingGeneration.load(std::memory_order_relaxed))};
  const std::pair<double, RefParamsEntry>* row = m_rowLookups.Find(key);
  std::pair<double, RefParamsEntry> lookedUp;
  if (row == nullptr) {
    std::lock_guard<std::mutex> lock(g_workingLock);
    const RefParamsTable& working = Working();
    if (working.empty()) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: LO_LMX2571::SetLOFreq - the reference-parameter table is empty");
      return;
    }
    lookedUp = *NearestRow(working, f);
    m_rowLookups.Store({f, static_cast<double>(g_workingGeneration.load(std::memory_order_relaxed))}, lookedUp);
    row = &lookedUp;
  }
  const double rowHz = row->first;
  const RefParamsEntry& e = row->second;
  if (rowHz != f) {
    // The chip puts out the row's frequency: GetLOFreq reports it.
    VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "LO_LMX2571::SetLOFreq(%1.6f MHz) - served by the %1.6f MHz row", f / 1e6,
                rowHz / 1e6);
  }
  m_defaultOutputPower = e.power;

  const auto power = static_cast<std::uint32_t>(GetOutputPower());
  // SetImageWord's stores without its range checks: every register here is
  // a constant below kRegisterCount, the image's size, and all of them
  // (R0 to R41) have their maybe-differ bit in the first word.  A register
  // without an image word holds 0, which none of these words is (each
  // carries its register number, R0 its fixed bits): the word test covers
  // it, and an equal word is already there and marked present, so only a
  // changed one is stored (a re-tune changes two or three of the ten).
  std::uint32_t* const image = m_image.data();
  std::uint8_t* const present = m_imagePresent.data();
  std::uint64_t mayDiffer = 0;
  const auto set = [image, present, &mayDiffer](std::uint8_t reg, std::uint32_t fieldBits) {
    const std::uint32_t word = Word(reg, fieldBits);
    if (image[reg] == word) return;
    mayDiffer |= std::uint64_t{1} << reg;
    image[reg] = word;
    present[reg] = 1;
  };
  set(41, 0x0800 | FieldBits(kCP_IDN, e.cpIdn));
  set(40, 0x001C | FieldBits(kCP_IUP, e.cpIup) | FieldBits(kCP_GAIN, e.cpGain));
  set(39, 0x11F2 | FieldBits(kLD_EN, 1) | FieldBits(kSDO_LD_SEL, 1));
  set(35, 0);
  set(8, 0);
  set(7, FieldBits(kLF_R4_F1, e.lfR4) | FieldBits(kOUTBUF_RX_EN_F1, 1) | FieldBits(kOUTBUF_TX_EN_F1, 0) |
             FieldBits(kOUTBUF_RX_PWR_F1, power));
  set(6, FieldBits(kMULT_F1, 1) | FieldBits(kPFD_DELAY_F1, 4) | FieldBits(kCHDIV1_F1, e.chDiv1 & 3u) |
             FieldBits(kCHDIV2_F1, e.chDiv2) | FieldBits(kLF_R3_F1, e.lfR3));
  set(5, FieldBits(kPLL_R_PRE_F1, 1) | FieldBits(kPLL_R_F1, 1));
  set(4, FieldBits(kPLL_N_F1, e.n) | FieldBits(kFRAC_ORDER_F1, 0) | FieldBits(kPLL_N_PRE_F1, 0));
  set(0, 0x0002 | FieldBits(kFCAL_EN, 1) | FieldBits(kF1F2_MODE, 1));
  m_mayDiffer[0] |= mayDiffer;
  WriteRegisterImage(writeAll);
}

void LO_LMX2571::WriteRegisterImage(bool writeAll) {
  if (OverridesActive()) ApplyFieldOverrides(OverrideLOSettingsFile::kModeSA, m_currentFreqHz / 1e6);
  // The image, its flags and the last-written words all cover kRegisterCount
  // registers (and queueing a word moves none of them): plain arrays here.
  const std::uint8_t* present = m_imagePresent.data();
  const std::uint32_t* image = m_image.data();
  const std::uint32_t* written = m_lastWritten.data();
  ClearBulkQueue();
  if (writeAll) {
    TakeMayDiffer([](std::uint8_t) {});
    for (int r = static_cast<int>(kRegisterCount) - 1; r >= 0; --r) {
      if (present[r] != 0) QueueBulkWordAs(static_cast<std::uint8_t>(r), image[r]);
    }
  } else {
    // Only a register that may differ can need its word sent (R0 always
    // goes, last); the same words in the same order as a scan of the image.
    TakeMayDiffer([&](std::uint8_t r) {
      if (r != 0 && present[r] != 0 && image[r] != written[r]) QueueBulkWordAs(r, image[r]);
    });
    if (present[0] != 0) QueueBulkWordAs(0, image[0]);
  }
  if (m_rf == nullptr) return;
  const RFControl::OperationLock lock(*m_rf);
  CommitBulkQueue(lock);
  // The frequency is clamped to 70 to 192 MHz: a plain conversion, the same whole number as TruncU64's.
  m_rf->QueueScratchPadU16(lock, kFrequencyMailbox, static_cast<unsigned>(m_currentFreqHz * 1e-4));
}

double LO_LMX2571::GetLOFreq() {
  // Every register's last-written word is kept (kRegisterCount of them) and
  // the fields are constants of this chip's table: plain reads, each field
  // folded into a shift and a mask (every re-tune reads the clock back here).
  const std::uint32_t* const written = m_lastWritten.data();
  const std::uint32_t r = EntryValue(kFieldTable[kPLL_R_F1], written[5]);
  // Nothing written yet: no output frequency.
  if (r == 0) return 0.0;
  const double n = EntryValue(kFieldTable[kPLL_N_F1], written[4]);
  const double prescaler = EntryValue(kFieldTable[kPLL_N_PRE_F1], written[4]) == 1 ? 4.0 : 2.0;
  const double chDiv1 = EntryValue(kFieldTable[kCHDIV1_F1], written[6]) + 4.0;
  // A power of two of a 3-bit field: exact as a shift.
  const double chDiv2 = static_cast<double>(1u << EntryValue(kFieldTable[kCHDIV2_F1], written[6]));
  return kReferenceHz / r * n * prescaler / chDiv1 / chDiv2;
}

void LO_LMX2571::SetOutputPower(double level) {
  // No number is no override.
  if (std::isnan(level)) level = -1.0;
  level = std::fmin(level, static_cast<double>(kMaxOutputPower));
  m_outputPowerOverride = level < 0.0 ? -1 : static_cast<std::int32_t>(level);
  SetField(kOUTBUF_RX_PWR_F1, static_cast<std::uint32_t>(m_outputPowerOverride >= 0 ? m_outputPowerOverride
                                                                                    : m_defaultOutputPower));
  WriteRegister(7);
}

double LO_LMX2571::GetOutputPower() {
  return m_outputPowerOverride >= 0 ? m_outputPowerOverride : m_defaultOutputPower;
}

int LO_LMX2571::GetFrequencyTable(std::uint64_t* values, int count) {
  if (values == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(g_workingLock);
  int n = 0;
  for (const auto& [freqHz, entry] : Working()) {
    if (n == count) break;
    std::memcpy(&values[n++], &freqHz, sizeof freqHz);
  }
  return n;
}

std::uint16_t LO_LMX2571::GetLockWaitTime() {
  std::uint16_t value = 0;
  return NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, m_currentFreqHz / 1e6, &value) ? value : 0;
}

}  // namespace VYX_API
