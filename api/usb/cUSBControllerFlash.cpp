// The controller's flash, calibration-block and diagnostic commands: flash
// pages of the system and the module flash, calibration-configuration
// blocks, the module's serial number, the controller log, the inline time
// stamps, the ADC capture and the raw debug data.  Every operation holds
// "QVN_USB_CAPTURE" under its own name; the flash page operations expect the
// caller to have put the controller into flash mode.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "api/usb/BlockCrc16.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "hostutil/Checksum.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {

using usbwords::BytesToWords;
using usbwords::kBlockCount;
using usbwords::kPageBytes;
using usbwords::kPageWords;
using usbwords::WordsToBytes;

// _lCalConfigWrite returns these two: 3302 when a page of the block was refused, 3301 when the
// pages went through but the closing header did not.
constexpr ReturnStatus kHeaderWriteFailed = 3301;
constexpr ReturnStatus kDataWriteFailed = 3302;
using usbwords::kEraseFailed;
using usbwords::kFlashReadFailure;
using usbwords::kFlashWriteFailure;
// GetLog and GetCaptureADCData compare these ids with word 7 of an auxiliary reply, so a reply
// that carries another kind of block is refused before its payload is read.
constexpr std::uint16_t kLogBlockId = 9;
constexpr std::uint16_t kAdcBlockId = 11;
// Samples per auxiliary request. Ten words precede the samples in a reply, so 500 samples make 510
// words or 1,020 bytes, which still fits a 1,024-byte packet.
constexpr std::int32_t kAdcChunk = 500;
constexpr std::uint16_t kAdcControlRegister = 0x71;
constexpr std::uint16_t kAdcStatusRegister = 0x72;
// Each stamp spreads over four consecutive 16-bit registers, so ten stamps take forty registers,
// 0x1100 to 0x1127.
constexpr std::uint32_t kInlineStampRegister = 0x1100;
constexpr int kInlineStamps = 10;
// One frame is 16,384 bytes, that is 8,192 words of 16 bits. The two constants must change
// together, because GetDebugData steps through a frame two bytes per word.
constexpr std::size_t kFrameBytes = 16384;
constexpr std::size_t kDebugWordsPerFrame = 8192;
constexpr const char* kEngineeringFolder = "c:\\temp\\_pelterra\\";

// The page CRC's table: entry i starts as i x 256 and goes through eight steps of
// "XOR 0x6C when bit 15 is set, then shift left".
std::array<std::uint16_t, 256> MakePageCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // The test comes before the shift, so the constant lands one bit higher in the result. Entry
      // 1 starts as 0x0100, reaches 0x8000 after seven plain shifts, becomes 0x806C and ends as
      // 0x00D8 once the cast has dropped the top bit.
      if ((v & 0x8000u) != 0) v ^= 0x6Cu;
      v = static_cast<std::uint16_t>(v << 1);
    }
    table[i] = v;
  }
  return table;
}

// Filled once during static initialisation and constant afterwards, so PageCrc reads it without a
// lock. PageCrc should therefore not be called from another file's static initialiser, which may
// run earlier.
const std::array<std::uint16_t, 256> kPageCrcTable = MakePageCrcTable();

// The page's 16-byte lines as "%06X: " with the bytes in hex and as characters.
void DumpPage(const std::uint8_t* bytes, std::uint32_t address) {
  GlobalLogger& log = GLOGGER();
  // Leaves before any formatting when the flash log is off, since each page would otherwise cost
  // sixteen formatted lines.
  if (!log.isSetCurrentLogMask(LOG_USBFLASH)) return;
  for (std::int32_t line = 0; line < kPageBytes; line += 16) {
    // A line needs about 75 characters: the address, sixteen hex bytes with a wider gap after the
    // eighth, two blanks and sixteen characters. The bound in the last loop keeps one place free
    // for the terminator.
    char text[128];
    int n = std::snprintf(text, sizeof text, "%06X: ", address + static_cast<std::uint32_t>(line));
    for (int i = 0; i < 16; ++i) {
      n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), i == 7 ? "%02x  " : "%02x ",
                         bytes[line + i]);
    }
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  ");
    for (int i = 0; i < 16 && n < static_cast<int>(sizeof text) - 1; ++i) {
      const std::uint8_t c = bytes[line + i];
      text[n++] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
    }
    text[n] = '\0';
    log.logMessage(LOG_USBFLASH, "%s", text);
  }
}

