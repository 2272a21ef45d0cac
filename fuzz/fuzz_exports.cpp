// The C interface as a hostile client drives it, against the emulated
// instrument it connected to once (fuzz/ConnectedInstrument.h): every export
// that takes a client text or fills a client buffer, with texts of any bytes
// and length (wide ones of any 32-bit value), null pointers and buffers of
// exactly the size the client declares (negative and zero sizes included).
// The input is a sequence of operations, each a byte that picks it and the
// arguments it takes (fuzz/HostileArgs.h).
//
// What must hold: nothing is written past a declared size or read past a
// text's terminator (the address sanitizer's part); a text the library fills
// ends inside its field on success; every count it reports stays within the
// buffer it filled; a result pointer that is null is refused with a status
// instead of written through.  Host files the library writes are kept below
// the process's scratch folder and emptied after each input; the system
// flash is put back when an input changed it, and no run outlives its input.
//
// Left out, being mended apart: NaN and infinities handed to the
// floating-point setters (Finite() gives them finite values only), and a run
// left active when the process exits (every input ends stopped).  The
// connection itself (connect, disconnect, reset, simulation, playback) is
// not fuzzed here: the playback opening has its own target.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "fuzz/ConnectedInstrument.h"
#include "fuzz/ExportsScript.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostileArgs.h"

namespace {

using vyx::fuzz::EndsInside;
using vyx::fuzz::ExactBuffer;
using vyx::fuzz::HostileArgs;

// The status that counts as success. The checks compare with this value only, so an operation may
// fail with whatever other status it likes.
constexpr ReturnStatus kOk = 0;

// Where the library may write host files: emptied after every input.
const std::string& OutFolder() {
  // The string is allocated once, on the first call, and is not deleted, so the reference stays
  // valid even while static objects are destroyed at exit. A failure to create the folder goes
  // into ec and is ignored here.
  static const std::string* const folder = [] {
    auto* path = new std::string(vyx::fuzz::ScratchDir() + "/out");
    std::error_code ec;
    std::filesystem::create_directories(*path, ec);
    return path;
  }();
  return *folder;
}

// Set by an operation that may change the instrument's flash.
bool g_flashChanged = false;
// Streams started by the input so far: each start of a new bandwidth plans
// its transforms, which takes seconds under the sanitizers.
int g_streamRuns = 0;
// IQStreamRun and IFStream raise the same counter before they compare it, so IQ and IF streams
// share this limit: runs one and two go ahead, and the third makes the counter 3 and is skipped. A
// run whose start is refused still counts.
constexpr int kMaxStreamRunsPerInput = 2;
// Acquisitions (IQ blocks, spectrum traces) of the input so far, for the same reason.
int g_acquisitions = 0;
// Shared by IQAcquire and Spectrum, which raise the counter before the acquire call. The sixth
// attempt still goes through, the seventh does not reach the library, and an attempt the library
// refuses is counted too.
constexpr int kMaxAcquisitionsPerInput = 6;
// The longest IQ block acquired, and the spectrum set-ups that are tried
// (longest trace, narrowest RBW relative to the span): a longer block or a
// finer trace plans transforms of millions of points and takes minutes
// under the sanitizers, which a run waits for.
constexpr int kLongestRecord = 1 << 20;
// An upper limit only: Spectrum cuts longer traces to this length, while zero and negative lengths
// reach the library as they are.
constexpr int kLongestTrace = 4001;
// With 200, a span of 40 MHz allows no RBW narrower than 200 kHz. Spectrum compares magnitudes, so
// the limit holds for negative values as well.
constexpr double kMaxSpanPerRbw = 200.0;

// ---------------------------------------------------------------- identity

void VersionText(HostileArgs& a) {
  using Getter = ReturnStatus (*)(char*);
  // These getters share one signature and take no size, so the library has to keep within
  // DEVINFO_MAX_STRLEN by itself. An input picks by position, so reordering the list changes what
  // a stored input calls.
  static constexpr Getter kGetters[] = {
      DEVICE_GetAPIVersion, GetAPIVersion,         GetFirmwareVersion,     DEVICE_GetFWVersion,
      GetFPGAVersion,       DEVICE_GetFPGAVersion, GetHWVersion,           DEVICE_GetHWVersion,
      GetDeviceSerialNumber, DEVICE_GetSerialNumber, DEVICE_GetNomenclature, GetDeviceNomenclature,
      GetMFCFPGAVersion,    GetMFCHWVersion};
  // The remainder makes each byte a valid pick: with 14 getters, byte 15 selects entry 1.
  const Getter get = kGetters[a.U8() % std::size(kGetters)];
  if (a.Null()) {
    FUZZ_CHECK(get(nullptr) != kOk);
    return;
  }
  // The buffer holds no zero byte before the call. The check below can therefore pass only on a
  // terminator the getter wrote, not on one that was there already.
  ExactBuffer<char> text(DEVINFO_MAX_STRLEN, '\x7f');
  if (get(text.Get()) == kOk) FUZZ_CHECK(EndsInside(text.Get(), text.Size()));
}

// The wide form of the same test. The length is counted in wchar_t elements, not in bytes, both
// for the buffer and for the terminator check.
void WideNomenclature(HostileArgs& a) {
  if (a.Null()) {
    FUZZ_CHECK(DEVICE_GetNomenclatureW(nullptr) != kOk);
    return;
  }
  ExactBuffer<wchar_t> text(DEVINFO_MAX_STRLEN, L'\x7f');
  if (DEVICE_GetNomenclatureW(text.Get()) == kOk) FUZZ_CHECK(EndsInside(text.Get(), text.Size()));
}

// Tests the record that carries all the identity texts at once. Each text is checked by itself,
// since one terminated field says nothing about its neighbours.
void Info(HostileArgs& a) {
  if (a.Null()) {
    FUZZ_CHECK(DEVICE_GetInfo(nullptr) != kOk);
    return;
  }
  ExactBuffer<DeviceInfo> info(1, DeviceInfo{});
  // The zeros from DeviceInfo{} would make every text look terminated. Overwriting the whole
  // record with 0x7f means a field the library forgets to fill, or fills without a terminator, is
  // noticed.
  std::memset(info.Get(), 0x7f, sizeof(DeviceInfo));
  if (DEVICE_GetInfo(info.Get()) != kOk) return;
  const DeviceInfo& d = info[0];
  for (const char* field : {d.nomenclature, d.serialNum, d.apiVersion, d.fwVersion, d.fpgaVersion, d.hwVersion})
    FUZZ_CHECK(EndsInside(field, DEVINFO_MAX_STRLEN));
}

// The status is any 32-bit value, so codes the library does not know must give a text as well.
// Both texts are fetched before either is checked, so the first pointer has to stay valid across
// the second call.
void ErrorText(HostileArgs& a) {
  const ReturnStatus status = a.Int();
  for (const char* text : {DEVICE_GetErrorString(status), GetErrorString(status)}) {
    FUZZ_CHECK(text != nullptr);
    // The length limit is only a bound for a plausible message. An unterminated text would already
    // run past its storage inside strlen, where the address sanitizer reports it.
    FUZZ_CHECK(std::strlen(text) < 4096);
  }
}

// Neither result is compared with anything. The calls are made for their memory accesses, with and
// without a place for the flag.
void Temperature(HostileArgs& a) {
  bool over = false;
  const ReturnStatus status = DEVICE_GetOverTemperatureStatus(a.Null() ? nullptr : &over);
  (void)status;
  (void)GetDeviceTemperature();
}

// ---------------------------------------------------------------- search

// The arrays of a search into client arrays of Char (wide or narrow).
template <class Char, class Search>
void SearchInto(HostileArgs& a, Search search) {
  // The declarators are evaluated from left to right, so the choices take their input bytes in a
  // fixed order. Moving them into the argument list of the call would lose that, because C++
  // leaves the order of arguments open.
  const bool noCount = a.Null(), noIds = a.Bool(), noSerials = a.Bool(), noTypes = a.Bool();
  int count = -1;
  ExactBuffer<int> ids = noIds ? ExactBuffer<int>::Null() : ExactBuffer<int>(DEVSRCH_MAX_NUM_DEVICES, -7);
  // One flat block stands for the client's two-dimensional array: row i starts at i *
  // DEVSRCH_SERIAL_MAX_STRLEN. Because the block has exactly the full number of rows, a write past
  // the last row leaves the allocation.
  ExactBuffer<Char> serials = noSerials ? ExactBuffer<Char>::Null()
                                        : ExactBuffer<Char>(DEVSRCH_MAX_NUM_DEVICES * DEVSRCH_SERIAL_MAX_STRLEN, Char(0x7f));
  ExactBuffer<Char> types =
      noTypes ? ExactBuffer<Char>::Null() : ExactBuffer<Char>(DEVSRCH_MAX_NUM_DEVICES * DEVSRCH_TYPE_MAX_STRLEN, Char(0x7f));
  // The casts give the flat blocks the row type that the exports expect. A null block stays a null
  // pointer through the cast.
  const ReturnStatus status = search(noCount ? nullptr : &count, ids.Get(),
                                     reinterpret_cast<Char(*)[DEVSRCH_SERIAL_MAX_STRLEN]>(serials.Get()),
                                     reinterpret_cast<Char(*)[DEVSRCH_TYPE_MAX_STRLEN]>(types.Get()));
  // Only a missing count has to be refused. The other three arrays may be null in a call that
  // succeeds, so nothing is demanded of the status for them.
  if (noCount) FUZZ_CHECK(status != kOk);
  if (status != kOk || noCount) return;
  FUZZ_CHECK(count >= 0 && count <= DEVSRCH_MAX_NUM_DEVICES);
  // Only rows below count are looked at. The rows after them may still hold the 0x7f filler, which
  // has no terminator and would fail the check.
  for (int i = 0; i < count; ++i) {
    if (!noSerials) FUZZ_CHECK(EndsInside(serials.Get() + i * DEVSRCH_SERIAL_MAX_STRLEN, DEVSRCH_SERIAL_MAX_STRLEN));
    if (!noTypes) FUZZ_CHECK(EndsInside(types.Get() + i * DEVSRCH_TYPE_MAX_STRLEN, DEVSRCH_TYPE_MAX_STRLEN));
  }
}

// Char has to be named because it cannot be deduced from the function that is passed; the type of
// the search function is deduced.
void SearchArrays(HostileArgs& a) {
  if (a.Bool()) {
    SearchInto<wchar_t>(a, DEVICE_SearchW);
  } else {
    SearchInto<char>(a, DEVICE_Search);
  }
}

// The arrays of a search that the library owns, of Char.
template <class Char, class Search>
void SearchOwnedBy(const bool absent[4], Search search) {
  // Here the client passes the addresses of pointers and the library supplies the arrays. The
  // count starts at -1, so a success that leaves it unset fails the range check.
  int count = -1;
  int* ids = nullptr;
  Char** serials = nullptr;
  Char** types = nullptr;
  const ReturnStatus status = search(absent[0] ? nullptr : &count, absent[1] ? nullptr : &ids,
                                     absent[2] ? nullptr : &serials, absent[3] ? nullptr : &types);
  if (absent[0]) FUZZ_CHECK(status != kOk);
  // The loop needs all the arrays. A call with one of them absent may still succeed, and its
  // pointer here would then be null, so such a call is checked for its status only.
  if (status != kOk || absent[0] || absent[1] || absent[2] || absent[3]) return;
  FUZZ_CHECK(count >= 0 && count <= DEVSRCH_MAX_NUM_DEVICES);
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(EndsInside(serials[i], DEVSRCH_SERIAL_MAX_STRLEN));
    FUZZ_CHECK(EndsInside(types[i], DEVSRCH_TYPE_MAX_STRLEN));
    (void)ids[i];
  }
}

