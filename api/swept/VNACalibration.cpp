#include "api/swept/VNACalibration.h"

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>

#include "api/exports/VYX_API.h"
#include "api/usb/UsbLog.h"
#include "platform/os/Clock.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

static_assert(std::endian::native == std::endian::little,
              "calibration files hold the machine's own bytes, which are little-endian");

namespace {

// A calibration measures at most the open, the short and the load.
constexpr std::int32_t kVNACalMostStandards = 3;

// The kit values in file order: the open standard's before the short's,
// although the kit record holds the short's first.
template <class Kit>
auto VNACalKitFileOrder(Kit& k) {
  return std::array{&k.openOffsetDelayPs, &k.openOffsetZ0Ohm, &k.openOffsetLoss, &k.openC0,
                    &k.openC1,            &k.openC2,        &k.openC3,         &k.shortOffsetDelayPs,
                    &k.shortOffsetZ0Ohm,  &k.shortOffsetLoss, &k.shortL0,      &k.shortL1,
                    &k.shortL2,           &k.shortL3};
}

template <class T>
void VNACalPut(std::ostream& out, const T& value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void VNACalPutBytes(std::ostream& out, const void* p, std::size_t n) {
  if (n > 0) out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
}

// The characters up to the first NUL, and the NUL.
void VNACalPutText(std::ostream& out, const std::string& text) {
  VNACalPutBytes(out, text.c_str(), std::strlen(text.c_str()) + 1);
}

void VNACalPutMatrix(std::ostream& out, const DSPL::MatReal64& m) {
  VNACalPut<std::int32_t>(out, m.GetRows());
  VNACalPut<std::int32_t>(out, m.GetCols());
  // Rows are back to back in the block, so the flat elements are the rows in order.
  VNACalPutBytes(out, m.GetPtr(0), static_cast<std::size_t>(m.GetSize()) * sizeof(double));
}

// Reads a record's fields off a stream while never asking for more bytes
// than the stream has left: every refusal puts the stream into the failed
// state, so the reads after it do nothing.
class VNACalFileReader {
 public:
  explicit VNACalFileReader(std::istream& in) : m_in(in) {}

  // Measures the bytes from here to the end; false (stream failed) when the
  // stream cannot tell.
  bool Start() {
    if (!m_in.good()) return false;
    const std::streampos here = m_in.tellg();
    if (here == std::streampos(-1)) return Refuse("VNACalibration::operator>>() The stream cannot tell its length");
    m_in.seekg(0, std::ios::end);
    const std::streampos end = m_in.tellg();
    m_in.seekg(here);
    if (!m_in.good() || end == std::streampos(-1) || end < here)
      return Refuse("VNACalibration::operator>>() The stream cannot tell its length");
    m_left = static_cast<std::uint64_t>(end - here);
    return true;
  }

  bool Good() const { return m_in.good(); }

  // n bytes into p; the file ending first refuses, naming the field.
  void Raw(void* p, std::uint64_t n, const char* field) {
    if (!m_in.good()) return;
    if (n > m_left) {
      EndsInside(field);
      return;
    }
    if (n > 0) m_in.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    m_left -= n;
  }

  template <class T>
  void Get(T& value, const char* field) {
    Raw(&value, sizeof value, field);
  }

  // A flag byte: any value but 0 is set.
  void Flag(bool& value, const char* field) {
    std::uint8_t byte = value ? 1 : 0;
    Get(byte, field);
    if (m_in.good()) value = byte != 0;
  }

  // The characters up to the NUL; a file that ends before it refuses.
  void Text(std::string& text, const char* field) {
    if (!m_in.good()) return;
    text.clear();
    std::getline(m_in, text, '\0');
    if (!m_in.good()) {
      VYX_USB_LOG(LOG_ERROR, "VNACalibration::operator>>() The file ends inside %s before its NUL", field);
      m_in.setstate(std::ios::failbit);
      return;
    }
    const std::uint64_t taken = static_cast<std::uint64_t>(text.size()) + 1;
    m_left = taken < m_left ? m_left - taken : 0;
  }

  // Checks the counts of the frequencies, both matrices and the standards
  // that follow from here, without moving: numFreqs positive and its
  // frequencies in the file, each matrix 1..3 rows (the second as many as
  // the first) by numFreqs columns with its elements in the file, and as
  // many standards as rows.  The first count that fails is logged.
  bool CheckBody() {
    std::uint64_t at = 0;
    std::int32_t numFreqs = 0;
    if (!Peek(at, numFreqs, "numFreqs")) return false;
    at += 4;
    if (numFreqs <= 0 || Needs(at, numFreqs, sizeof(double))) return Invalid("numFreqs", numFreqs);
    at += static_cast<std::uint64_t>(numFreqs) * sizeof(double);
    std::int32_t firstRows = 0;
    constexpr const char* kMatrixNames[] = {"measRe", "measIm"};
    for (int m = 0; m < 2; ++m) {
      std::int32_t rows = 0;
      std::int32_t cols = 0;
      if (!Peek(at, rows, "numRows") || !Peek(at + 4, cols, "numCols")) return false;
      at += 8;
      if (rows <= 0 || rows > kVNACalMostStandards || (m == 1 && rows != firstRows)) return Invalid("numRows", rows);
      if (cols <= 0 || cols != numFreqs) return Invalid("numCols", cols);
      const std::uint64_t elements = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
      if (Needs(at, static_cast<std::int64_t>(elements), sizeof(double))) return EndsInside(kMatrixNames[m]);
      at += elements * sizeof(double);
      firstRows = rows;
    }
    std::int32_t numStandards = 0;
    if (!Peek(at, numStandards, "numStandards")) return false;
    at += 4;
    if (numStandards <= 0 || numStandards != firstRows || Needs(at, numStandards, sizeof(std::int32_t)))
      return Invalid("numStandards", numStandards);
    return true;
  }

  // Marks the stream failed (after an error outside the reads).
  void Fail() { m_in.setstate(std::ios::failbit); }

 private:
  bool Refuse(const char* message) {
    VYX_USB_LOG(LOG_ERROR, "%s", message);
    m_in.setstate(std::ios::failbit);
    return false;
  }

  bool Invalid(const char* count, std::int32_t value) {
    VYX_USB_LOG(LOG_ERROR, "VNACalibration::operator>>() Invalid %s : %d", count, value);
    m_in.setstate(std::ios::failbit);
    return false;
  }

  // True when count elements of `size` bytes from `at` on run past the end.
  bool Needs(std::uint64_t at, std::int64_t count, std::uint64_t size) const {
    return at > m_left || static_cast<std::uint64_t>(count) > (m_left - at) / size;
  }

  bool EndsInside(const char* field) {
    VYX_USB_LOG(LOG_ERROR, "VNACalibration::operator>>() The file ends inside %s", field);
    m_in.setstate(std::ios::failbit);
    return false;
  }

  // The int32 `ahead` bytes on, the position kept; false (stream failed)
  // when the file ends first.
  bool Peek(std::uint64_t ahead, std::int32_t& value, const char* field) {
    if (!m_in.good()) return false;
    if (ahead > m_left || m_left - ahead < sizeof value) return EndsInside(field);
    const std::streampos here = m_in.tellg();
    m_in.seekg(here + static_cast<std::streamoff>(ahead));
    m_in.read(reinterpret_cast<char*>(&value), sizeof value);
    m_in.seekg(here);
    return m_in.good();
  }

  std::istream& m_in;
  std::uint64_t m_left = 0;
};

}  // namespace

VNACalibrationStamp VNACalibrationStamp::Now() {
  VNACalibrationStamp stamp;
  stamp.calDateTime = static_cast<std::int64_t>(vyx::os::wallNowUs() / 1000000u);
  char text[DEVINFO_MAX_STRLEN] = {};
  if (DEVICE_GetNomenclature(text) == noError) {
    text[DEVINFO_MAX_STRLEN - 1] = '\0';
    stamp.nomenclature = text;
  }
  char serial[DEVINFO_MAX_STRLEN] = {};
  if (GetDeviceSerialNumber(serial) == noError) {
    serial[DEVINFO_MAX_STRLEN - 1] = '\0';
    stamp.serialNumber = serial;
  }
  return stamp;
}

void VNACalibration::ResetForCalibration(std::int32_t type, std::int32_t standardCount,
                                         const VNACalibrationStamp& stamp) {
  body.Clear();
  body.hwConfig = VNAHwConfig{};
  body.calKit = VNACalKitData{};
  calDateTime = stamp.calDateTime;
  softwareVersion = VYX_API_VERSION_TEXT;
  nomenclature = stamp.nomenclature;
  serialNumber = stamp.serialNumber;
  calType = type;
  numStandards = standardCount;
}

std::ostream& operator<<(std::ostream& out, const VNACalibration& cal) {
  VNACalPut(out, cal.calDateTime);
  VNACalPutText(out, cal.softwareVersion);
  VNACalPutText(out, cal.nomenclature);
  VNACalPutText(out, cal.serialNumber);
  VNACalPut(out, cal.srcPowerLevelId);
  VNACalPut(out, cal.calType);
  VNACalPut(out, cal.flag);
  VNACalPutText(out, cal.user);
  VNACalPutText(out, cal.notes);
  VNACalPut(out, cal.numPoints);
  const VNACalBody& body = cal.body;
  for (const double* value : VNACalKitFileOrder(body.calKit.CalKitInfo)) VNACalPut(out, *value);
  VNACalPutBytes(out, body.calKit.OpaqueValue, sizeof body.calKit.OpaqueValue);
  VNACalPutBytes(out, body.calKit.OpaqueBlock, sizeof body.calKit.OpaqueBlock);
  VNACalPut(out, body.temperature);
  VNACalPut(out, body.hwConfig.IQBandwidth);
  VNACalPut(out, body.hwConfig.NumSamples);
  VNACalPut(out, body.hwConfig.RxRefLevel);
  VNACalPut(out, body.hwConfig.SrcPwrLevelIndBm);
  VNACalPut<std::uint8_t>(out, body.hwConfig.PA ? 1 : 0);
  VNACalPut<std::int32_t>(out, body.freqs.GetSize());
  VNACalPutBytes(out, body.freqs.GetPtr(0), static_cast<std::size_t>(body.freqs.GetSize()) * sizeof(double));
  VNACalPutMatrix(out, body.measRe);
  VNACalPutMatrix(out, body.measIm);
  VNACalPut(out, static_cast<std::int32_t>(body.standards.size()));
  VNACalPutBytes(out, body.standards.data(), body.standards.size() * sizeof(std::int32_t));
  return out;
}

std::istream& operator>>(std::istream& in, VNACalibration& cal) {
  VNACalFileReader r(in);
  if (!r.Start()) return in;
  r.Get(cal.calDateTime, "calDateTime");
  r.Text(cal.softwareVersion, "softwareVersion");
  r.Text(cal.nomenclature, "nomenclature");
  r.Text(cal.serialNumber, "serialNumber");
  r.Get(cal.srcPowerLevelId, "srcPowerLevelId");
  r.Get(cal.calType, "calType");
  r.Get(cal.flag, "flag");
  r.Text(cal.user, "user");
  r.Text(cal.notes, "notes");
  r.Get(cal.numPoints, "numPoints");
  VNACalBody& body = cal.body;
  for (double* value : VNACalKitFileOrder(body.calKit.CalKitInfo)) r.Get(*value, "the cal kit");
  r.Raw(body.calKit.OpaqueValue, sizeof body.calKit.OpaqueValue, "the cal kit");
  r.Raw(body.calKit.OpaqueBlock, sizeof body.calKit.OpaqueBlock, "the cal kit");
  r.Get(body.temperature, "temperature");
  if (r.Good()) body.temperatureValid = true;
  VNAHwConfig& hw = body.hwConfig;
  r.Get(hw.IQBandwidth, "IQBandwidth");
  r.Get(hw.NumSamples, "NumSamples");
  r.Get(hw.RxRefLevel, "RxRefLevel");
  r.Get(hw.SrcPwrLevelIndBm, "SrcPwrLevelIndBm");
  r.Flag(hw.PA, "PA");
  if (!r.Good()) return in;
  // Not in the file.
  hw.AutoRF = false;
  hw.RFAtten = 0.0;
  if (!r.CheckBody()) return in;
  try {
    std::int32_t numFreqs = 0;
    r.Get(numFreqs, "numFreqs");
    body.freqs.Resize(numFreqs);
    r.Raw(body.freqs.GetPtr(0), static_cast<std::uint64_t>(numFreqs) * sizeof(double), "the frequencies");
    for (DSPL::MatReal64* m : {&body.measRe, &body.measIm}) {
      std::int32_t rows = 0;
      std::int32_t cols = 0;
      r.Get(rows, "numRows");
      r.Get(cols, "numCols");
      m->Resize(rows, cols);
      r.Raw(m->GetPtr(0), static_cast<std::uint64_t>(m->GetSize()) * sizeof(double), "a matrix");
    }
    std::int32_t numStandards = 0;
    r.Get(numStandards, "numStandards");
    body.standards.resize(static_cast<std::size_t>(numStandards));
    r.Raw(body.standards.data(), body.standards.size() * sizeof(std::int32_t), "the standards");
  } catch (const DSPL::DSPLException& e) {
    VYX_USB_LOG(LOG_ERROR, "VNACalibration::operator>>() %s (%d)", e.GetMessage(), e.GetErrorCode());
    r.Fail();
  } catch (const std::bad_alloc&) {
    VYX_USB_LOG(LOG_ERROR, "VNACalibration::operator>>() Out of memory");
    r.Fail();
  }
  return in;
}

ReturnStatus WriteCalibrationFile(const VNACalibration& cal, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return VNACalibration::kOpeningFile;
  file << cal;
  file.close();
  // A full disk or a failing device shows only here: a record that did not
  // reach the file is no success.
  return file.fail() ? errorFailed : noError;
}

ReturnStatus ReadCalibrationFile(VNACalibration& cal, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return VNACalibration::kOpeningFile;
  file >> cal;
  return file.good() ? noError : errorFailed;
}

}  // namespace VYX_API