// Sets an endpoint's time-out for one operation and restores the old one after it.
class EndpointTimeout {
 public:
  EndpointTimeout(cUsbDevice& device, UsbKitEndpoint* endpoint, std::uint32_t timeoutMs)
      : m_device(device), m_endpoint(endpoint) {
    // Without an endpoint the guard does nothing, here and in the destructor, so callers may pass
    // the result of an endpoint lookup unchecked.
    if (m_endpoint == nullptr) return;
    m_old = m_device.TimeOut(m_endpoint);
    if (m_old != timeoutMs) m_device.SetTimeOut(m_endpoint, timeoutMs);
  }
  ~EndpointTimeout() {
    // Compares with the time-out in force now, not with the one the constructor asked for, so the
    // old value also comes back if something else changed it meanwhile.
    if (m_endpoint != nullptr && m_device.TimeOut(m_endpoint) != m_old) m_device.SetTimeOut(m_endpoint, m_old);
  }
  // A copy would restore the time-out a second time, possibly in the middle of a later operation.
  EndpointTimeout(const EndpointTimeout&) = delete;
  EndpointTimeout& operator=(const EndpointTimeout&) = delete;
  std::uint32_t Old() const { return m_old; }

 private:
  cUsbDevice& m_device;
  UsbKitEndpoint* m_endpoint;
  std::uint32_t m_old = 0;
};

}  // namespace

// Table-driven CRC, high byte first, starting at 0 and without a final XOR. A page of zeros gives
// 0; if only its last byte is 1, the result is table entry 1, 0x00D8. It runs over the bytes in
// page order, before they are packed into words.
std::uint16_t cUSBController::PageCrc(const std::uint8_t* page) {
  std::uint16_t crc = 0;
  for (std::int32_t i = 0; i < kPageBytes; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kPageCrcTable[((crc >> 8) ^ page[i]) & 0xFFu]);
  }
  return crc;
}

// ------------------------------------------------------------ flash pages

ReturnStatus cUSBController::ReadFlashPage(std::int32_t page, std::uint16_t* words, std::int32_t flash) {
  UsbCommandScope scope(m_mutex, "ReadFlashPage");
  if (!scope || words == nullptr) return kFlashReadFailure;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadFlashPage - page %d  bytes %d  type %d", page, kPageBytes, flash);
  // Declared after the scope and therefore destroyed before it: the old time-out is back before
  // the mutex is released, and no other operation sees the long one. The other flash operations
  // rely on the same order of declarations.
  EndpointTimeout timeout(*m_device, m_device->CommandInEndpoint(), FLASH_PAGE_TIMEOUT_MS);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), flash == FLASH_MFC ? CMD_MFC_RD_FL : CMD_RD_FLASH);
  // The page travels as 16 bits, so only pages 0 to 65,535 can be addressed; a larger number would
  // wrap to a low page.
  packet.Append(static_cast<std::uint16_t>(page));
  packet.Terminate();
  // The page data starts at reply word 5, so a full reply has at least 133 words. A shorter one is
  // refused before the caller's buffer is touched.
  if (!xferPacket(packet, false) || packet.wordCount < 5 + kPageWords) return kFlashReadFailure;
  std::memcpy(words, packet.words + 5, kPageWords * sizeof(std::uint16_t));
  std::uint8_t bytes[kPageBytes];
  // The byte form is needed only for the dump. The address shown is page x 256, so page 2,048
  // appears as 080000.
  WordsToBytes(words, kPageWords, bytes);
  DumpPage(bytes, static_cast<std::uint32_t>(page) * kPageBytes);
  return noError;
}