void SearchOwned(HostileArgs& a) {
  // A braced list is evaluated from left to right, so the four choices map to the count, the ids,
  // the serials and the types in that order.
  const bool absent[4] = {a.Null(), a.Null(), a.Null(), a.Null()};
  if (a.Bool()) {
    SearchOwnedBy<wchar_t>(absent, DEVICE_SearchIntW);
  } else {
    SearchOwnedBy<char>(absent, DEVICE_SearchInt);
  }
}

// In this older form the client owns the array of pointers and the library owns the texts they
// point to. The count comes last in the argument list, and a null count is not required to be
// refused, only to be left unwritten.
void SearchOld(HostileArgs& a) {
  const bool noCount = a.Null(), noIds = a.Null(), noSerials = a.Null();
  int count = -1;
  ExactBuffer<int> ids = noIds ? ExactBuffer<int>::Null() : ExactBuffer<int>(DEVSRCH_MAX_NUM_DEVICES, -7);
  ExactBuffer<const wchar_t*> serials =
      noSerials ? ExactBuffer<const wchar_t*>::Null() : ExactBuffer<const wchar_t*>(DEVSRCH_MAX_NUM_DEVICES, nullptr);
  const ReturnStatus status = Search(ids.Get(), serials.Get(), noCount ? nullptr : &count);
  // The serial pointers start as null and only the first count of them are followed, so the count
  // has to be checked before the loop uses it.
  if (status == kOk && !noCount) {
    FUZZ_CHECK(count >= 0 && count <= DEVSRCH_MAX_NUM_DEVICES);
    if (!noSerials)
      for (int i = 0; i < count; ++i) FUZZ_CHECK(EndsInside(serials[i], DEVSRCH_SERIAL_MAX_STRLEN));
  }
}

// ---------------------------------------------------------------- log

void Log(HostileArgs& a) {
  // Picks one of three log exports. Each gets a buffer made for the declared size, which may be
  // negative or zero, so a write beyond what was declared falls outside the allocation.
  switch (a.U8() % 3) {
    case 0: {
      const std::int32_t size = a.Size(1 << 16);
      ExactBuffer<char> buffer = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(size, '\x7f');
      DumpLogData(buffer.Get(), size);
      if (buffer.Get() != nullptr && size > 0) {
        // What it wrote ends inside the buffer (an untouched buffer has no terminator).
        if (buffer[0] != '\x7f') FUZZ_CHECK(EndsInside(buffer.Get(), buffer.Size()));
      }
      break;
    }
    case 1: {
      // The size belongs to the text of the last entry only; the three counters are separate
      // outputs, and each may be null.
      const std::int32_t size = a.Size(4096);
      ExactBuffer<char> last = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(size, '\x7f');
      std::uint32_t lines = 0, errors = 0, version = 0;
      const bool ok = GetLogStats(a.Null() ? nullptr : &lines, a.Null() ? nullptr : &errors, last.Get(), size,
                                  a.Null() ? nullptr : &version);
      // The first character shows whether the call wrote anything: while it is still the 0x7f
      // filler the text counts as untouched and is not checked.
      if (ok && last.Get() != nullptr && size > 0 && last[0] != '\x7f') FUZZ_CHECK(EndsInside(last.Get(), last.Size()));
      break;
    }
    default: {
      const std::int32_t size = a.Size(4096);
      ExactBuffer<char> buffer = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(size, '\x7f');
      // Only the refusal of a null buffer is checked here. What a successful call puts into the
      // buffer is not examined for a terminator.
      const ReturnStatus status = GetLog(buffer.Get(), size);
      if (buffer.Get() == nullptr) FUZZ_CHECK(status != kOk);
      break;
    }
  }
}

// ---------------------------------------------------------------- strongbox

void Strongbox(HostileArgs& a) {
  switch (a.U8() % 3) {
    case 0: {
      const std::int32_t size = a.Size(70000);
      // A negative size is clamped first: cast directly to size_t, -1 would ask for the largest
      // possible count. The bytes are taken before the choice of a null buffer, so they are used
      // up either way.
      const std::vector<std::uint8_t> bytes = a.Input().Take(static_cast<std::size_t>(std::max(size, 0)));
      ExactBuffer<std::uint8_t> data = a.Null() ? ExactBuffer<std::uint8_t>::Null() : a.Buffer<std::uint8_t>(size);
      // The length copied is that of the bytes taken, not the declared size, since a short input
      // may hold fewer. This relies on Take giving no more than it was asked for; the rest of the
      // buffer keeps its initial value.
      if (data.Get() != nullptr && !bytes.empty()) std::memcpy(data.Get(), bytes.data(), bytes.size());
      // Set before the call and whatever its status, because an update that fails may already have
      // changed part of the flash.
      g_flashChanged = true;
      UpdateStrongbox(data.Get(), size);
      break;
    }
    case 1: {
      const std::int32_t capacity = a.Size(70000);
      ExactBuffer<std::uint8_t> buffer = a.Null() ? ExactBuffer<std::uint8_t>::Null() : a.Buffer<std::uint8_t>(capacity);
      // This argument goes both ways: it brings in the capacity and takes out the number of bytes
      // read. With a capacity of 100 a successful read may leave 40 here, but 101 fails the check
      // below.
      std::uint32_t size = static_cast<std::uint32_t>(capacity);
      const bool noSize = a.Null();
      const ReturnStatus status = ReadStrongbox(buffer.Get(), noSize ? nullptr : &size);
      if (buffer.Get() == nullptr || noSize) FUZZ_CHECK(status != kOk);
      if (status == kOk) FUZZ_CHECK(size <= static_cast<std::uint32_t>(std::max(capacity, 0)));
      break;
    }
    default: {
      std::uint64_t value = 0;
      const bool noValue = a.Null();
      // This form recurs in many operations below: a success with a null output fails the check,
      // while a refusal with a valid pointer is accepted, as the instrument may simply have
      // nothing to give.
      if (ReadStrongboxTimestamp(noValue ? nullptr : &value) == kOk) FUZZ_CHECK(!noValue);
      break;
    }
  }
}

// ---------------------------------------------------------------- flash

// A host file for the library to read: the input's bytes in a scratch file,
// or a folder, or a name that does not exist (any characters).
std::wstring HostSource(HostileArgs& a) {
  switch (a.U8() % 3) {
    case 0: {
      const std::vector<std::uint8_t> bytes = a.Input().Block();
      const std::string path = vyx::fuzz::WriteScratchFile("flash-source.bin", bytes);
      // Each char becomes one wchar_t without any decoding, which gives the right path as long as
      // the scratch path is plain ASCII.
      return std::wstring(path.begin(), path.end());
    }
    case 1: {
      const std::string& folder = OutFolder();
      // A folder stands where a file is expected, so opening or reading it has to end in a status.
      return std::wstring(folder.begin(), folder.end());
    }
    default:
      return a.ConfinedWidePath(OutFolder());
  }
}

// The file system number and the flash file name are drawn before the operation is chosen, so all
// the cases use the same leading input bytes, even mounting, which takes no name.
void FlashFiles(HostileArgs& a) {
  // Half the choices lead to any 32-bit number, for the range check in the library; the other half
  // give 0 or 1.
  const std::int32_t fs = a.Bool() ? a.Int() : a.U8() % 2;
  const HostileArgs::Text name = a.ClientText();
  switch (a.U8() % 7) {
    case 0: {
      // Formats only when the low five bits are zero, which is 8 of the 256 byte values: 0x20
      // formats, 0x21 does not. Most mounts thus leave the files in place for the operations that
      // follow.
      const bool format = (a.U8() & 0x1F) == 0;
      if (format) g_flashChanged = true;
      MountFlash(fs, format);
      break;
    }
    case 1: {
      // The source is built only when the pointer is not to be null, so a null case neither writes
      // the scratch file nor uses its input bytes. The object has to live until the call returns,
      // because Get() gives a pointer into it.
      const HostileArgs::WideText host = a.Null() ? HostileArgs::WideText() : HostileArgs::WideText(HostSource(a));
      const ReturnStatus status = AddFlashFile(fs, host.Get(), name.Get(), a.Int());
      // Raised without looking at the status: a refused or half-finished copy also leads to the
      // flash being put back after the input.
      g_flashChanged = true;
      if (host.Get() == nullptr || name.Get() == nullptr) FUZZ_CHECK(status != kOk);
      break;
    }
    case 2: {
      const std::int32_t size = a.Size(2048);
      ExactBuffer<wchar_t> path = a.Null() ? ExactBuffer<wchar_t>::Null() : a.Buffer<wchar_t>(size, L'\x7f');
      const ReturnStatus status = RetrievePathToFlashFile(fs, path.Get(), size, name.Get());
      if (path.Get() == nullptr || name.Get() == nullptr) FUZZ_CHECK(status != kOk);
      // A success with a size of zero or less fails here, since there is no room even for the
      // terminator. A null path cannot get this far with success, because the check above has
      // caught it.
      if (status == kOk) FUZZ_CHECK(size > 0 && EndsInside(path.Get(), path.Size()));
      break;
    }
    case 3: {
      const std::int32_t size = a.Size(16384);
      ExactBuffer<char> buffer = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(size, '\x7f');
      const ReturnStatus status = GetFlashDirectory(fs, buffer.Get(), size);
      if (buffer.Get() == nullptr) FUZZ_CHECK(status != kOk);
      if (status == kOk) FUZZ_CHECK(size > 0 && EndsInside(buffer.Get(), buffer.Size()));
      break;
    }
    case 4: {
      // The library writes to this host path, so it is confined to the output folder, which is
      // emptied after the input.
      const HostileArgs::WideText host =
          a.Null() ? HostileArgs::WideText() : HostileArgs::WideText(a.ConfinedWidePath(OutFolder()));
      const ReturnStatus status = RetrieveFlashFile(fs, host.Get(), name.Get());
      if (host.Get() == nullptr || name.Get() == nullptr) FUZZ_CHECK(status != kOk);
      break;
    }
    case 5: {
      // Raised before the deletion, so the flash is restored even if the call removes the file and
      // then reports a failure.
      g_flashChanged = true;
      const ReturnStatus status = DeleteFlashFile(fs, name.Get());
      if (name.Get() == nullptr) FUZZ_CHECK(status != kOk);
      break;
    }
    default: {
      bool exists = false;
      const bool noExists = a.Null();
      const ReturnStatus status = ExistFlashFile(fs, name.Get(), noExists ? nullptr : &exists);
      if (name.Get() == nullptr || noExists) FUZZ_CHECK(status != kOk);
      break;
    }
  }
}

// A single length covers four buffers, so each one is made with exactly that length and a null in
// any one of them has to make the whole call fail.
void ProductInfo(HostileArgs& a) {
  const std::int32_t length = a.Size(1024);
  ExactBuffer<char> fields[4];
  bool anyNull = false;
  for (ExactBuffer<char>& f : fields) {
    // Drawn into a variable first. Written inside the || below, the draw would be skipped after
    // the first null, and the remaining input bytes would take on other meanings.
    const bool none = a.Null();
    anyNull = anyNull || none;
    f = none ? ExactBuffer<char>::Null() : a.Buffer<char>(length, '\x7f');
  }
  const ReturnStatus status =
      GetFlashProductInfoData(fields[0].Get(), fields[1].Get(), fields[2].Get(), fields[3].Get(), length);
  if (anyNull || length <= 0) FUZZ_CHECK(status != kOk);
  if (status == kOk)
    for (ExactBuffer<char>& f : fields) FUZZ_CHECK(EndsInside(f.Get(), f.Size()));
}

// ---------------------------------------------------------------- GNSS and auxiliary data