// Reads several consecutive pages with a single request. The reply differs from that of
// ReadFlashPage: word 5 is a byte-order flag and the data starts at word 6. The caller's buffer
// must hold count x 128 words.
ReturnStatus cUSBController::ReadFlashPages(std::int32_t firstPage, std::uint16_t* words, std::int32_t count) {
  UsbCommandScope scope(m_mutex, "ReadFlashPages");
  if (!scope || words == nullptr) return kFlashReadFailure;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadFlashPages - page %d  bytes %d  type 0", firstPage,
              count * kPageBytes);
  if (!m_largePacket) {
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadFlashPages() not supported");
    return errorParameter;
  }
  // Eleven pages need 6 + 11 x 128 = 1,414 words or 2,828 bytes, which fits a 3,072-byte reply; a
  // twelfth would bring it to 3,084.
  if (count > MAX_READ_PAGES || count < 1) {
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadFlashPages(startPage=%d, numPages=%d), too many pages", firstPage,
                count);
    return errorParameter;
  }
  EndpointTimeout timeout(*m_device, m_device->CommandInEndpoint(), FLASH_PAGE_TIMEOUT_MS);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_RD_PAGES);
  packet.Append(static_cast<std::uint16_t>(firstPage));
  packet.Append(static_cast<std::uint16_t>(count));
  packet.Terminate();
  const std::int32_t dataWords = count * kPageWords;
  // The reply must hold every page it was asked for before anything is copied.
  if (!xferPacket(packet, false) || packet.wordCount < 6 + dataWords) return kFlashReadFailure;
  std::memcpy(words, packet.words + 6, static_cast<std::size_t>(dataWords) * sizeof(std::uint16_t));
  if (packet.words[5] != 0) {
    // The instrument sent each 32-bit word with its bytes reversed.
    for (std::int32_t i = 0; i + 1 < dataWords; i += 2) {
      // Reversing the four bytes swaps the two words as well as the bytes inside them. The words
      // 0x2211 and 0x4433 form 0x44332211, which becomes 0x11223344 and is stored as 0x3344 and
      // 0x1122.
      const std::uint32_t v = static_cast<std::uint32_t>(words[i]) | (static_cast<std::uint32_t>(words[i + 1]) << 16);
      const std::uint32_t r = __builtin_bswap32(v);
      words[i] = static_cast<std::uint16_t>(r & 0xFFFFu);
      words[i + 1] = static_cast<std::uint16_t>(r >> 16);
    }
  }
  // Dumped after the byte order has been settled, so the log shows the same data as the caller
  // receives.
  std::uint8_t bytes[kPageBytes];
  for (std::int32_t p = 0; p < count; ++p) {
    WordsToBytes(words + p * kPageWords, kPageWords, bytes);
    DumpPage(bytes, static_cast<std::uint32_t>(firstPage + p) * kPageBytes);
  }
  return noError;
}

ReturnStatus cUSBController::WriteFlashPage(std::int32_t page, const std::uint8_t* bytes, std::int32_t flash) {
  UsbCommandScope scope(m_mutex, "WriteFlashPage");
  if (!scope || bytes == nullptr) return kFlashWriteFailure;
  // Skipping the page leaves the flash as it is, and the caller still gets success. The result is
  // a blank page only if its sub-sector was erased beforehand, so erase first and then write.
  if (std::all_of(bytes, bytes + kPageBytes, [](std::uint8_t b) { return b == 0xFF; })) {
    VYX_USB_LOG(LOG_USBFLASH | LOG_USBCTRL,
                "-cUSBController::WriteFlashPage - page %d  bytes %d  total %d  type %d  EMPTY PAGE", page, kPageBytes,
                kPageBytes, flash);
    return noError;
  }
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteFlashPage - page %d  bytes %d  total %d  type %d", page,
              kPageBytes, kPageBytes, flash);
  UsbKitEndpoint* in = m_device->CommandInEndpoint();
  // Read here only for the log lines; the guard below keeps its own copy for restoring. Without an
  // endpoint the value equals the new time-out, which suppresses those lines.
  const std::uint32_t old = in != nullptr ? m_device->TimeOut(in) : FLASH_PAGE_TIMEOUT_MS;
  if (old != FLASH_PAGE_TIMEOUT_MS) {
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteFlashPage - got old timeout %d", static_cast<int>(old));
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteFlashPage - set new timeout (%d)",
                static_cast<int>(FLASH_PAGE_TIMEOUT_MS));
  }
  EndpointTimeout timeout(*m_device, in, FLASH_PAGE_TIMEOUT_MS);
  if (old != FLASH_PAGE_TIMEOUT_MS) {
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteFlashPage - start set timeout %d",
                static_cast<int>(FLASH_PAGE_TIMEOUT_MS));
  }
  USBCommandPacket packet;
  packet.Begin(NextSequence(), flash == FLASH_MFC ? CMD_MFC_WR_FL : CMD_WR_FLASH);
  // The request carries the byte count, the CRC, the page number and then the 128 data words, in
  // this order. The CRC belongs to the raw bytes, not to the packed words.
  packet.Append(static_cast<std::uint16_t>(kPageBytes));
  packet.Append(PageCrc(bytes));
  packet.Append(static_cast<std::uint16_t>(page));
  std::uint16_t words[kPageWords];
  BytesToWords(bytes, kPageWords, words);
  for (std::uint16_t w : words) packet.Append(w);
  packet.Terminate();
  DumpPage(bytes, static_cast<std::uint32_t>(page) * kPageBytes);
  const bool ok = xferPacket(packet, false);
  if (old != FLASH_PAGE_TIMEOUT_MS) {
    VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteFlashPage - done set timeout %d", static_cast<int>(old));
  }
  if (!ok) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::WriteFlashPage - page %d  bytes %d  total %d  type %d - FAILED", page,
                kPageBytes, kPageBytes, flash);
    return kFlashWriteFailure;
  }
  return noError;
}

ReturnStatus cUSBController::EraseFlashSubSectors(std::int32_t first, std::int32_t last, std::int32_t flash) {
  UsbCommandScope scope(m_mutex, "EraseFlashSubSectors");
  if (!scope) return kFlashWriteFailure;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::EraseFlashSubSectors(%d..%d type %d)", first, last, flash);
  // The wait for the reply may last up to 250 seconds. The mutex is held all that time, so every
  // other controller command, also from other processes, waits behind an erase.
  EndpointTimeout timeout(*m_device, m_device->CommandInEndpoint(), FLASH_ERASE_TIMEOUT_MS);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), flash == FLASH_MFC ? CMD_MFC_ER_FL : CMD_ER_SECT);
  // Both ends are included, so passing the same number twice erases a single sub-sector.
  packet.Append(static_cast<std::uint16_t>(first));
  packet.Append(static_cast<std::uint16_t>(last));
  packet.Terminate();
  if (!xferPacket(packet, false)) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::EraseFlashSubSectors(%d..%d type %d) - FAILED", first, last, flash);
    return kFlashWriteFailure;
  }
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::EraseFlashSubSectors(%d..%d type %d) - DONE", first, last, flash);
  return noError;
}

// ------------------------------------------------------------ calibration blocks

bool cUSBController::EraseBlockData(std::int32_t blockId) {
  UsbCommandScope scope(m_mutex, "EraseBlockData");
  if (!scope) return false;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::EraseBlockData(blockid=%d)", blockId);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_ER_BK_DTA);
  // The block number is cut to 16 bits and not checked here; _lCalConfigWrite does the range check
  // before it calls.
  packet.Append(static_cast<std::uint16_t>(blockId));
  packet.Terminate();
  return xferPacket(packet, false);
}

bool cUSBController::WriteBlockDataHeader(std::int32_t blockId, std::uint16_t crc, std::uint32_t size) {
  UsbCommandScope scope(m_mutex, "WriteBlockDataHeader");
  if (!scope) return false;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteBlockDataHeader - block %d, size %u", blockId, size);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_WR_BK_HDR);
  packet.Append(static_cast<std::uint16_t>(blockId));
  packet.Append(crc);
  // The size goes out low half first: 70,000 bytes is 0x11170 and is sent as 0x1170, then 0x0001.
  packet.Append(static_cast<std::uint16_t>(size & 0xFFFFu));
  packet.Append(static_cast<std::uint16_t>(size >> 16));
  packet.Terminate();
  return xferPacket(packet, false);
}

// Sends exactly 128 words whatever the block's length, so the caller must pad a short last page,
// as _lCalConfigWrite does.
bool cUSBController::WriteBlockData(std::int32_t blockId, std::int32_t page, const std::uint16_t* words) {
  UsbCommandScope scope(m_mutex, "WriteBlockData");
  if (!scope || words == nullptr) return false;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::WriteBlockData - write block %d, page %d", blockId, page);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_WR_BK_DTA);
  packet.Append(static_cast<std::uint16_t>(blockId));
  packet.Append(static_cast<std::uint16_t>(page));
  for (std::int32_t i = 0; i < kPageWords; ++i) packet.Append(words[i]);
  packet.Terminate();
  return xferPacket(packet, false);
}

// The mutex is re-entrant, so it stays held across both mode switches and the write between them,
// and no other thread or process can get in while the controller is in flash mode.
ReturnStatus cUSBController::CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) {
  UsbCommandScope scope(m_mutex, "CalConfigWrite");
  if (!scope) return errorFailed;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::CalConfigWrite(blockid=%d, len=%d)", blockId, length);
  if (!ChangeControllerMode(1)) return usbwords::kFlashModeFailed;
  const ReturnStatus result = _lCalConfigWrite(blockId, length, data);
  // Runs after a failed write too, so that an error does not leave the controller in flash mode. A
  // failure here replaces the write's own result: 3007 does not tell whether the block was
  // written.
  if (!ChangeControllerMode(0)) return usbwords::kRunModeFailed;
  return result;
}