void Gnss(HostileArgs& a) {
  switch (a.U8() % 7) {
    case 0:
      GNSS_SetEnable(a.Bool());
      break;
    case 1: {
      const HostileArgs::Text text = a.ClientText();
      GNSS_SendControlMessage(text.Get(), a.Timeout(20000));
      break;
    }
    case 2: {
      const std::int32_t length = a.Size(4096);
      ExactBuffer<char> buffer = a.Null() ? ExactBuffer<char>::Null() : a.Buffer<char>(length, '\x7f');
      const ReturnStatus status = GNSS_RetrieveDataMessage(buffer.Get(), length, a.Timeout(20000));
      // A success promises a terminated text, which needs at least one character, so it is not
      // accepted for a length of zero or less.
      if (status == kOk) FUZZ_CHECK(length > 0 && EndsInside(buffer.Get(), buffer.Size()));
      break;
    }
    case 3: {
      const HostileArgs::Text text = a.ClientText();
      const ReturnStatus status = GNSS_SetDataExternalNavMessage(text.Get());
      if (text.Get() == nullptr) FUZZ_CHECK(status != kOk);
      break;
    }
    case 4: {
      const std::int32_t flags = a.Int();
      const bool none = a.Null();
      // Whatever the input asks for, the path that reaches the library is either empty or below
      // the output folder.
      const HostileArgs::Text output(none ? std::string() : a.ConfinedPath(OutFolder()));
      GNSS_SetEnableDebugOutput(flags, output.Get());
      // Sets the flags back to 0 with no output name, so the setting of the first call does not
      // carry over into later operations and inputs.
      GNSS_SetEnableDebugOutput(0, nullptr);
      break;
    }
    case 5: {
      int length = -1;
      char* message = nullptr;
      const bool noLength = a.Null(), noMessage = a.Null();
      // Two exports with the same signature are held to the same rules: either null pointer is
      // refused, and a success gives a length that is not negative and a message that is not null.
      const ReturnStatus status =
          a.Bool() ? GNSS_GetNavMessageData(noLength ? nullptr : &length, noMessage ? nullptr : &message)
                   : DEVICE_GetGnssRxMessageDataFromDataStream(noLength ? nullptr : &length,
                                                               noMessage ? nullptr : &message);
      if (noLength || noMessage) {
        FUZZ_CHECK(status != kOk);
      } else if (status == kOk) {
        FUZZ_CHECK(length >= 0 && message != nullptr);
        // Looks at length + 1 bytes: for a length of 5, one of the bytes 0 to 5 must be zero. The
        // message therefore has to be readable one byte beyond its length.
        FUZZ_CHECK(std::memchr(message, 0, static_cast<std::size_t>(length) + 1) != nullptr);
      }
      break;
    }
    default: {
      AUX_DATA_BatteryStatus battery;
      AUX_DATA_GNSSMessage message;
      AUX_DATA_GNSSTimeStamp stamp;
      AUX_DATA_Temperature temperature;
      AUX_DATA_ADCDataBlock adc;
      const bool none = a.Null();
      switch (a.U8() % 6) {
        case 0: if (AUX_DATA_ReadBattery(none ? nullptr : &battery) == kOk) FUZZ_CHECK(!none); break;
        case 1: if (AUX_DATA_ReadGNSSMessage(none ? nullptr : &message) == kOk) FUZZ_CHECK(!none); break;
        case 2: if (AUX_DATA_ReadGNSSTimeStamp(none ? nullptr : &stamp) == kOk) FUZZ_CHECK(!none); break;
        case 3: if (AUX_DATA_ReadTemperature(none ? nullptr : &temperature) == kOk) FUZZ_CHECK(!none); break;
        case 4:
          if (AUX_DATA_ReadADC(none ? nullptr : &adc) == kOk) {
            FUZZ_CHECK(!none);
            // The count tells a client how many readings to take from the block, so it may not
            // exceed the number of readings the block has room for.
            FUZZ_CHECK(adc.count <= AUX_DATA_ADC_READINGS);
          }
          break;
        default:
          // Each of the five outputs is null or not by its own draw, so the combined call meets
          // mixtures of wanted and unwanted items. Its status is not checked.
          AUX_DATA_ReadAllItems(a.Null() ? nullptr : &battery, a.Null() ? nullptr : &message,
                                a.Null() ? nullptr : &stamp, a.Null() ? nullptr : &temperature,
                                a.Null() ? nullptr : &adc);
          break;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- frequency reference and corrections

void FreqRefText(HostileArgs& a) {
  switch (a.U8() % 3) {
    case 0: {
      const HostileArgs::Text text = a.ClientText();
      const bool noInfo = a.Null();
      FreqRefUserInfo info;
      // The nonzero filler also makes the valid field nonzero. A success that leaves the record
      // untouched is then taken for a valid one, and its unterminated date text fails the check
      // below.
      std::memset(&info, 0x7f, sizeof info);
      const ReturnStatus status = CONFIG_DecodeFreqRefUserSettingString(text.Get(), noInfo ? nullptr : &info);
      if (noInfo) FUZZ_CHECK(status != kOk);
      if (status == kOk && info.valid != 0) FUZZ_CHECK(EndsInside(info.dateTime, FREQREF_DATETIME_MAX_STRLEN));
      break;
    }
    case 1: {
      const HostileArgs::Text text = a.ClientText();
      CONFIG_SetFreqRefUserSetting(text.Get());
      break;
    }
    default: {
      if (a.Null()) {
        FUZZ_CHECK(CONFIG_GetFreqRefUserSetting(nullptr) != kOk);
        break;
      }
      ExactBuffer<char> text(FREQREF_USER_SETTING_MAX_STRLEN, '\x7f');
      if (CONFIG_GetFreqRefUserSetting(text.Get()) == kOk) FUZZ_CHECK(EndsInside(text.Get(), text.Size()));
      break;
    }
  }
}

void ExternalCorrections(HostileArgs& a) {
  // Keeps each descriptor together with the arrays it points to. The descriptor holds bare
  // pointers, so the buffers must stay alive, and must not be replaced, until
  // SetExternalCorrectionTables has returned.
  struct Table {
    ExternalCorrectionTableDescriptor descriptor{};
    ExactBuffer<double> frequencies, gains;
    bool null = false;
  };
  Table tables[3];
  for (Table& t : tables) {
    t.null = a.Null();
    t.descriptor.enabled = a.Bool();
    // The declared number of points may be negative or zero, and either array may be null whatever
    // the number says, so the library has to check the three against each other.
    t.descriptor.numPoints = a.Size(4096);
    t.frequencies = a.Null() ? ExactBuffer<double>::Null() : a.Buffer<double>(t.descriptor.numPoints);
    t.gains = a.Null() ? ExactBuffer<double>::Null() : a.Buffer<double>(t.descriptor.numPoints);
    // Increasing frequencies from a start and a step, so that a table may be usable.
    const double start = a.Finite(), step = a.Finite(), gain = a.Finite();
    // A start of 1e9 and a step of 1e6 give 1.000e9, 1.001e9, 1.002e9 and so on. A zero or
    // negative step gives frequencies that do not increase, so both kinds of table occur. A null
    // array has no elements to fill.
    for (std::size_t i = 0; i < t.frequencies.Size(); ++i) t.frequencies[i] = start + step * static_cast<double>(i);
    // The gains fall by 1 from point to point and start again after seven: from 10 they run 10, 9,
    // 8, 7, 6, 5, 4 and then 10 again, so that interpolation has something to work on.
    for (std::size_t i = 0; i < t.gains.Size(); ++i) t.gains[i] = gain - static_cast<double>(i % 7);
    t.descriptor.frequencies = t.frequencies.Get();
    t.descriptor.gains = t.gains.Get();
  }
  SetExternalCorrectionTables(tables[0].null ? nullptr : &tables[0].descriptor,
                              tables[1].null ? nullptr : &tables[1].descriptor,
                              tables[2].null ? nullptr : &tables[2].descriptor);
  SetExternalGainIndB(a.Finite());
}

// ---------------------------------------------------------------- IQ blocks

void IQAcquire(HostileArgs& a) {
  // Either any finite value or 40 MHz halved up to nine times, which ends at 78.125 kHz. The
  // halved values let an acquisition follow more often than arbitrary numbers would.
  IQBLK_SetIQBandwidth(a.Bool() ? a.Finite() : 40e6 / (1 << (a.U8() % 10)));
  IQBLK_SetIQRecordLength(a.Bool() ? a.Int() : 1 + a.U16());
  // The setter took any length; the acquisitions stay short (a block of a
  // second of samples takes tens of seconds under the sanitizers).
  int length = 0;
  // The length is read back because the setter may have adjusted or refused the one it was given.
  // Only a length above 1048576 samples is replaced.
  if (IQBLK_GetIQRecordLength(&length) == kOk && length > kLongestRecord) IQBLK_SetIQRecordLength(kLongestRecord);
  // The limit comes first in the condition, so an attempt beyond it does not call the library.
  // Without a started acquisition there is nothing to wait for.
  if (++g_acquisitions > kMaxAcquisitionsPerInput || IQBLK_AcquireIQData() != kOk) return;
  bool ready = false;
  const bool noReady = a.Null();
  // A wait that ends without data is fine here, and the value of ready is not used. Only a missing
  // place for the flag must be refused.
  const ReturnStatus status = IQBLK_WaitForIQDataReady(a.Timeout(200), noReady ? nullptr : &ready);
  if (noReady) FUZZ_CHECK(status != kOk);
}

void IQRead(HostileArgs& a) {
  int recordLength = 0;
  // Read before the data, to bound the reported length below. If the call leaves it at 0, a
  // successful read may report only 0 samples.
  IQBLK_GetIQRecordLength(&recordLength);
  const std::int32_t requested = a.Size(1 << 18);
  // Negative requests get buffers without elements, while the library is still handed the negative
  // number itself.
  const std::size_t n = static_cast<std::size_t>(std::max(requested, 0));
  int length = -1;
  const bool noLength = a.Null();
  ReturnStatus status = kOk;
  switch (a.U8() % 6) {
    case 0: {
      // Interleaved data takes two floats per sample, so a request for 100 samples needs 200
      // floats. The deinterleaved and complex cases below need n elements per buffer.
      ExactBuffer<float> iq = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(2 * n, 0.0f);
      status = IQBLK_GetIQData(iq.Get(), noLength ? nullptr : &length, requested);
      // A null buffer must be refused only when samples were asked for; with nothing requested,
      // the library may accept it.
      if (iq.Get() == nullptr && requested > 0) FUZZ_CHECK(status != kOk);
      break;
    }
    case 1: {
      ExactBuffer<float> i = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(n, 0.0f);
      ExactBuffer<float> q = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(n, 0.0f);
      status = IQBLK_GetIQDataDeinterleaved(i.Get(), q.Get(), noLength ? nullptr : &length, requested);
      if ((i.Get() == nullptr || q.Get() == nullptr) && requested > 0) FUZZ_CHECK(status != kOk);
      break;
    }
    case 2: {
      ExactBuffer<Cplx32> iq = a.Null() ? ExactBuffer<Cplx32>::Null() : ExactBuffer<Cplx32>(n, Cplx32{});
      status = IQBLK_GetIQDataCplx(iq.Get(), noLength ? nullptr : &length, requested);
      if (iq.Get() == nullptr && requested > 0) FUZZ_CHECK(status != kOk);
      break;
    }
    case 3: {
      // The three readers from here on take a start index instead of reporting a length. They
      // return early because the checks at the end concern status and length; here only the exact
      // buffers watch what is written.
      const std::int32_t start = a.Bool() ? 0 : a.Int();
      ExactBuffer<float> iq = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(2 * n, 0.0f);
      GetIQData(iq.Get(), start, requested);
      return;
    }
    case 4: {
      const std::int32_t start = a.Bool() ? 0 : a.Int();
      ExactBuffer<float> i = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(n, 0.0f);
      ExactBuffer<float> q = a.Null() ? ExactBuffer<float>::Null() : ExactBuffer<float>(n, 0.0f);
      GetIQDataDeinterleaved(i.Get(), q.Get(), start, requested);
      return;
    }
    default: {
      const std::int32_t start = a.Bool() ? 0 : a.Int();
      ExactBuffer<Cplx32> iq = a.Null() ? ExactBuffer<Cplx32>::Null() : ExactBuffer<Cplx32>(n, Cplx32{});
      GetIQDataCplx(iq.Get(), start, requested);
      return;
    }
  }
  if (noLength) FUZZ_CHECK(status != kOk);
  // The length is held to both limits: with 4096 samples requested from a record of 1000, no more
  // than 1000 may be reported.
  if (status == kOk) FUZZ_CHECK(length >= 0 && length <= std::max(requested, 0) && length <= std::max(recordLength, 0));
}

void IQRecordInfo(HostileArgs& a) {
  const bool none = a.Null();
  IQHeader header;
  IQBlkAcqInfo info;
  switch (a.U8() % 3) {
    case 0: if (GetIQHeader(none ? nullptr : &header) == kOk) FUZZ_CHECK(!none); break;
    case 1: if (IQBLK_GetIQAcqInfo(none ? nullptr : &info) == kOk) FUZZ_CHECK(!none); break;
    default: IQBLK_FinishedIQData(); break;
  }
}

// ---------------------------------------------------------------- spectrum

void Spectrum(HostileArgs& a) {
  switch (a.U8() % 5) {
    case 0: {
      SpectrumSettings s{};
      // Starts from the settings in force, so the fields that are not overwritten below keep
      // values the library itself gave.
      SPECTRUM_GetSettings(&s);
      // The plain choices are spans of 1 to 256 MHz and, on the next line, RBWs of 1 to 256 kHz;
      // the others are any finite numbers.
      s.span = a.Bool() ? a.Finite() : 1e6 * (1 + a.U8());
      s.rbw = a.Bool() ? a.Finite() : 1e3 * (1 + a.U8());
      s.enableVBW = a.Bool();
      s.vbw = a.Finite();
      // The plain choice gives the odd lengths from 801 to 1311. Any other 32-bit number may come
      // as well and is cut only at the upper end.
      s.traceLength = a.Bool() ? a.Int() : 801 + 2 * a.U8();
      // Traces of cheap set-ups only (see kLongestTrace).
      if (s.traceLength > kLongestTrace) s.traceLength = kLongestTrace;
      // Raises an RBW that is too narrow but keeps its sign: for a span of 40 MHz, 1 kHz becomes
      // 200 kHz and -1 kHz becomes -200 kHz. Invalid negative values thus still reach the library.
      if (std::isfinite(s.span) && std::fabs(s.rbw) < std::fabs(s.span) / kMaxSpanPerRbw)
        s.rbw = std::copysign(std::fabs(s.span) / kMaxSpanPerRbw, s.rbw);
      s.window = a.Small(8);
      s.verticalUnit = a.Small(8);
      SPECTRUM_SetSettings(a.Null() ? nullptr : &s);
      break;
    }
    case 1:
      if (a.Bool()) SPECTRUM_SetDefault();
      SPECTRUM_SetEnable(a.Bool());
      SPECTRUM_SetTraceType(a.Small(4), a.Bool(), a.Small(5));
      break;
    case 2: {
      // A refused or skipped acquisition ends the operation, so there is no wait for a trace that
      // was not started.
      if (++g_acquisitions > kMaxAcquisitionsPerInput || SPECTRUM_AcquireTrace() != kOk) break;
      bool ready = false;
      SPECTRUM_WaitForTraceReady(a.Timeout(200), a.Null() ? nullptr : &ready);
      break;
    }
    case 3: {
      const std::int32_t trace = a.Small(4);
      const std::int32_t maxPoints = a.Size(70000);
      ExactBuffer<float> data = a.Null() ? ExactBuffer<float>::Null() : a.Buffer<float>(maxPoints, 0.0f);
      int points = -1;
      const bool noPoints = a.Null();
      const ReturnStatus status = SPECTRUM_GetTrace(trace, maxPoints, data.Get(), noPoints ? nullptr : &points);
      // No buffer is needed when no points are asked for, so a null one must be refused only for a
      // positive size. The place for the number of points is needed in either case.
      if (noPoints || (data.Get() == nullptr && maxPoints > 0)) FUZZ_CHECK(status != kOk);
      if (status == kOk) FUZZ_CHECK(points >= 0 && points <= std::max(maxPoints, 0));
      break;
    }
    default: {
      const bool none = a.Null();
      SpectrumSettings s;
      SpectrumLimits limits;
      SpectrumTraceInfo info;
      bool enable = false;
      int detector = 0;
      switch (a.U8() % 4) {
        case 0: if (SPECTRUM_GetSettings(none ? nullptr : &s) == kOk) FUZZ_CHECK(!none); break;
        case 1: if (SPECTRUM_GetLimits(none ? nullptr : &limits) == kOk) FUZZ_CHECK(!none); break;
        case 2: if (SPECTRUM_GetTraceInfo(none ? nullptr : &info) == kOk) FUZZ_CHECK(!none); break;
        default:
          // The two outputs are drawn separately, but only a null enable pointer must be refused;
          // a null detector pointer is tried without demanding a particular status.
          if (SPECTRUM_GetTraceType(a.Small(4), none ? nullptr : &enable, a.Null() ? nullptr : &detector) == kOk)
            FUZZ_CHECK(!none);
          break;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- Lumo buffers

void LumoBuffers(HostileArgs& a) {
  switch (a.U8() % 4) {
    case 0: {
      const std::int32_t points = a.Size(1 << 16);
      ExactBuffer<std::int16_t> data = a.Null() ? ExactBuffer<std::int16_t>::Null() : a.Buffer<std::int16_t>(points);
      int size = -1;
      double scale = 0.0;
      const bool noSize = a.Null(), noScale = a.Null();
      const ReturnStatus status = LUMO_GetSogramHiResLine(data.Get(), noSize ? nullptr : &size, a.Int(),
                                                          noScale ? nullptr : &scale, points, a.Small(1 << 16));
      // Stricter than the IQ and trace readers: a null data pointer has to be refused whatever
      // size was declared.
      if (noSize || noScale || data.Get() == nullptr) FUZZ_CHECK(status != kOk);
      // A line has at least one point, so a success with a declared size of zero or less fails as
      // well.
      if (status == kOk) FUZZ_CHECK(size >= 1 && size <= points);
      break;
    }
    case 1: {
      LumoFrameBuffer frame;
      // With the record zeroed, the enabled flags are off and the pointers null unless the library
      // sets them, so the reads below follow only what it filled in.
      std::memset(&frame, 0, sizeof frame);
      const bool none = a.Null();
      if (LUMO_GetFrameBuffer(none ? nullptr : &frame) != kOk) break;
      FUZZ_CHECK(!none);
      // Every element the record describes can be read.
      float sum = 0.0f;
      if (frame.spectrumEnabled && frame.spectrumBitmap != nullptr) {
        // The loop below runs over the size alone. Comparing it with width times height makes sure
        // that a client who indexes by row and column stays inside the same memory.
        FUZZ_CHECK(frame.spectrumBitmapSize == frame.spectrumBitmapWidth * frame.spectrumBitmapHeight);
        for (std::int32_t i = 0; i < frame.spectrumBitmapSize; ++i) sum += frame.spectrumBitmap[i];
        // The summing has no use for its result; it makes the address sanitizer look at every
        // element the record announces. Each trace is an array of its own with spectrumTraceLength
        // values.
        for (std::int32_t t = 0; t < frame.numSpectrumTraces && frame.spectrumTraces != nullptr; ++t)
          for (std::int32_t i = 0; i < frame.spectrumTraceLength; ++i) sum += frame.spectrumTraces[t][i];
      }
      if (frame.spectrogramEnabled && frame.sogramBitmap != nullptr) {
        // Valid lines are a part of the bitmap, so there may be fewer than its height but not
        // more.
        FUZZ_CHECK(frame.sogramBitmapNumValidLines <= frame.sogramBitmapHeight);
        for (std::int32_t i = 0; i < frame.sogramBitmapSize; ++i) sum += frame.sogramBitmap[i];
        // The timestamps and trigger marks are read for the full height, not only for the valid
        // lines, so both arrays need an entry for each line of the bitmap.
        for (std::int32_t i = 0; i < frame.sogramBitmapHeight; ++i)
          sum += static_cast<float>(frame.sogramBitmapTimestampArray[i]) + frame.sogramBitmapContainTriggerArray[i];
      }
      (void)sum;
      // Has to come after the reads above, since it tells the library that the client is done with
      // the frame.
      LUMO_FinishFrameBuffer();
      break;
    }
    case 2: {
      double low = 0.0, high = 0.0;
      const bool noLow = a.Null(), noHigh = a.Null();
      const ReturnStatus status = LUMO_FindRBWRange(a.Any(), noLow ? nullptr : &low, noHigh ? nullptr : &high);
      if (noLow || noHigh) FUZZ_CHECK(status != kOk);
      break;
    }
    default: {
      const bool none = a.Null();
      LumoSettings s;
      LumoSogramSettings g;
      int count = 0;
      bool flag = false;
      double stamp = 0.0;
      std::int64_t frames = 0, ffts = 0;
      switch (a.U8() % 6) {
        case 0: if (LUMO_GetSettings(none ? nullptr : &s) == kOk) FUZZ_CHECK(!none); break;
        case 1: if (LUMO_GetSogramSettings(none ? nullptr : &g) == kOk) FUZZ_CHECK(!none); break;
        case 2: if (LUMO_GetSogramHiResLineCountLatest(none ? nullptr : &count) == kOk) FUZZ_CHECK(!none); break;
        case 3: if (LUMO_GetSogramHiResLineTriggered(none ? nullptr : &flag, a.Int()) == kOk) FUZZ_CHECK(!none); break;
        case 4: if (LUMO_GetSogramHiResLineTimestamp(none ? nullptr : &stamp, a.Int()) == kOk) FUZZ_CHECK(!none); break;
        default:
          if (LUMO_GetFrameInfo(none ? nullptr : &frames, a.Null() ? nullptr : &ffts) == kOk) FUZZ_CHECK(!none);
          break;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- audio

void Audio(HostileArgs& a) {
  switch (a.U8() % 4) {
    case 0:
      if (a.Bool()) {
        AUDIO_Start();
        // Starting the audio is followed by a run of the device to bring in data. The run may go
        // on through the next operations; the end of the input stops it.
        DEVICE_Run();
      } else {
        AUDIO_Stop();
      }
      break;
    case 1:
      AUDIO_SetMode(a.Small(8));
      // The plain choice gives volumes from 0.00 to 2.55, so values above 1 occur often, next to
      // any finite number.
      AUDIO_SetVolume(static_cast<float>(a.Bool() ? a.Finite() : a.U8() / 100.0));
      AUDIO_SetMute(a.Bool());
      AUDIO_SetFrequencyOffset(a.Finite());
      break;
    case 2: {
      const std::int32_t inSize = a.Size(70000);
      ExactBuffer<std::int16_t> data = a.Null() ? ExactBuffer<std::int16_t>::Null() : a.Buffer<std::int16_t>(inSize);
      // Starts at the largest value, so a success that leaves it unset fails the check for sizes
      // below 65535.
      std::uint16_t outSize = 0xFFFF;
      const bool noOut = a.Null();
      const ReturnStatus status = AUDIO_GetData(data.Get(), inSize, noOut ? nullptr : &outSize);
      if (noOut || (data.Get() == nullptr && inSize > 0)) FUZZ_CHECK(status != kOk);
      // Compared in 32 bits, because the declared size may go up to 70000, which a 16-bit type
      // cannot hold.
      if (status == kOk) FUZZ_CHECK(outSize <= static_cast<std::uint32_t>(std::max(inSize, 0)));
      break;
    }
    default: {
      const bool none = a.Null();
      bool flag = false;
      int mode = 0;
      float volume = 0.0f;
      double offset = 0.0;
      switch (a.U8() % 5) {
        case 0: if (AUDIO_Running(none ? nullptr : &flag) == kOk) FUZZ_CHECK(!none); break;
        case 1: if (AUDIO_GetMode(none ? nullptr : &mode) == kOk) FUZZ_CHECK(!none); break;
        case 2: if (AUDIO_GetVolume(none ? nullptr : &volume) == kOk) FUZZ_CHECK(!none); break;
        case 3: if (AUDIO_GetMute(none ? nullptr : &flag) == kOk) FUZZ_CHECK(!none); break;
        default: if (AUDIO_GetFrequencyOffset(none ? nullptr : &offset) == kOk) FUZZ_CHECK(!none); break;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- IQ streaming

std::size_t StreamSampleBytes() {
  VYX_API::cDataManager* m = VYX_API::cDataManager::Current();
  VYX_API::IQStreamConsumer* s = m != nullptr ? m->GetIQStreamConsumer() : nullptr;
  return s != nullptr ? static_cast<std::size_t>(s->GetBytesPerSample()) : 8;
}

void IQStreamSettings(HostileArgs& a) {
  switch (a.U8() % 5) {
    case 0:
      // The plain choice halves 40 MHz up to eleven times, down to about 19.5 kHz.
      IQSTREAM_SetAcqBandwidth(a.Bool() ? a.Finite() : 40e6 / (1 << (a.U8() % 12)));
      break;
    case 1:
      IQSTREAM_SetOutputConfiguration(a.Bool() ? a.Int() : a.Small(13), a.Bool() ? a.Int() : a.Small(5));
      break;
    case 2: {
      // The narrow and the wide setter get a name confined to the output folder, because a later
      // stream to files would write under it.
      if (a.Bool()) {
        const HostileArgs::Text base(a.ConfinedPath(OutFolder()));
        IQSTREAM_SetDiskFilenameBase(a.Null() ? nullptr : base.Get());
      } else {
        const HostileArgs::WideText base(a.ConfinedWidePath(OutFolder()));
        IQSTREAM_SetDiskFilenameBaseW(a.Null() ? nullptr : base.Get());
      }
      IQSTREAM_SetDiskFilenameSuffix(a.Int());
      break;
    }
    case 3: {
      IQSTREAM_SetIQDataBufferSize(a.Int());
      int samples = 0;
      const bool none = a.Null();
      if (IQSTREAM_GetIQDataBufferSize(none ? nullptr : &samples) == kOk) FUZZ_CHECK(!none && samples >= 0);
      const std::uint64_t count = a.Input().U32();
      IQSTREAM_SetClientOutputSamples(a.Null() ? nullptr : &count);
      IQSTREAM_SetClientOutputLength(a.Int());
      break;
    }
    default: {
      const std::int32_t count = a.Size(1 << 14);
      ExactBuffer<Cplx32> data = a.Null() ? ExactBuffer<Cplx32>::Null() : a.Buffer<Cplx32>(count, Cplx32{1.0f, -1.0f});
      double delay = 0.0;
      const ReturnStatus status =
          IQSTREAM_ApplyEQ_ExternalData(count, data.Get(), a.Int(), a.Null() ? nullptr : &delay);
      // A count of zero with no data is allowed; a negative count must be refused even with a
      // buffer.
      if (count < 0 || (count > 0 && data.Get() == nullptr)) FUZZ_CHECK(status != kOk);
      int taps = -1;
      Cplx32* coefficients = nullptr;
      // The coefficients lie in memory of the library. Reading as many as it reports lets the
      // sanitizer confirm that the count fits the array.
      if (IQSTREAM_GetEQCoefficients(&taps, &coefficients) == kOk && coefficients != nullptr) {
        FUZZ_CHECK(taps >= 0);
        float sum = 0.0f;
        for (int i = 0; i < taps; ++i) sum += coefficients[i].i + coefficients[i].q;
        (void)sum;
      }
      break;
    }
  }
}

// A short stream: started, run, read for a while (to the client or to files
// below the scratch folder at the narrowest bandwidths), stopped.
void IQStreamRun(HostileArgs& a) {
  const bool toFiles = a.Bool();
  if (++g_streamRuns > kMaxStreamRunsPerInput) return;
  if (toFiles) {
    // Files at the narrowest bandwidth only: a wide one writes hundreds of MB/s.
    double narrowest = 0.0;
    // The narrowest bandwidth is asked from the library instead of being fixed here. Should the
    // call fail, the setter gets 0.
    IQSTREAM_GetMinAcqBandwidth(&narrowest);
    IQSTREAM_SetAcqBandwidth(narrowest);
    static constexpr int kFileDestinations[] = {1, 2, 3, 11, 12};
    IQSTREAM_SetOutputConfiguration(kFileDestinations[a.U8() % 5], a.Small(4));
    const HostileArgs::Text base(a.ConfinedPath(OutFolder()));
    IQSTREAM_SetDiskFilenameBase(base.Get());
    // Gives lengths from 1 to 20, so no file is asked to grow without a limit.
    IQSTREAM_SetDiskFileLength(1 + a.U8() % 20);
  }
  if (IQSTREAM_Start() != kOk) return;
  DEVICE_Run();
  // The number of rounds, 1 to 4, is drawn once before the first round. The result of the wait is
  // not used, so a read is also tried when no data came in time.
  for (int round = 0, rounds = 1 + a.U8() % 4; round < rounds; ++round) {
    bool ready = false;
    IQSTREAM_WaitForIQDataReady(a.Timeout(50), &ready);
    int buffered = 0;
    if (IQSTREAM_GetIQDataBufferSize(&buffered) != kOk || buffered < 0) continue;
    // The buffer has exactly the size a client would derive from the exported sample count: 1000
    // samples of 8 bytes make 8000 bytes. A block larger than announced is therefore written past
    // its end and caught.
    const std::size_t bytes = static_cast<std::size_t>(buffered) * StreamSampleBytes();
    ExactBuffer<std::uint8_t> data = a.Null() ? ExactBuffer<std::uint8_t>::Null() : ExactBuffer<std::uint8_t>(bytes, 0);
    int samples = -1;
    IQStreamIQInfo info;
    std::memset(&info, 0, sizeof info);
    const bool noSamples = a.Null();
    const ReturnStatus status =
        IQSTREAM_GetIQData(data.Get(), noSamples ? nullptr : &samples, a.Null() ? nullptr : &info);
    if (noSamples || data.Get() == nullptr) {
      FUZZ_CHECK(status != kOk);
    } else if (status == kOk) {
      FUZZ_CHECK(samples >= 0 && samples <= buffered);
      if (samples > 0 && info.triggerIndices != nullptr) {
        // The pointer and the count come from the library, so the count is checked before it is
        // used as a loop bound.
        FUZZ_CHECK(info.triggerCount >= 0 && info.triggerCount <= 100);
        for (std::int32_t t = 0; t < info.triggerCount; ++t) (void)info.triggerIndices[t];
      }
    }
  }
  // The stream is ended before the device run it depends on, and both are stopped before the file
  // information and the statistics are read.
  IQSTREAM_Stop();
  DEVICE_Stop();
  // Leaves the file output, so a later stream does not write to disk merely because this one did.
  if (toFiles) IQSTREAM_SetOutputConfiguration(0, 0);
  IQStreamFileInfo info;
  std::memset(&info, 0, sizeof info);
  if (IQSTREAM_GetFileInfo(&info) == kOk && info.filenames != nullptr) {
    // The record has two file names, and either may be null. They are checked against a generous
    // 4096 characters, as no field size is declared for them.
    for (int k = 0; k < 2; ++k)
      if (info.filenames[k] != nullptr) FUZZ_CHECK(EndsInside(info.filenames[k], 4096));
  }
  IQStreamAcqInfo stats;
  const bool none = a.Null();
  if (IQSTREAM_GetAcqInfo(a.Bool() ? 1 : a.Int(), none ? nullptr : &stats) == kOk) FUZZ_CHECK(!none);
}

// ---------------------------------------------------------------- IF streaming

void IFStream(HostileArgs& a) {
  switch (a.U8() % 4) {
    case 0: {
      IFSTREAM_SetOutputConfiguration(a.Bool() ? a.Int() : a.Small(13));
      IFSTREAM_SetDiskFileMode(a.Int());
      const HostileArgs::Text path(a.ConfinedPath(OutFolder()));
      // The bytes are drawn only when a name is wanted. Replacing the slashes keeps the name a
      // single path component, so "../x" becomes ".._x" and the files stay in the folder set by
      // the path.
      const HostileArgs::Text base = a.Null() ? HostileArgs::Text() : HostileArgs::Text([&] {
        std::string b = a.Bytes();
        std::replace(b.begin(), b.end(), '/', '_');
        return b;
      }());
      if (a.Null()) {
        FUZZ_CHECK(IFSTREAM_SetDiskFilePath(nullptr) != kOk);
      } else {
        IFSTREAM_SetDiskFilePath(path.Get());
      }
      const ReturnStatus status = IFSTREAM_SetDiskFilenameBase(base.Get());
      if (base.Get() == nullptr) FUZZ_CHECK(status != kOk);
      IFSTREAM_SetDiskFilenameSuffix(a.Int());
      IFSTREAM_SetDiskFileCount(a.Int());
      IFSTREAM_SetDiskFileLength(a.Int());
      break;
    }
    case 1: {
      // Uses the counter of the IQ streams, so an input that has already run two of those gets no
      // IF stream.
      if (++g_streamRuns > kMaxStreamRunsPerInput) break;
      // A few short files at most: the frames come at 224 MB/s.
      IFSTREAM_SetDiskFileCount(1 + a.U8() % 3);
      IFSTREAM_SetDiskFileLength(1 + a.U8() % 5);
      if (IFSTREAM_SetEnable(true) != kOk) break;
      DEVICE_Run();
      IFStreamDataInfo info;
      std::memset(&info, 0, sizeof info);
      int bufferBytes = 0, blockSamples = 0;
      // The block size has to be known before the buffer is made. If the call fails, blockSamples
      // stays 0, the buffer is empty, and a successful read may then report only 0 samples.
      IFSTREAM_GetIFDataBufferSize(a.Null() ? nullptr : &bufferBytes, &blockSamples);
      ExactBuffer<std::int16_t> data =
          a.Null() ? ExactBuffer<std::int16_t>::Null() : ExactBuffer<std::int16_t>(static_cast<std::size_t>(blockSamples), 0);
      int samples = -1;
      const bool noSamples = a.Null();
      const ReturnStatus status = IFSTREAM_GetIFData(data.Get(), noSamples ? nullptr : &samples, &info);
      if (noSamples || data.Get() == nullptr) FUZZ_CHECK(status != kOk);
      if (status == kOk) {
        FUZZ_CHECK(samples >= 0 && samples <= blockSamples);
        FUZZ_CHECK(info.triggerCount >= 0 && info.triggerCount <= 32);
        // Each trigger index has to point into the samples that were returned: with 1000 samples,
        // 999 is the last valid index. The count is checked first because it bounds this loop.
        for (std::int32_t t = 0; t < info.triggerCount; ++t)
          FUZZ_CHECK(info.triggerIndices[t] >= 0 && info.triggerIndices[t] < samples);
      }
      std::uint8_t* frames = nullptr;
      int bytes = -1, count = -1;
      if (IFSTREAM_GetIFFrames(&frames, &bytes, &count) == kOk && frames != nullptr) {
        FUZZ_CHECK(bytes >= 0 && count >= 0);
        std::uint32_t sum = 0;
        // Touches every byte of the frames the library lends out, so a byte count larger than its
        // memory shows up in the sanitizer.
        for (int i = 0; i < bytes; ++i) sum += frames[i];
        (void)sum;
      }
      // Reached whatever the reads above returned, so a stream that was enabled is switched off
      // again within the same operation.
      IFSTREAM_SetEnable(false);
      DEVICE_Stop();
      break;
    }
    case 2: {
      int count = -1;
      float *freq = nullptr, *ampl = nullptr, *phase = nullptr;
      const bool noCount = a.Null(), noFreq = a.Null(), noAmpl = a.Null(), noPhase = a.Null();
      const ReturnStatus status = IFSTREAM_GetEQParameters(noCount ? nullptr : &count, noFreq ? nullptr : &freq,
                                                           noAmpl ? nullptr : &ampl, noPhase ? nullptr : &phase);
      // The arrays belong together, so a client that leaves out even one of them has to be
      // refused.
      if (noCount || noFreq || noAmpl || noPhase) FUZZ_CHECK(status != kOk);
      if (status == kOk) {
        FUZZ_CHECK(count >= 0);
        float sum = 0.0f;
        // One count stands for all the arrays, so each of them needs that many readable elements.
        for (int i = 0; i < count; ++i) sum += freq[i] + ampl[i] + phase[i];
        (void)sum;
      }
      break;
    }
    default: {
      double x = 0.0, y = 0.0, z = 0.0;
      bool active = false;
      const bool none = a.Null();
      switch (a.U8() % 3) {
        case 0:
          // Only the first output decides about the check; the other two may be null without a
          // particular status being demanded.
          if (IFSTREAM_GetAcqParameters(none ? nullptr : &x, a.Null() ? nullptr : &y, a.Null() ? nullptr : &z) == kOk)
            FUZZ_CHECK(!none);
          break;
        case 1:
          if (IFSTREAM_GetScalingParameters(none ? nullptr : &x, a.Null() ? nullptr : &y) == kOk) FUZZ_CHECK(!none);
          break;
        default:
          if (IFSTREAM_GetActiveStatus(none ? nullptr : &active) == kOk) FUZZ_CHECK(!none);
          break;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- events, time and the plain getters

void EventsAndTime(HostileArgs& a) {
  // Drawn before the case is picked and applied to the first output in each of them; the further
  // outputs draw their own.
  const bool none = a.Null();
  bool flag = false;
  std::uint64_t u = 0, v = 0, w = 0;
  std::int64_t s = 0;
  double d = 0.0;
  int i = 0;
  switch (a.U8() % 8) {
    case 0:
      DEVICE_GetEventStatus(a.Bool() ? a.Small(5) : a.Int(), none ? nullptr : &flag, a.Null() ? nullptr : &u);
      break;
    // The reference-time outputs are each optional.
    case 1: REFTIME_GetReferenceTime(none ? nullptr : &s, a.Null() ? nullptr : &u, a.Null() ? nullptr : &v); break;
    case 2: REFTIME_GetCurrentTime(none ? nullptr : &s, a.Null() ? nullptr : &u, a.Null() ? nullptr : &v); break;
    case 3:
      // One factor is widened to 64 bits first, so the product of two 32-bit values cannot
      // overflow and timestamps over nearly the whole 64-bit range occur.
      REFTIME_GetTimeFromTimestamp(a.Input().U32() * static_cast<std::uint64_t>(a.Input().U32()), none ? nullptr : &s,
                                   a.Null() ? nullptr : &u);
      // The seconds are also multiplied in 64 bits, where the product of two 32-bit integers
      // always fits. The sign may be negative, which gives times before the epoch of the count.
      REFTIME_GetTimestampFromTime(static_cast<std::int64_t>(a.Int()) * a.Int(), a.Input().U32() * 1000ull,
                                   a.Null() ? nullptr : &w);
      break;
    case 4: if (REFTIME_GetIntervalSinceRefTimeSet(none ? nullptr : &d) == kOk) FUZZ_CHECK(!none); break;
    case 5: if (REFTIME_GetReferenceTimeSource(none ? nullptr : &i) == kOk) FUZZ_CHECK(!none); break;
    case 6: TRIG_GetTriggerTime(none ? nullptr : &s, a.Null() ? nullptr : &u, a.Null() ? nullptr : &v); break;
    default: {
      using DoubleGetter = ReturnStatus (*)(double*);
      // Getters with a single double as output can share one test. As with the text getters, the
      // position in the list is what an input selects.
      static constexpr DoubleGetter kGetters[] = {
          CONFIG_GetCenterFreq,    CONFIG_GetMaxCenterFreq,   CONFIG_GetMinCenterFreq, GetTunedCenterFreq,
          CONFIG_GetReferenceLevel, CONFIG_GetRFAttenuator,   IQBLK_GetIQBandwidth,    IQBLK_GetIQSampleRate,
          TRIG_GetIFPowerTriggerLevel, TRIG_GetTriggerPositionPercent, IQBLK_GetIQRecordMaximumTimeLength,
          IQSTREAM_GetInputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, CONFIG_GetExternalRefFrequency};
      const DoubleGetter get = kGetters[a.U8() % std::size(kGetters)];
      if (get(none ? nullptr : &d) == kOk) FUZZ_CHECK(!none);
      break;
    }
  }
}

// The entry points are plain function pointers with one common signature, so the table can be
// constant and the main loop needs no knowledge of the separate operations.
struct Operation {
  const char* name;
  void (*run)(HostileArgs&);
};

// In the order of vyx::fuzz::ExportsOp (the seeds name them).
constexpr Operation kOperations[] = {
    {"version text", VersionText},
    {"wide nomenclature", WideNomenclature},
    {"info", Info},
    {"error text", ErrorText},
    {"temperature", Temperature},
    {"search arrays", SearchArrays},
    {"search owned", SearchOwned},
    {"search old", SearchOld},
    {"log", Log},
    {"strongbox", Strongbox},
    {"flash files", FlashFiles},
    {"product info", ProductInfo},
    {"gnss", Gnss},
    {"freq ref text", FreqRefText},
    {"external corrections", ExternalCorrections},
    {"iq acquire", IQAcquire},
    {"iq read", IQRead},
    {"iq record info", IQRecordInfo},
    {"spectrum", Spectrum},
    {"lumo buffers", LumoBuffers},
    {"audio", Audio},
    {"iq stream settings", IQStreamSettings},
    {"iq stream run", IQStreamRun},
    {"if stream", IFStream},
    {"events and time", EventsAndTime},
};
// Compares only the number of entries. Two entries that change places still compile, but the seeds
// would then drive the wrong operations, so the order must be kept by hand.
static_assert(std::size(kOperations) == vyx::fuzz::kExportsOpCount);

}  // namespace

// The connect (a second or more under the sanitizers) is no input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this once before the first input, so the time of the connection is not charged
  // to an input. Later calls of Get() use the instrument connected here.
  vyx::fuzz::ConnectedInstrument::Get();
  return 0;
}

// Reads the input as a program: one byte picks an operation, which then takes its own arguments,
// until the bytes or the 64 steps run out. The operations of one input share the instrument, so
// earlier settings affect later reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::ConnectedInstrument& instrument = vyx::fuzz::ConnectedInstrument::Get();
  vyx::fuzz::FuzzInput in(data, size);
  HostileArgs args(in);
  // The limits apply to each input, so both counters start again here; otherwise the first few
  // inputs would use them up for the whole process.
  g_streamRuns = 0;
  g_acquisitions = 0;
  // At most 64 operations an input: each may wait a little.
  for (int k = 0; k < 64 && !args.Empty(); ++k) {
    // With 25 operations, byte 30 picks entry 5, the search arrays. Adding an entry changes what
    // the larger byte values select.
    const Operation& op = kOperations[args.U8() % std::size(kOperations)];
    op.run(args);
  }
  // Comes before the clean-up, so that no run is still writing files or using the flash while
  // these are put back.
  instrument.Quiesce();
  // The restore is limited to inputs that raised the flag, which is why each operation that may
  // write to the flash has to raise it. One that did not would pass its changes on to the
  // following inputs.
  if (g_flashChanged) {
    instrument.RestoreFlash();
    g_flashChanged = false;
  }
  vyx::fuzz::EmptyFolder(OutFolder());
  return 0;
}