// Erases the block, writes its pages and sends the header last, so the CRC and size go out only
// after every page was accepted. With 600 bytes, two whole pages are written, then a third with
// the remaining 88 bytes and 168 bytes of filling.
ReturnStatus cUSBController::_lCalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) {
  UsbCommandScope scope(m_mutex, "_lCalConfigWrite");
  if (!scope) return errorFailed;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::_lCalConfigWrite(blockid=%d, len=%d)", blockId, length);
  // Checked before the erase, so a bad argument cannot cost the block its contents.
  if (blockId < 0 || blockId >= kBlockCount || length <= 0 || data == nullptr) return errorParameter;
  // Covers the caller's bytes only, not the filling of the last page. Whoever verifies the block
  // must stop at the length given in the header.
  const std::uint16_t crc = BlockCrc16::Compute(data, static_cast<std::size_t>(length));
  if (!EraseBlockData(blockId)) return kEraseFailed;
  std::uint16_t words[kPageWords];
  const std::int32_t whole = length / kPageBytes;
  std::int32_t page = 0;
  for (; page < whole; ++page) {
    BytesToWords(data + static_cast<std::size_t>(page) * kPageBytes, kPageWords, words);
    if (!WriteBlockData(blockId, page, words)) return kDataWriteFailed;
  }
  if (const std::int32_t rest = length - whole * kPageBytes; rest > 0) {
    std::uint8_t last[kPageBytes];
    // 0xFF is the value of erased flash, so the unused tail looks as if it had never been written.
    std::memset(last, 0xFF, sizeof last);
    std::memcpy(last, data + static_cast<std::size_t>(whole) * kPageBytes, static_cast<std::size_t>(rest));
    BytesToWords(last, kPageWords, words);
    // After the loop page equals the number of whole pages, which is the index of this partial
    // one. A length that is a multiple of 256 skips this step.
    if (!WriteBlockData(blockId, page, words)) return kDataWriteFailed;
  }
  return WriteBlockDataHeader(blockId, crc, static_cast<std::uint32_t>(length)) ? noError : kHeaderWriteFailed;
}

ReturnStatus cUSBController::SetMFCSerialNumber(const std::string& text) {
  UsbCommandScope scope(m_mutex, "SetMFCSerialNumber");
  if (!scope) return errorFailed;
  VYX_USB_LOG(LOG_USBFLASH, "SetMFCSerialNumber(%s)", text.c_str());
  if (text.size() >= 128) {
    VYX_USB_LOG(LOG_ERROR, "SetMFCSerialNumber(%s), length too long: %d", text.c_str(), static_cast<int>(text.size()));
    return errorParameter;
  }
  // Page layout: the text with its terminating zero, 0xFF up to byte 251, and in bytes 252 to 255
  // the CRC-32 of everything before them, lowest byte first. A CRC of 0x11223344 is stored as 44
  // 33 22 11.
  std::uint8_t page[kPageBytes];
  std::memset(page, 0xFF, sizeof page);
  std::memcpy(page, text.c_str(), text.size() + 1);
  const std::uint32_t crc = Checksum::ComputeCRC32(252, page, 0);
  for (int i = 0; i < 4; ++i) page[252 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  // The erase takes the whole sub-sector, not just the serial number's page. Once it has succeeded
  // the old number is gone, so after a failed write the number has to be set again.
  if (const ReturnStatus erased = EraseFlashSubSectors(MFC_SERIAL_SUBSECTOR, MFC_SERIAL_SUBSECTOR, FLASH_MFC)) {
    VYX_USB_LOG(LOG_ERROR, "SetMFCSerialNumber(%s), erase sector %d failed, error %d", text.c_str(),
                MFC_SERIAL_SUBSECTOR, erased);
    return erased;
  }
  const ReturnStatus written = WriteFlashPage(MFC_SERIAL_PAGE, page, FLASH_MFC);
  if (written != noError) {
    VYX_USB_LOG(LOG_ERROR, "SetMFCSerialNumber(%s), write page %d failed, error %d", text.c_str(), MFC_SERIAL_PAGE,
                written);
  }
  return written;
}

// ------------------------------------------------------------ diagnostics

bool cUSBController::GetLog(std::string& text) {
  UsbCommandScope scope(m_mutex, "GetLog");
  text.clear();
  if (!scope) return false;
  // Only the Bexel/Cazmir controller keeps a log.
  if (m_device->ProductId() != USB_PID_BEXEL) return true;
  VYX_USB_LOG(LOG_AUX_DATA, "-cUSBController::GetLog()");
  // Keeps the overflow message to one entry however many chunks are dropped.
  bool exhausted = false;
  // Each pass fetches one chunk, and the loop ends when a reply announces no more characters. The
  // first request's argument is 768, that is 512 + 256; the later ones send 512 alone.
  for (std::uint32_t sequence = 1;; ++sequence) {
    USBCommandPacket packet;
    packet.Begin(NextSequence(), CMD_READ_AUX);
    packet.Append(0);
    packet.Append(sequence == 1 ? 768 : 512);
    packet.Terminate();
    if (!xferPacket(packet, false)) {
      VYX_USB_LOG(LOG_ERROR, "-cUSBController::GetLog() failed");
      return false;
    }
    // Word 7 must exist before it is compared, hence the minimum of eight words.
    if (packet.wordCount < 8 || packet.words[7] != kLogBlockId) {
      VYX_USB_LOG(LOG_ERROR, "-cUSBController::GetLog() request not supported, return len=%d, block id=0x%x",
                  packet.wordCount, packet.wordCount >= 8 ? packet.words[7] : 0);
      return false;
    }
    // The count the instrument sends is held to the words its reply carries.
    const std::int32_t n = packet.wordCount >= 9 ? std::min<std::int32_t>(packet.words[8], packet.wordCount - 9) : 0;
    if (n <= 0) break;
    VYX_USB_LOG(LOG_AUX_DATA, "-cUSBController::GetLog() sequence %d, read bytes=%d", static_cast<int>(sequence), n);
    // A chunk that would take the text past 19,998 bytes is dropped whole, but reading goes on
    // until the instrument has nothing left.
    if (text.size() + static_cast<std::size_t>(n) > LOG_TEXT_BYTES - 2) {
      if (!exhausted) {
        VYX_USB_LOG(LOG_ERROR, "-cUSBController::GetLog, exhausted buffer space %d", static_cast<int>(text.size()));
      }
      exhausted = true;
      continue;
    }
    // Each reply word from word 9 on carries one character in its low byte.
    for (std::int32_t i = 0; i < n; ++i) text.push_back(static_cast<char>(packet.words[9 + i] & 0xFFu));
  }
  VYX_USB_LOG(LOG_EVENT, "---> Start FX3 Log: (%d bytes)", static_cast<int>(text.size()));
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line may lack a newline and then runs to the end of the text. Lines may end in LF
    // or CR LF. One of 250 characters or more is left out of the shared log but stays in the
    // returned text.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 250) {
      VYX_USB_LOG(LOG_ERROR, "FX3 log line too long (%d char)", static_cast<int>(line.size()));
    } else {
      VYX_USB_LOG(LOG_EVENT, " <FX3> %s", line.c_str());
    }
    start = end + 1;
  }
  VYX_USB_LOG(LOG_EVENT, "<--- End FX3 Log");
  return true;
}

bool cUSBController::SaveFX3Log() {
  UsbCommandScope scope(m_mutex, "SaveFX3Log");
  std::string text;
  // The result is not examined: if the read breaks off, the file holds what had arrived until
  // then, possibly nothing. A true return therefore speaks for the file, not for a complete log.
  GetLog(text);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "FX3LOG_%Y-%m-%d_%H-%M-%S.txt", &local);
  int fd = -1;
  // The name is exact to the second, so a second save within the same second replaces the first
  // file.
  if (vyx::os::openEngineeringFile(std::string(kEngineeringFolder) + name, O_WRONLY | O_CREAT | O_TRUNC, true, fd) !=
      0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot write the controller log %s", name);
    return false;
  }
  const bool written = vyx::os::writeAll(fd, text.data(), text.size()) == 0;
  ::close(fd);
  return written;
}

ReturnStatus cUSBController::ReadInlineTimestamps(std::vector<std::uint64_t>& values) {
  UsbCommandScope scope(m_mutex, "ReadInlineTimestamps");
  values.clear();
  if (!scope) return errorFailed;
  // Forty items stay well below the 253 of a small packet, so one read packet fetches all stamps.
  RegisterEntry items[4 * kInlineStamps];
  for (int i = 0; i < 4 * kInlineStamps; ++i) items[i].address = kInlineStampRegister + static_cast<std::uint32_t>(i);
  if (!ReadRegisters(items, 4 * kInlineStamps)) {
    VYX_USB_LOG(LOG_ERROR, "cUSBController::ReadInlineTimestamps() failed due to error in ReadRegisters()");
    return errorFailed;
  }
  for (int k = 0; k < kInlineStamps; ++k) {
    std::uint64_t v = 0;
    // The first register holds the lowest 16 bits, so the loop goes from the fourth down. Register
    // values 1, 2, 0, 0 give 0x20001.
    for (int i = 3; i >= 0; --i) v = (v << 16) | (items[4 * k + i].value & 0xFFFFu);
    values.push_back(v);
  }
  return noError;
}

// Free run reads samples at once. Otherwise the caller polls: a call with reset arms the capture,
// and later calls without it check the trigger. Waiting also returns 0, so only bit 0 of status
// tells it from a finished capture; a polling caller should pass a status pointer.
ReturnStatus cUSBController::GetCaptureADCData(std::int16_t* buffer, std::int32_t samples, std::uint16_t* status,
                                               bool freeRun, bool reset) {
  UsbCommandScope scope(m_mutex, "GetCaptureADCData");
  if (!scope) return errorFailed;
  if (buffer == nullptr || (samples != 1024 && samples != 2048 && samples != 4096 && samples != 8192)) {
    VYX_USB_LOG(LOG_ERROR, "cUSBController::GetCaptureADCData() invalid buffer size, freerun=%d, size=%d",
                freeRun ? 1 : 0, samples);
    return errorParameter;
  }
  const int f = freeRun ? 1 : 0, r = reset ? 1 : 0;
  VYX_USB_LOG(LOG_AUX_DATA, "-cUSBController::GetCaptureADCData(%d samples, freerun=%d, reset=%d)", samples, f, r);
  std::uint16_t acqStatus = 0;
  if (!freeRun) {
    if (reset) {
      // Size code 16 x log2(samples) - 156: 4, 20, 36, 52; then the same plus 1.
      const std::uint32_t code = 16u * static_cast<std::uint32_t>(std::countr_zero(static_cast<unsigned>(samples))) - 156u;
      // Both values go to the same register in one packet, and their order matters: the size code
      // first, then the code plus 1. For 1,024 samples that is 4, then 5.
      RegisterEntry arm[2];
      arm[0].address = kAdcControlRegister;
      arm[0].value = code;
      arm[1].address = kAdcControlRegister;
      arm[1].value = code + 1;
      if (!WriteRegisters(arm, 2)) return errorFailed;
    }
    RegisterEntry state;
    state.address = kAdcStatusRegister;
    if (!ReadRegisters(&state, 1)) return errorFailed;
    acqStatus = static_cast<std::uint16_t>(state.value);
    // Bit 0 stays set while the trigger is outstanding. The buffer is left untouched on this path.
    if ((acqStatus & 1u) != 0) {
      if (status != nullptr) *status = acqStatus;
      VYX_USB_LOG(LOG_AUX_DATA,
                  "-cUSBController::GetCaptureADCData(%d samples, freerun=%d, reset=%d), waiting for trigger, Acq "
                  "status = 0x%x",
                  samples, f, r, acqStatus);
      return noError;
    }
    VYX_USB_LOG(LOG_AUX_DATA,
                "-cUSBController::GetCaptureADCData(%d samples, freerun=%d, reset=%d), trigger indicated, Acq status = "
                "0x%x",
                samples, f, r, acqStatus);
    RegisterEntry start;
    start.address = kAdcControlRegister;
    start.value = 6;
    if (!WriteRegisters(&start, 1)) return errorFailed;
  }
  std::int32_t done = 0;
  for (int sequence = 0; done < samples; ++sequence) {
    // The last chunk takes the remainder: 1,024 samples are read as 500, 500 and 24, and 8,192
    // take seventeen requests.
    const std::int32_t chunk = std::min(kAdcChunk, samples - done);
    VYX_USB_LOG(LOG_AUX_DATA,
                "-cUSBController::GetCaptureADCData(%d samples, freerun=%d, reset=%d), reading sequence %d, "
                "#samples=%d",
                samples, f, r, sequence, chunk);
    USBCommandPacket packet;
    packet.Begin(NextSequence(), CMD_READ_AUX);
    packet.Append(0);
    // Only the first request of a free run adds 1,024 to the argument; all others send 2,048.
    packet.Append(freeRun && sequence == 0 ? 3072 : 2048);
    packet.Append(static_cast<std::uint16_t>(chunk));
    packet.Terminate();
    if (!xferPacket(packet, false)) return errorFailed;
    const std::int32_t replyBytes = packet.ByteCount();
    if (replyBytes <= 17 || packet.wordCount < 10 || packet.words[7] != kAdcBlockId) {
      VYX_USB_LOG(LOG_ERROR, "-cUSBController::GetCaptureADCData() request not supported, return len=%d, block id=0x%x",
                  replyBytes, packet.wordCount >= 8 ? packet.words[7] : 0);
      return errorFailed;
    }
    // The count in word 8 includes the status word that precedes the samples, so a full chunk
    // announces 501.
    const std::int32_t got = static_cast<std::int32_t>(packet.words[8]) - 1;
    // The samples announced must also be in the reply before they are copied.
    if (got != chunk || packet.wordCount < 10 + chunk) {
      VYX_USB_LOG(LOG_ERROR,
                  "-cUSBController::GetCaptureADCData() unexpected xfer size received, expected %d samples, got %d "
                  "samples",
                  chunk, got);
      return errorFailed;
    }
    // The status of the first chunk is the one reported, and in triggered mode it replaces the
    // value polled from the register.
    if (sequence == 0) acqStatus = packet.words[9];
    // Samples are signed, so a word of 0xFFFF becomes -1. If a later chunk fails, the earlier ones
    // are already in the buffer although the call returns 3004.
    for (std::int32_t i = 0; i < chunk; ++i) buffer[done + i] = static_cast<std::int16_t>(packet.words[10 + i]);
    done += chunk;
  }
  if (status != nullptr) *status = acqStatus;
  VYX_USB_LOG(LOG_AUX_DATA,
              "-cUSBController::GetCaptureADCData(%d samples, freerun=%d, reset=%d), complete, Acq status = 0x%x",
              samples, f, r, acqStatus);
  return noError;
}

ReturnStatus cUSBController::GetDebugData(std::vector<std::uint16_t>& words, std::int32_t frames) {
  UsbCommandScope scope(m_mutex, "GetDebugData");
  words.clear();
  if (!scope || frames <= 0) return errorParameter;
  UsbKitEndpoint* data = m_device->DataInEndpoint();
  if (data == nullptr) return errorFailed;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * kFrameBytes);
  // Passed in as the buffer's size and read again after the transfer as the number of bytes
  // received. As a 32-bit value it covers at most 131,071 frames.
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  bool ok = false;
  {
    // A bounded wait: a data endpoint that never delivers must not hold the bus mutex for ever.
    EndpointTimeout timeout(*m_device, data, DEBUG_DATA_TIMEOUT_MS);
    ok = m_device->Transfer(data, bytes.data(), length);
  }
  if (!ok) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::GetDebugData() read failed");
    return errorFailed;
  }
  // Only whole frames count: 40,000 received bytes give two frames and the rest is dropped. A
  // negative length is taken as zero.
  const std::size_t got = std::min(bytes.size(), static_cast<std::size_t>(std::max(length, 0))) / kFrameBytes;
  std::string csv;
  for (std::size_t f = 0; f < got; ++f) {
    for (std::size_t i = 0; i < kDebugWordsPerFrame; ++i) {
      // Takes the byte at the even offset and skips the one after it, so each value lies between 0
      // and 255.
      const std::uint16_t w = bytes[f * kFrameBytes + 2 * i];
      words.push_back(w);
      csv += std::to_string(w);
      csv += '\n';
    }
  }
  int fd = -1;
  // The file is a by-product: if it cannot be opened or written, the return value does not change.
  if (vyx::os::openEngineeringFile("test.csv", O_WRONLY | O_CREAT | O_TRUNC, true,
                                   fd) == 0) {
    vyx::os::writeAll(fd, csv.data(), csv.size());
    ::close(fd);
  }
  // After a short transfer the caller gets an error, yet words still holds the whole frames that
  // arrived.
  return got == static_cast<std::size_t>(frames) ? noError : errorFailed;
}

}  // namespace VYX_API
