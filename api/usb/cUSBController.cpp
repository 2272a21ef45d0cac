/*
 * Turns the host's requests into numbered command packets and the replies into register values,
 * calibration blocks, identity text and connection results. Commands are built in a
 * USBCommandPacket and go through xferPacket(), which sends, receives, drops stale replies and
 * judges the status. Operations hold the capture mutex through a command scope; scopes nest, so a
 * sequence such as mode change, block read and mode change stays in one piece. Frame data takes
 * another path: Run() and Stop() steer the producer, which reads the data endpoint. Connect() sets
 * the packet size and write command that later transfers use.
 */
#include "api/usb/cUSBController.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api/manager/WideText.h"
#include "api/usb/BlockCrc16.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/UsbKnownModels.h"
#include "api/usb/UsbLog.h"
#include "api/usb/UsbRecentInstrumentFile.h"
#include "hostutil/StringConversion.h"
#include "platform/usbkit/UsbKit.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {

// The index is the command number, so the order is fixed and a new command needs its entry here as
// well as a wider range check in xferPacket(). The texts are padded to one width to keep the log
// columns aligned.
constexpr const char* kLabels[31] = {
    " 0:Unknown", " 1:Run    ", " 2:Stop   ", " 3:GetRev ", " 4:RdReg  ", " 5:WrReg  ", " 6:WrFlash", " 7:RdFlash",
    " 8:Abort  ", " 9:ErFlash", "10:ErSect ", "11:Mode   ", "12:RdGPIO ", "13:WrGPIO ", "14:CfgFPGA", "15:GetTick",
    "16:WrBkHdr", "17:RdBkHdr", "18:WrBkDta", "19:RdBkDta", "20:ErBkDta", "21:WrSPIRg", "22:Echo   ", "23:GetPOST",
    "24:WaitLO1", "25:ReadAux", "26:MFCErFl", "27:MFCWrFl", "28:MFCRdFl", "29:RdPages", "30:WrRegOv",
};

// The reply status that says a wait for lock ran out. xferPacket() records it as a lock result and
// does not fail the transfer for it.
constexpr std::uint16_t kStatusLockTimeout = 29;
// Stale replies dropped before the reply to a packet, at most.
constexpr int kMaxStaleReplies = 4;
using usbwords::BytesToWords;
using usbwords::WordsToBytes;
using usbwords::kBlockCount;
using usbwords::kMaxBlockBytes;
constexpr std::int32_t kBlockPageBytes = usbwords::kPageBytes;
constexpr std::int32_t kBlockPageWords = usbwords::kPageWords;
// Block 0: four 256-byte fields, the model name first.
constexpr std::int32_t kProductRecordBytes = 4 * 256;
constexpr std::size_t kModelFieldBytes = 256;
// Stands in when block 0 cannot be read. It is not a known model, so Search() lists such a device
// only through an option or a match with the recent instrument.
constexpr const wchar_t* kUnknownNomenclature = L"VYXxxx";
constexpr std::size_t kSearchSerialChars = 256;
constexpr std::size_t kSearchNomenclatureChars = 16;
constexpr std::size_t kHighBandCompareChars = 16;
using usbwords::kCrcError;
using usbwords::kFlashModeFailed;
using usbwords::kRunModeFailed;
constexpr ReturnStatus kBufferTooSmall = 3211;
constexpr ReturnStatus kHeaderReadFailed = 3303;
constexpr ReturnStatus kDataReadFailed = 3304;
constexpr ReturnStatus kBlockSizeInvalid = 3306;

// The items that item i of a write list announces as raw: for a 0x10F5 item
// the low byte of its value (the payload of a bulk SPI write, sent
// unchanged and never read as register writes), cut at the end of the list;
// none for any other item.
std::int32_t RawItemsAfter(const RegisterEntry* items, std::int32_t count, std::int32_t i) {
  if (static_cast<std::uint16_t>(items[i].address) != cUSBController::REG_BULK_SPI_HEADER) return 0;
  // The second limit is the number of items left: at index 4 of 7 items, a low byte of 5 announces
  // five raw items but two follow, so the result is 2.
  return std::min<std::int32_t>(static_cast<std::int32_t>(items[i].value & 0xFF), count - i - 1);
}

// Walks a write list as the instrument reads it: onItem(index) per register
// item, and onRaw(first, count) for the raw items that follow one.
template <class Item, class Raw>
void ForEachWriteRun(const RegisterEntry* items, std::int32_t count, Item&& onItem, Raw&& onRaw) {
  for (std::int32_t i = 0; i < count;) {
    onItem(i);
    // The increment moves i to the first raw item after the header has been looked at. With 6
    // items and a header at index 1 announcing 2, onItem gets 0 and 1, onRaw gets (2, 2), and
    // onItem goes on with 4 and 5.
    const std::int32_t raw = RawItemsAfter(items, count, i++);
    if (raw > 0) onRaw(i, raw);
    i += raw;
  }
}

// The same walk item by item: fn(index, raw).
template <class Fn>
void ForEachWriteItem(const RegisterEntry* items, std::int32_t count, Fn&& fn) {
  ForEachWriteRun(
      items, count, [&fn](std::int32_t i) { fn(i, false); },
      [&fn](std::int32_t first, std::int32_t n) {
        for (std::int32_t i = first; i < first + n; ++i) fn(i, true);
      });
}

// What the register items of a write list ask of its packet; the payload
// of a bulk SPI block is stepped over, never looked at.
struct WriteListNotes {
  bool waitLock = false;    // a wait-for-lock packet
  bool noOverride = false;  // kept on command 5
};

// The 16-bit words of a write list, each item's address and then its value,
// and its notes.  Register items and bulk payload travel the same way, so the
// whole list is copied in one pass, four items per step where SSE2 is there
// (each 32-bit half cut to its low 16 bits, as the casts below do).  The
// three addresses the notes look for are the mailboxes 0x10BC to 0x10F5: a
// group of four items with none of that range in its address lanes holds no
// item to note and is not walked.
WriteListNotes CopyWriteList(const RegisterEntry* items, std::int32_t count, std::uint16_t* words) {
  constexpr std::uint16_t kFirst = cUSBController::REG_NO_OVERRIDE;
  constexpr std::uint16_t kLast = cUSBController::REG_BULK_SPI_HEADER;
  static_assert(kFirst < cUSBController::REG_WAIT_LOCK && cUSBController::REG_WAIT_LOCK < kLast);
  WriteListNotes notes;
  std::int32_t payloadEnd = 0;  // the items before it are bulk payload
  const auto note = [&](std::int32_t i) {
    const auto address = static_cast<std::uint16_t>(items[i].address);
    // One unsigned comparison covers both ends of the range. An address below kFirst wraps to a
    // large distance: 0x1000 - 0x10BC gives 0xFF44, far above the span of 0x39. Payload items are
    // left out first, since their bits may look like one of the addresses.
    if (i < payloadEnd || static_cast<std::uint16_t>(address - kFirst) > kLast - kFirst) return;
    notes.waitLock |= address == cUSBController::REG_WAIT_LOCK;
    notes.noOverride |= address == cUSBController::REG_NO_OVERRIDE;
    // For the two flag addresses RawItemsAfter() gives 0, so this marks nothing beyond the item
    // itself; a bulk header extends it over its payload.
    payloadEnd = i + 1 + RawItemsAfter(items, count, i);
  };
  std::int32_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(RegisterEntry) == 8, "two items fill one 128-bit load");
  const __m128i first16 = _mm_set1_epi16(static_cast<short>(kFirst));
  const __m128i span16 = _mm_set1_epi16(static_cast<short>(kLast - kFirst));
  for (; i + 4 <= count; i += 4) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(items + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(items + i + 2));
    // The low 16 bits sign-extended, so that the saturating pack gives them back unchanged.
    const __m128i low1 = _mm_srai_epi32(_mm_slli_epi32(first, 16), 16);
    const __m128i low2 = _mm_srai_epi32(_mm_slli_epi32(second, 16), 16);
    const __m128i packed = _mm_packs_epi32(low1, low2);
    // Item i fills words 2i and 2i + 1, so the group starting at item 4 lands in words 8 to 15.
    // The store is unaligned because the destination begins behind the packet's header and count.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 2 * i), packed);
    // A lane is in the range when its distance from kFirst, less the span, saturates to 0.
    const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(packed, first16), span16);
    // The addresses are the even 16-bit lanes: bytes 0-1, 4-5, 8-9 and 12-13.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) & 0x3333) == 0) continue;
    // The items are noted in order, and payloadEnd lives on between groups: a bulk payload that
    // starts in one group and ends in a later one is still skipped there.
    for (std::int32_t k = i; k < i + 4; ++k) note(k);
  }
#endif
  // Takes the last zero to three items after the vector loop, or the whole list where SSE2 is
  // missing.
  for (; i < count; ++i) {
    words[2 * i] = static_cast<std::uint16_t>(items[i].address);
    words[2 * i + 1] = static_cast<std::uint16_t>(items[i].value);
    note(i);
  }
  return notes;
}

// These codes are logged as detail and not as errors. They still make xferPacket() return false,
// so callers see a failure either way.
bool IsIgnoredStatus(std::uint16_t status) { return status == 1 || status == 25 || status == 31 || status == 0xFFFF; }

// Narrow text of a wide string for the log and for comparisons with narrow
// files; never throws.
std::string Narrow(const std::wstring& wide) { return NarrowText(wide); }

// Wide text of the bytes of a block field: UTF-8 when it is valid, else each
// byte as its own character.
std::wstring WidenField(const std::string& bytes) {
  try {
    return string2wstring(bytes);
  } catch (const std::exception&) {
    std::wstring out;
    for (unsigned char c : bytes) out += static_cast<wchar_t>(c);
    return out;
  }
}

}  // namespace

const char* cUSBController::CommandLabel(std::uint16_t command) {
  // The argument is unsigned, so the upper bound is the one check needed; anything above 30 shares
  // the label of command 0.
  return command <= 30 ? kLabels[command] : kLabels[0];
}

// A null backend selects the process's own. The members are in place before initialize_Stream()
// runs, because it already talks to the bus. Virtual calls made during this construction reach
// this class's versions and not those of a derived controller.
cUSBController::cUSBController(DataManagerBase* owner, const StreamingParameters& params,
                               ConsumerSharedState* shared, std::shared_ptr<UsbKitBackend> backend,
                               UsbWaitClock clock)
    : m_owner(owner),
      m_params(params),
      m_backend(backend ? std::move(backend) : UsbKit::ProcessBackend()),
      m_clock(std::move(clock)),
      m_mutex(UsbCaptureMutex::Capture()) {
  initialize_Stream(shared);
}

cUSBController::cUSBController(DataManagerBase* owner, std::shared_ptr<UsbKitBackend> backend, UsbWaitClock clock)
    : cUSBController(owner, StreamingParameters{}, nullptr, std::move(backend), std::move(clock)) {}

cUSBController::~cUSBController() {
  UsbCommandScope scope(m_mutex, "~cUSBController");
  m_enumerator.reset();
  // A read still queued would hold the producer's join for its whole time-out.
  if (m_producer->HasThread()) m_device->Abort(m_device->DataInEndpoint());
  m_producer.reset();  // joins a thread still there while the device is open
  // The endpoint object refers to the kit device inside m_device, so it has to go before the
  // device does.
  m_dataEndpoint.reset();
  m_device.reset();
}

void cUSBController::initialize_Stream(ConsumerSharedState* shared) {
  m_producer = Producer::CreateProducer(shared, m_params);
  initialize();
}

void cUSBController::initialize() {
  UsbCommandScope scope(m_mutex, "initialize");
  // The removal notice arrives on a kit thread and may come while the
  // controller is being destroyed: it touches nothing but the process-wide
  // disconnect state, as the producer of this stream source would record it.
  const std::int32_t streamMode = m_params.mode;
  m_device = std::make_unique<cUsbDevice>(m_backend->CreateDevice(), [streamMode] {
    Producer::RecordDisconnect(streamMode, true, UsbDisconnectState::kDeviceRemoved);
  });
  m_dataEndpoint = std::make_unique<UsbKitDataEndpoint>(m_device->Kit());
  // The enumerator gets a kit device of its own, so counting boot loaders does not involve the one
  // that m_device uses for commands and data.
  m_enumerator = std::make_unique<cUsbController>(m_backend->CreateDevice());
  // The device objects above are created even without the mutex, because the destructor and
  // Close() use m_device without a null check.
  if (!scope) return;  // every command would fail; do not try
  if (!VYX_USB_OPTION(OPT_MINIMAL_CONNECT)) {
    // Echo goes first because it drops mismatching replies of any age. Replies left over from an
    // earlier session are cleared away before the nomenclature read, which would reject a reply
    // that does not look older than its own request.
    Echo();
    std::wstring nomenclature;
    GetDeviceNomenclature(nomenclature, false);
  }
}

// ---------------------------------------------------------------- transfers

bool cUSBController::xferPacket(USBCommandPacket& packet, bool waitLock) {
  UsbCommandScope scope(m_mutex, "xferPacket");
  const std::int32_t maxLen = m_largePacket ? USB_MSG_SIZE_LARGE : USB_MSG_SIZE;
  // These are copied out now because the reply is read into the same record and overwrites the
  // request's header. The later comparisons and log lines need the values that were sent.
  const std::uint16_t sequence = packet.Sequence();
  const std::uint16_t command = packet.Command();
  const std::int32_t bytes = packet.ByteCount();
  const char* label = CommandLabel(command);
  if (!scope) return false;

  if (command < 1 || command > 30) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::xferPacket() - Invalid command - Send Cmd:%d, Pkt:%d, Bytes:%d/%d",
                command, sequence, bytes, maxLen);
    return false;
  }
  VYX_USB_LOG(LOG_USBCTRL, "-cUSBController::xferPacket() - Send[%s] Pkt:%5d, Bytes:%4d/%d%s", label, sequence,
              bytes, maxLen, waitLock ? ", WaitLock" : "");

  UsbKitEndpoint* out = m_device->CommandOutEndpoint();
  UsbKitEndpoint* in = m_device->CommandInEndpoint();
  if (out == nullptr || in == nullptr) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::xferPacket() - ERROR endpoint is null - Send[%s], Pkt:%d, Bytes:%d/%d",
                label, sequence, bytes, maxLen);
    return false;
  }
  // The record's word count must agree with the packet's limits as well: a
  // count beyond the record or the packet would copy past either buffer.
  const std::int32_t recordBytes = 2 * packet.wordCount;
  if (bytes > maxLen || packet.wordCount < 0 || recordBytes > maxLen) {
    VYX_USB_LOG(LOG_ERROR,
                "-cUSBController::xferPacket() - ERROR unexpected packet size - too large - Send[%s], Bytes:%d, "
                "Pkt:%d, bufLen:%d, maxLen:%d",
                label, bytes, sequence, recordBytes, maxLen);
    return false;
  }

  // Exactly B bytes below 1,024, else a whole packet of L bytes, padded with zeros.
  const std::int32_t outLen = bytes < USB_MSG_SIZE ? bytes : maxLen;
  // The transfer buffer is shared by requests and replies, so without the fill a padded packet
  // would carry bytes of an earlier exchange.
  if (outLen > recordBytes) std::memset(m_transfer + recordBytes, 0, static_cast<std::size_t>(outLen - recordBytes));
  WordsToBytes(packet.words, packet.wordCount, m_transfer);
  bool transferred = true;
  std::int32_t sent = outLen;
  // A failed send does not end the exchange: the reply is still read, and the cleared flag makes
  // the call return false at the end.
  if (!m_device->Transfer(out, m_transfer, sent)) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::xferPacket - ERROR, outbound transfer failed");
    transferred = false;
  }
  // Keeps the result of the send alone, since the other flag also takes in read failures. An Echo
  // that finds nothing but stale replies is judged by this value.
  const bool sentOk = transferred;

  // Reads one reply into the record: its whole words, as far as its byte
  // count and the bytes that actually arrived cover them.
  const auto readReply = [&]() {
    std::int32_t received = maxLen;
    bool ok = m_device->Transfer(in, m_transfer, received);
    if (!ok) VYX_USB_LOG(LOG_ERROR, "-cUSBController::xferPacket - ERROR, inbound transfer failed");
    // The count comes back from the transfer and bounds the copy below, so it is forced into the
    // buffer's range first.
    received = std::clamp(received, 0, maxLen);
    const std::int32_t replyBytes = received >= 4 ? (m_transfer[2] | (m_transfer[3] << 8)) : 0;
    // Word 1 of a reply is its byte count, low byte first. If it says 12 and 12 bytes arrived, six
    // words are taken; if 10 arrived, five. With fewer than four bytes the count itself is missing
    // and the record ends up with zero words. An odd last byte is dropped.
    const std::int32_t replyWords = std::min(replyBytes, received) / 2;
    BytesToWords(m_transfer, replyWords, packet.words);
    packet.wordCount = replyWords;
    return ok;
  };
  const auto invalidResponse = [&]() {
    // A broken reply says nothing about the lock, so the result is false and the mask 0xFFFF,
    // unlike a real time-out, which stores the mask the instrument sent.
    if (waitLock) {
      m_lastLockWaitResult = false;
      m_lastLockWaitMask = 0xFFFF;
    }
    // With fewer than three words the command and sequence in the record may still be those of the
    // request, so the log shows -1 for them.
    const bool hasHeader = packet.wordCount >= 3;
    VYX_USB_LOG(LOG_ERROR,
                "-cUSBController::xferPacket() - ERROR invalid response - Sent[%s], Pkt:%d, Bytes:%d/%d --> Recv "
                "CmdID:%d, Pkt:%d",
                label, sequence, bytes, maxLen, hasHeader ? packet.Command() : -1,
                hasHeader ? packet.Sequence() : -1);
    return false;
  };

  if (!readReply()) transferred = false;
  // A reply to an earlier packet (one that failed or timed out) can still sit
  // in the command endpoint; it is logged and dropped, and the reply to this
  // packet is read behind it.  An Echo takes any mismatching reply for such a
  // stale one.  Without this, every later packet would read its
  // predecessor's reply.
  bool flushed = false;
  for (int drained = 0; drained < kMaxStaleReplies && packet.wordCount >= 3 &&
                        (packet.Command() != command || packet.Sequence() != sequence);
       ++drained) {
    const std::uint16_t age = static_cast<std::uint16_t>(sequence - packet.Sequence());
    // The age is taken modulo 65,536, so it survives a wrap of the sequence number. For request 2,
    // a reply numbered 65,534 has age 4 and is older; a reply numbered 3 has age 0xFFFF and is
    // not.
    const bool older = age != 0 && age < 0x8000;
    // For commands other than Echo, a mismatch that is not older is no leftover; it stays in the
    // record and is rejected as an invalid response below.
    if (command != CMD_ECHO && !older) break;
    VYX_USB_LOG(LOG_USBCTRL,
                "-cUSBController::xferPacket() - Flushed stale transfer, ignoring packet mismatch - Sent[%s], "
                "Pkt:%d, Bytes:%d/%d --> Recv CmdID:%d, Pkt:%d",
                label, sequence, bytes, maxLen, packet.Command(), packet.Sequence());
    flushed = true;
    if (!readReply()) {
      // Nothing behind the stale reply: an Echo has done its work (when it went out).
      if (command == CMD_ECHO) return sentOk;
      transferred = false;
      break;
    }
  }
  // Tested before the status is used: a reply this short does not count as an answer, whatever its
  // header says.
  if (packet.wordCount < 5) return invalidResponse();
  if (packet.Command() != command || packet.Sequence() != sequence) {
    // Reached when the limit of dropped replies is used up and the next one does not match either.
    // The Echo has cleared what it could, so it succeeds if its own send did.
    if (command == CMD_ECHO && flushed) return sentOk;
    return invalidResponse();
  }

  std::uint16_t status = packet.Status();
  const std::uint16_t aux = packet.Aux();
  if (waitLock) {
    if (status == kStatusLockTimeout) {
      m_lastLockWaitResult = false;
      m_lastLockWaitMask = aux;
      VYX_USB_LOG(LOG_USBCTRL | LOG_LOLOCK, "USB packet footer indicates Wait for Lock timeout, mask: 0x%04X", aux);
      // Clearing the status keeps a lock time-out from failing the call. Callers that care have to
      // look at m_lastLockWaitResult and the mask, because the return value is true.
      status = 0;
    } else if (status == 0) {
      m_lastLockWaitResult = true;
      m_lastLockWaitMask = 0;
      if (m_largePacket) {
        VYX_USB_LOG(LOG_USBCTRL, "LO wait for lock - success, %d usec", aux);
      } else {
        VYX_USB_LOG(LOG_USBCTRL, "LO wait for lock - success, loops: %d", aux);
      }
    } else {
      // Any other status leaves the lock state unknown. It is not cleared, so the call also fails
      // below.
      m_lastLockWaitResult = false;
      m_lastLockWaitMask = 0xFFFF;
      VYX_USB_LOG(LOG_USBCTRL | LOG_LOLOCK, "USB Packet Footer Wait for Lock - misc xferdata error=%d aux=%d", status, aux);
    }
  }

  if (status != 0 || !transferred) {
    const int term = packet.words[5];
    if (status != 0 && IsIgnoredStatus(status)) {
      VYX_USB_LOG(LOG_USBDETAIL,
                  "-cUSBController::xferPacket() - Ignored error - Resp [%s], Pkt:%d, Bytes:%d/%d, Err:%d, Aux:%d, "
                  "Xfer:%d, Term:%d",
                  label, sequence, packet.ByteCount(), maxLen, status, aux, transferred ? 1 : 0, term);
    } else if (status != 0) {
      VYX_USB_LOG(LOG_ERROR,
                  "-cUSBController::xferPacket() - Recv Err:%d, Aux:%d, Cmd:[%s], Bytes:%d/%d, Pkt:%d, Xfer:%d, "
                  "Term:%d",
                  status, aux, label, packet.ByteCount(), maxLen, sequence, transferred ? 1 : 0, term);
    }
    VYX_USB_LOG(LOG_USBCTRL | LOG_USBDETAIL,
                "-cUSBController::xferPacket() - Recv[%s] Pkt:%5d, Bytes:%4d/%d, Err:%d, Aux:%d, Xfer:%d", label,
                sequence, packet.ByteCount(), maxLen, status, aux, transferred ? 1 : 0);
    return false;
  }
  VYX_USB_LOG(LOG_USBCTRL, "-cUSBController::xferPacket() - Recv[%s] Pkt:%5d, Bytes:%4d/%d", label, sequence,
              packet.ByteCount(), maxLen);
  return true;
}

// The one packet serves both ways: it goes in as the request and holds the reply on return, from
// which callers read their values. Those who need arguments build the packet themselves.
bool cUSBController::SimpleCommand(std::uint16_t command, USBCommandPacket& packet) {
  packet.Begin(NextSequence(), command);
  packet.Terminate();
  return xferPacket(packet, false);
}

bool cUSBController::WriteRegisters(RegisterEntry* items, std::int32_t count) {
  UsbCommandScope scope(m_mutex, "WriteRegisters");
  if (!scope) return false;
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::WriteRegisters - Number: %d", count);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_WR_REG);
  // An empty list passes, even with a null pointer, and is sent as a packet with count 0.
  // ReadRegisters() differs: it returns true for zero items without sending.
  if (count < 0 || (count > 0 && items == nullptr)) return false;

  // One mask test per packet: a write list may hold 765 items.  Profiling logs
  // the items with their times instead, after the transfer.
  GlobalLogger& log = UsbLogger();
  const bool profile = VYX_USB_OPTION(OPT_FX3_PROFILE);
  if (!profile && log.isSetCurrentLogMask(LOG_REGISTER)) {
    ForEachWriteItem(items, count, [&](std::int32_t i, bool raw) {
      const std::uint16_t address = static_cast<std::uint16_t>(items[i].address);
      const std::uint16_t data = static_cast<std::uint16_t>(items[i].value);
      if (raw) {
        log.logMessage(LOG_REGISTER, "-cUSBController::WriteRegisters - Index:%3d, Data: 0x%04x%04x", i, address, data);
      } else {
        log.logMessage(LOG_REGISTER, "-cUSBController::WriteRegisters - Index:%3d, Addr: 0x%04x, Data: 0x%04x", i,
                       address, data);
      }
    });
  }
  // The count, two words per item and the terminator after the header: one
  // check for the whole list, not one per word.
  if (count > (USBCommandPacket::kMaxWords - packet.wordCount - 2) / 2) {
    // More items than the largest packet holds: refused before anything is sent.
    VYX_USB_LOG(LOG_ERROR,
                "-cUSBController::xferPacket() - ERROR unexpected packet size - too large - Send[%s], Bytes:%d, "
                "Pkt:%d, bufLen:%d, maxLen:%d",
                CommandLabel(CMD_WR_REG), 4 * count + 10, packet.Sequence(), 4 * count + 10, USB_MSG_SIZE_LARGE);
    return false;
  }
  // The header takes three words, the count one, each item two and the terminator one. Ten items
  // make 3 + 1 + 20 + 1 = 25 words or 50 bytes, which agrees with the 4 * count + 10 in the
  // message above.
  packet.Append(static_cast<std::uint16_t>(count));
  const WriteListNotes notes = CopyWriteList(items, count, packet.words + packet.wordCount);
  // CopyWriteList() fills the words behind the count but does not move the packet's end. This has
  // to happen before Terminate(), or the terminator would overwrite the first address.
  packet.wordCount += 2 * count;
  packet.Terminate();
  // The list goes out under the override command if Connect() found the feature, the option does
  // not forbid it, and no item waits for a lock or asks for plain writes. Just the command word
  // changes; xferPacket() then expects the reply to carry the new command.
  if (m_overrideWrite && !notes.waitLock && !notes.noOverride && !VYX_USB_OPTION(DISABLE_WRITE_REGISTER_OVERLAPPED)) {
    packet.words[2] = CMD_WR_REG_OV;
  }
  const bool ok = xferPacket(packet, notes.waitLock);
  // Runs while this method still holds the mutex, so no other holder's command can come between
  // the write and the reading of its time stamps.
  if (profile) LogProfile(items, count, true);
  return ok;
}

bool cUSBController::ReadRegisters(RegisterEntry* items, std::int32_t count) {
  UsbCommandScope scope(m_mutex, "ReadRegisters");
  if (!scope) return false;
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::ReadRegisters(%d)", count);
  // Nothing to ask for counts as success and costs no transfer; it also protects the look at
  // items[0] further down.
  if (count == 0) return true;
  // The values come back from word 6 on, so the record bounds the count too.
  if (count < 0 || items == nullptr || count > USBCommandPacket::kMaxWords - 6) return false;

  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_RD_REG);
  packet.Append(static_cast<std::uint16_t>(count));
  for (std::int32_t i = 0; i < count; ++i) packet.Append(static_cast<std::uint16_t>(items[i].address));
  packet.Terminate();
  bool ok = xferPacket(packet, false);
  // Only the words the reply carried are values: past them the record still
  // holds the request (later addresses, the terminator).  A reply that does
  // not cover every requested value fails the read.
  const std::int32_t carried = std::clamp(packet.wordCount - 6, 0, count);
  // Values start at word 6. If four registers were asked for and the reply has 8 words, 8 - 6 = 2
  // values were carried, so the first two items are filled and the call returns false.
  if (ok && carried < count) {
    VYX_USB_LOG(LOG_ERROR, "-cUSBController::ReadRegisters() - ERROR short reply, Bytes:%d, values %d of %d",
                packet.ByteCount(), carried, count);
    ok = false;
  }

  // The profiling registers are read through this same operation: neither
  // their values nor their own timing are logged.
  const bool profileRead = items[0].address == REG_PROFILE_COUNT;
  // This also stops a recursion: LogProfile() reads the stamps through ReadProfilingData(), which
  // calls this method again. Without the test each profile read would start another one.
  const bool profile = !profileRead && VYX_USB_OPTION(OPT_FX3_PROFILE);
  GlobalLogger& log = UsbLogger();
  const bool logItems = !profileRead && !profile && log.isSetCurrentLogMask(LOG_REGISTER);
  // Values are stored even when the transfer failed, so a caller may use them only after a return
  // of true. Items beyond the carried count keep what they held.
  for (std::int32_t i = 0; i < carried; ++i) {
    items[i].value = packet.words[6 + i];
    if (logItems) {
      log.logMessage(LOG_REGISTER, "-cUSBController::ReadRegisters  - Index:%3d, Addr: 0x%04x, Data: 0x%04x", i,
                     items[i].address & 0xFFFFu, items[i].value);
    }
  }
  if (profile) LogProfile(items, count, false);
  return ok;
}

ReturnStatus cUSBController::ReadProfilingData(std::vector<float>& durations, std::int32_t count) {
  UsbCommandScope scope(m_mutex, "ReadProfilingData");
  durations.clear();
  if (!scope) return errorFailed;
  // Register 0x1200 holds N, the registers filled; then 16-bit stamps of a
  // 48 MHz counter, one before the first item and one after each.
  constexpr double kUsPerTick = 0.020833332;
  // One register for the count, one stamp before the first item and one after each: three items
  // need five registers.
  const std::int32_t registers = count + 2;
  if (count < 0 || registers > USBCommandPacket::kMaxWords - 6) return errorFailed;
  std::vector<RegisterEntry> stamps(static_cast<std::size_t>(registers));
  for (std::int32_t k = 0; k < registers; ++k) stamps[k].address = REG_PROFILE_COUNT + static_cast<std::uint32_t>(k);
  if (!ReadRegisters(stamps.data(), registers)) {
    VYX_USB_LOG(LOG_ERROR, "cUSBController::ReadProfilingData() failed due to error in ReadRegisters()");
    return errorFailed;
  }
  const std::int32_t filled = static_cast<std::int32_t>(stamps[0].value);
  // The count is used as an index limit below, so a value beyond the registers read would run past
  // the end of the vector.
  if (filled > registers) {
    VYX_USB_LOG(LOG_ERROR, "cUSBController::ReadProfilingData() unexpected profile count readback = %d, numreg = %d",
                filled, registers);
    return errorFailed;
  }
  const auto ticks = [&](std::int32_t from, std::int32_t to) {
    // The cut to 16 bits keeps the difference right when the counter wraps between two stamps:
    // from 0xFFF0 to 0x0010 gives 0x20, or 32 ticks. It holds for spans below 65,536 ticks, about
    // 1,365 microseconds.
    return static_cast<std::uint16_t>(stamps[to].value - stamps[from].value);
  };
  for (std::int32_t k = 2; k < filled; ++k) {
    // One microsecond is taken off each item and the result is kept from going negative: 96 ticks
    // are about 2 us and give 1 us, while 24 ticks are 0.5 us and give 0. The item times therefore
    // need not add up to the whole span.
    durations.push_back(static_cast<float>(std::max(0.0, ticks(k - 1, k) * kUsPerTick - 1.0)));
  }
  // The whole span is appended last and without the deduction. For three items filled is 5, so
  // there are three item times and then the span from stamp 1 to stamp 4. With fewer than two
  // registers filled, the list stays empty and the call still succeeds.
  if (filled >= 2) durations.push_back(static_cast<float>(ticks(1, filled - 1) * kUsPerTick));
  return noError;
}

void cUSBController::LogProfile(const RegisterEntry* items, std::int32_t count, bool writes) {
  std::vector<float> durations;
  if (ReadProfilingData(durations, count) != noError) return;
  GlobalLogger& log = UsbLogger();
  if (!log.isSetCurrentLogMask(LOG_REGISTER)) return;
  // Item times first, the whole span last.
  const std::size_t timed = durations.empty() ? 0 : durations.size() - 1;
  // The instrument may have stamped fewer items than the list holds; those without a time are
  // logged as 0.
  const auto timeOf = [&](std::int32_t i) {
    return static_cast<std::size_t>(i) < timed ? static_cast<double>(durations[static_cast<std::size_t>(i)]) : 0.0;
  };
  if (writes) {
    ForEachWriteItem(items, count, [&](std::int32_t i, bool raw) {
      const unsigned address = items[i].address & 0xFFFFu;
      const unsigned data = items[i].value & 0xFFFFu;
      if (raw) {
        log.logMessage(LOG_REGISTER,
                       "-cUSBController::WriteRegisters - Index:%3d, Data: 0x%04x%04x            Time:%8.2f usec", i,
                       address, data, timeOf(i));
      } else {
        log.logMessage(LOG_REGISTER,
                       "-cUSBController::WriteRegisters - Index:%3d, Addr: 0x%04x, Data: 0x%04x  Time:%8.2f usec", i,
                       address, data, timeOf(i));
      }
    });
  } else {
    for (std::int32_t i = 0; i < count; ++i) {
      log.logMessage(LOG_REGISTER,
                     "-cUSBController::ReadRegisters  - Index:%3d, Addr: 0x%04x, Data: 0x%04x, Time:%8.2f usec", i,
                     items[i].address & 0xFFFFu, items[i].value & 0xFFFFu, timeOf(i));
    }
  }
  // More than one stamp came back: the span between the first and the last.
  if (durations.size() >= 2) {
    const double span = durations.back();
    if (writes) {
      log.logMessage(LOG_REGISTER, "-cUSBController::WriteRegisters - [%5.3f msec overall]                    %3d:%8.2f usec",
                     span / 1000.0, static_cast<int>(timed), span);
    } else {
      log.logMessage(LOG_REGISTER, "-cUSBController::ReadRegisters - [%5.3f msec overall]                     %3d:%8.2f usec",
                     span / 1000.0, static_cast<int>(timed), span);
    }
  }
}

bool cUSBController::Echo() {
  UsbCommandScope scope(m_mutex, "Echo");
  if (!scope) return false;
  USBCommandPacket packet;
  return SimpleCommand(CMD_ECHO, packet);
}

bool cUSBController::Run() {
  UsbCommandScope scope(m_mutex, "Run");
  if (!scope) return false;
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Run");
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_RUN);
  packet.Terminate();
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Run _dataProducer->InitializeBuffer(_usbDevice->BulkInEndPt)");
  // The producer's buffers are prepared before the run command, so they are ready when the
  // instrument starts to send. Its Start() follows the command, so a refused command leaves the
  // producer unstarted.
  m_producer->InitializeBuffer(m_dataEndpoint.get());
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Run xferPacket(&runPacket)");
  if (!xferPacket(packet, false)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cUSBController::Run xferPacket() failed");
    return false;
  }
  m_producer->Start();
  return true;
}

bool cUSBController::Stop() {
  UsbCommandScope scope(m_mutex, "Stop");
  if (!scope) return false;
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Stop");
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_STOP);
  packet.Terminate();
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Stop xferPacket(&runPacket)");
  // The instrument is told to stop before the producer is. If the command fails, the producer is
  // left as it was and the run state does not change here.
  if (!xferPacket(packet, false)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: USBController::Stop xferPacket failed");
    return false;
  }
  m_producer->Stop();
  return true;
}

bool cUSBController::GetRunState() {
  UsbCommandScope scope(m_mutex, "GetRunState");
  // The answer is the producer's own state; the instrument is not asked. It is given even if the
  // mutex was not obtained.
  const bool running = m_producer->GetRunState();
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::GetRunState()=%d", running ? 1 : 0);
  return running;
}

void cUSBController::SetProducerMode(std::int32_t value) {
  UsbCommandScope scope(m_mutex, "SetProducerMode");
  m_producer->SetWaitForIQ(value);
}

bool cUSBController::GetVersion(std::uint8_t* major, std::uint8_t* minor) {
  UsbCommandScope scope(m_mutex, "GetVersion");
  if (!scope || major == nullptr || minor == nullptr) return false;
  USBCommandPacket packet;
  // Word 5 packs both numbers, the major in the low byte and the minor in the high byte: 0x0201
  // reads as version 1.2. A reply without that word is a failure and leaves the outputs alone.
  if (!SimpleCommand(CMD_GET_REV, packet) || packet.wordCount < 6) return false;
  *major = static_cast<std::uint8_t>(packet.words[5] & 0xFFu);
  *minor = static_cast<std::uint8_t>(packet.words[5] >> 8);
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::GetVersion(FX3)=V%d.%d", *major, *minor);
  return true;
}

bool cUSBController::GetPOST(std::int32_t* count, std::int32_t* codes, std::int32_t capacity) {
  UsbCommandScope scope(m_mutex, "GetPOST");
  if (!scope || count == nullptr || codes == nullptr) return false;
  *count = 0;
  USBCommandPacket packet;
  if (!SimpleCommand(CMD_GET_POST, packet) || packet.wordCount < 6) return false;
  const std::int32_t n = packet.words[5];
  // Codes start at word 6, so a reply of 8 words can carry two. A larger announced number would
  // make the loop below read words that the reply did not bring.
  if (n > packet.wordCount - 6) {
    // The reply announces more codes than it carries.
    VYX_USB_LOG(LOG_ERROR, "ERROR: USBController::GetPOST errors detected: %d", n);
    return false;
  }
  if (n != 0) VYX_USB_LOG(LOG_ERROR, "ERROR: USBController::GetPOST errors detected: %d", n);
  // Each code is logged, but no more than the caller's capacity is stored, and the count reports
  // the stored ones. Five codes with room for three give a count of 3. A negative capacity is
  // treated as 0.
  const std::int32_t kept = std::clamp(n, 0, std::max(capacity, 0));
  for (std::int32_t i = 0; i < n; ++i) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: USBController::GetPOST Error #%d: %d", i + 1, packet.words[6 + i]);
    if (i < kept) codes[i] = packet.words[6 + i];
  }
  *count = kept;
  return true;
}

bool cUSBController::Set3_3VEn(bool on) {
  UsbCommandScope scope(m_mutex, "Set3_3VEn");
  if (!scope) return false;
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::Set3_3VEn(%d)", on ? 1 : 0);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_WR_GPIO);
  packet.Append(1);
  packet.Append(22);
  packet.Append(on ? 1 : 0);
  packet.Terminate();
  return xferPacket(packet, false);
}

// This controller holds no scaling: it answers 0 and ignores what is set. cSimUSBController
// overrides both methods and keeps the value.
double cUSBController::GetSampleScaling() { return 0.0; }

void cUSBController::SetSampleScaling(double) {}

// ------------------------------------------------------ calibration blocks

bool cUSBController::ChangeControllerMode(std::int32_t mode) {
  UsbCommandScope scope(m_mutex, "ChangeControllerMode");
  if (!scope) return false;
  // Devices with this product number get mode 1 whatever is asked, so the mode 0 that
  // CalConfigRead() requests after a read goes out as 1 too.
  const std::int32_t sent = m_device->ProductId() == USB_PID_BEXEL ? 1 : mode;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ChangeControllerMode - mode %d", sent);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_MODE);
  packet.Append(static_cast<std::uint16_t>(sent));
  packet.Terminate();
  return xferPacket(packet, false);
}

bool cUSBController::ReadBlockDataHeader(std::int32_t blockId, std::uint16_t* crc, std::uint32_t* size) {
  UsbCommandScope scope(m_mutex, "ReadBlockDataHeader");
  if (!scope || crc == nullptr || size == nullptr) return false;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadBlockDataHeader - block %d", blockId);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_RD_BK_HDR);
  packet.Append(static_cast<std::uint16_t>(blockId));
  packet.Terminate();
  // Word 5 is the checksum, and words 6 and 7 are the size with the low half first: 0x0400 and
  // 0x0001 stand for 0x00010400, or 66,560 bytes. The caller's variables are written after all
  // eight words are known to be there.
  if (!xferPacket(packet, false) || packet.wordCount < 8) return false;
  *crc = packet.words[5];
  *size = static_cast<std::uint32_t>(packet.words[6]) | (static_cast<std::uint32_t>(packet.words[7]) << 16);
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadBlockDataHeader - done block %d, size %u", blockId, *size);
  return true;
}

bool cUSBController::ReadBlockData(std::int32_t blockId, std::int32_t page, std::uint16_t* words) {
  UsbCommandScope scope(m_mutex, "ReadBlockData");
  if (!scope || words == nullptr) return false;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::ReadBlockData - read block %d, page %d", blockId, page);
  USBCommandPacket packet;
  packet.Begin(NextSequence(), CMD_RD_BK_DTA);
  packet.Append(static_cast<std::uint16_t>(blockId));
  packet.Append(static_cast<std::uint16_t>(page));
  packet.Terminate();
  // A page is taken whole or not at all, so the caller's array needs room for kBlockPageWords
  // words even for the last, partly used page of a block.
  if (!xferPacket(packet, false) || packet.wordCount < 5 + kBlockPageWords) return false;
  std::memcpy(words, packet.words + 5, kBlockPageWords * sizeof(std::uint16_t));
  return true;
}

ReturnStatus cUSBController::CalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) {
  UsbCommandScope scope(m_mutex, "CalConfigRead");
  if (!scope) return errorFailed;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::CalConfigRead(blockid=%d)", blockId);
  if (!ChangeControllerMode(1)) return kFlashModeFailed;
  // This step is virtual: a simulated controller answers it without an instrument, while the mode
  // changes around it stay the same.
  const ReturnStatus result = _lCalConfigRead(blockId, length, buffer);
  // The mode is switched back even when the read failed. A failure here replaces the read's own
  // result, so the caller can get kRunModeFailed although the buffer was filled.
  if (!ChangeControllerMode(0)) return kRunModeFailed;
  return result;
}

ReturnStatus cUSBController::_lCalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) {
  UsbCommandScope scope(m_mutex, "_lCalConfigRead");
  if (!scope) return errorFailed;
  VYX_USB_LOG(LOG_USBFLASH, "-cUSBController::_lCalConfigRead(blockid=%d)", blockId);
  if (blockId < 0 || blockId >= kBlockCount || length == nullptr || buffer == nullptr) return errorParameter;
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
  if (!ReadBlockDataHeader(blockId, &crc, &size)) return kHeaderReadFailed;
  if (size < 1 || size > kMaxBlockBytes) return kBlockSizeInvalid;
  // Refused before a page is read, so the buffer and *length stay as they were. The negative check
  // comes first because a length of -1, cast to unsigned, would pass as a huge capacity.
  if (*length < 0 || size > static_cast<std::uint32_t>(*length)) return kBufferTooSmall;

  // Rounds up to whole pages: a size of kBlockPageBytes gives one page, one byte more gives two.
  const std::int32_t pages = static_cast<std::int32_t>((size + kBlockPageBytes - 1) / kBlockPageBytes);
  // Pages arrive whole, so they are collected here and not in the caller's buffer, which may have
  // room for just the block's own bytes.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(pages) * kBlockPageBytes);
  std::uint16_t words[kBlockPageWords];
  for (std::int32_t page = 0; page < pages; ++page) {
    if (!ReadBlockData(blockId, page, words)) return kDataReadFailed;
    WordsToBytes(words, kBlockPageWords, data.data() + static_cast<std::size_t>(page) * kBlockPageBytes);
  }
  // The checksum covers the block's size bytes and not the filler behind them in the last page.
  // The caller's buffer is written after the match, so a damaged block never reaches it.
  if (BlockCrc16::Compute(data.data(), size) != crc) return kCrcError;
  std::memcpy(buffer, data.data(), size);
  *length = static_cast<std::int32_t>(size);
  return noError;
}

// ------------------------------------------------------------ identity

bool cUSBController::GetDeviceNomenclature(std::wstring& out, bool cached) {
  UsbCommandScope scope(m_mutex, "GetDeviceNomenclature");
  if (!cached) {
    std::vector<std::uint8_t> record(kProductRecordBytes);
    std::int32_t length = kProductRecordBytes;
    if (scope && CalConfigRead(0, &length, record.data()) == noError) {
      // A block can be shorter than the model field, so the search for the end of the name stops
      // at whichever is smaller. A name that fills the field needs no terminating zero.
      const std::size_t field = std::min<std::size_t>(static_cast<std::size_t>(length), kModelFieldBytes);
      const std::size_t chars = strnlen(reinterpret_cast<const char*>(record.data()), field);
      std::wstring name = WidenField(std::string(reinterpret_cast<const char*>(record.data()), chars));
      if (name.size() > kMaxNomenclatureLength) name.resize(kMaxNomenclatureLength);
      m_nomenclature = name;
    } else {
      // A failed read replaces an earlier good name, so later cached calls also return the
      // placeholder.
      m_nomenclature = kUnknownNomenclature;
    }
    VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::GetDeviceNomenclature()=%s",
                Narrow(m_nomenclature).c_str());
  }
  out = m_nomenclature;
  // The result is true even after a failed read; callers recognise the failure by the placeholder
  // name.
  return true;
}

bool cUSBController::GetSerialNumber(std::wstring& out) {
  UsbCommandScope scope(m_mutex, "GetSerialNumber");
  if (!scope) return false;
  out = m_device->SerialNumber();
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::GetSerialNumber()=%s", Narrow(out).c_str());
  // The text is handed out either way; the return value tells whether it belongs to a device that
  // is open.
  return m_device->IsOpen();
}

bool cUSBController::GetProduct(std::wstring& out) {
  UsbCommandScope scope(m_mutex, "GetProduct");
  if (!scope) return false;
  out = m_device->Product();
  return m_device->IsOpen();
}

void cUSBController::UpdateDeviceNomenclature() {
  UsbCommandScope scope(m_mutex, "UpdateDeviceNomenclature");
  if (!scope) return;
  std::wstring nomenclature;
  GetDeviceNomenclature(nomenclature, false);
  if (VYX_USB_OPTION(OPT_LIMIT_USB_SEARCH_MRU)) {
    // Search() compares both the name and the serial number with this file. If the name changed
    // and the file did not follow, the same instrument would no longer match.
    UsbRecentInstrumentFile::Write(Narrow(nomenclature), Narrow(m_device->SerialNumber()));
  }
}

void cUSBController::setProduct(std::uint16_t productId) {
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::setProduct(0x%X)", productId);
  if (productId == USB_PID_ORLIN) {
    m_productFamily = FAMILY_ORLIN;
  } else if (productId == USB_PID_BEXEL) {
    m_productFamily = FAMILY_BEXEL;
  } else {
    // The bare FX3 identity that IsInstrumentIdentity() accepts ends up here, so Connect() does
    // not ask it about large packets or override writes.
    m_productFamily = FAMILY_OTHER;
  }
}

// Vendor and product count as a pair: an instrument's product number under the other vendor is
// refused. The bare FX3 pair is accepted here, while ResetDeviceOnConnect() leaves it out.
bool cUSBController::IsInstrumentIdentity(std::uint16_t vendorId, std::uint16_t productId) {
  return (vendorId == USB_VID_VYX && (productId == USB_PID_ORLIN || productId == USB_PID_BEXEL)) ||
         (vendorId == USB_VID_FX3 && productId == USB_PID_FX3_BARE);
}

// ------------------------------------------------- discovery and connection

bool cUSBController::OpenWithRetry(std::int32_t deviceIndex) {
  VYX_USB_LOG(LOG_CONNECTION, "Open(%d)", deviceIndex);
  if (m_device->Open(deviceIndex)) return true;
  // With an empty bus a reset and a second attempt could not help. Otherwise there is one reset
  // and one more try, and the result of that try is final.
  if (m_device->DeviceCount() == 0) return false;
  m_device->Reset();
  return m_device->Open(deviceIndex);
}

bool cUSBController::Open(std::int32_t deviceIndex) {
  UsbCommandScope scope(m_mutex, "Open");
  return scope && OpenWithRetry(deviceIndex);
}

bool cUSBController::Close() {
  UsbCommandScope scope(m_mutex, "Close");
  if (scope) m_device->Close();
  // The result is the open state that remains, so false means that the close worked. Disconnect()
  // answers the same way.
  return m_device->IsOpen();
}

bool cUSBController::IsConnected() {
  UsbCommandScope scope(m_mutex, "IsConnected");
  return scope && m_device->IsOpen();
}

void cUSBController::Search(std::vector<UsbSearchEntry>& out) {
  UsbCommandScope scope(m_mutex, "Search");
  out.clear();
  if (!scope) return;
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::Search");
  const int count = m_device->DeviceCount();

  bool useRecent = false;
  std::string recentNomenclature, recentSerial;
  if (VYX_USB_OPTION(OPT_LIMIT_USB_SEARCH_MRU)) {
    useRecent = UsbRecentInstrumentFile::Read(recentNomenclature, recentSerial);
    if (useRecent) {
      VYX_USB_LOG(LOG_CONNECTION, "Most recent instrument: %s (%s)", recentSerial.c_str(), recentNomenclature.c_str());
    } else {
      VYX_USB_LOG(LOG_CONNECTION, "Unable to read from %s", UsbRecentInstrumentFile::DisplayPath().c_str());
    }
  }

  // The devices are opened one after another in the same m_device that Connect() uses, and the
  // last one is closed at the end. A search therefore gives up an existing connection, and
  // Connect() has to follow it.
  for (int index = 0; index < count && out.size() < kMaxSearchEntries; ++index) {
    if (!OpenWithRetry(index)) continue;
    if (!IsInstrumentIdentity(m_device->VendorId(), m_device->ProductId())) continue;
    std::string serial = Narrow(m_device->SerialNumber());
    if (serial.size() > kSearchSerialChars) serial.resize(kSearchSerialChars);
    std::wstring wideName;
    // This also overwrites m_nomenclature, so after a search the cached name is that of the last
    // instrument examined.
    GetDeviceNomenclature(wideName, false);
    std::string name = Narrow(wideName);
    if (name.size() > kSearchNomenclatureChars) name.resize(kSearchNomenclatureChars);

    bool listed = UsbKnownModels::IsKnownModel(name) || VYX_USB_OPTION(OPT_BYPASS_CAL_FILES) ||
                  VYX_USB_OPTION(OPT_ALLOW_CONNECT_ALL_MODELS);
    if (useRecent) {
      // The recent instrument replaces the model test and does not add to it: a known model with
      // another serial number is skipped, while an unlisted model that matches is shown. The
      // comparison is exact, including upper and lower case.
      listed = serial == recentSerial && name == recentNomenclature;
      if (listed) VYX_USB_LOG(LOG_CONNECTION, "Matched most recently used device");
    }
    VYX_USB_LOG(LOG_CONNECTION, "Search dev %d: SN: %s (%s)%s", index, serial.c_str(), name.c_str(),
                listed ? "" : " -- skipped");
    // The entry keeps the bus index, not its place in the list. If device 0 is foreign and device
    // 1 is an instrument, the first entry carries index 1, which is what Connect() needs.
    if (listed) out.push_back(UsbSearchEntry{WidenField(name), WidenField(serial), index});
  }
  m_device->Close();
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::Search complete: %d devices found",
              static_cast<int>(out.size()));
}

void cUSBController::SearchAvailableFX3Devices(std::vector<UsbSearchEntry>& out) {
  UsbCommandScope scope(m_mutex, "SearchAvailableFX3Devices");
  out.clear();
  if (!scope) return;
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::SearchAvailableFX3Devices");
  const int count = m_device->DeviceCount();
  for (int index = 0; index < count; ++index) {
    if (!OpenWithRetry(index)) continue;
    // No identity or model test and no command: each device that opens is listed with its USB
    // strings, boot loaders included.
    out.push_back(UsbSearchEntry{m_device->Product(), m_device->SerialNumber(), index});
  }
  m_device->Close();
}

// Returns 0 when connected, 1 when the mutex, the open or the identity check fails, and 2 when the
// link is not SuperSpeed and no option allows that. After the open it checks the identity and
// speed first and sends commands later, so a refused device receives none.
std::int32_t cUSBController::Connect(std::int32_t deviceIndex) {
  UsbCommandScope scope(m_mutex, "Connect");
  if (!scope) return 1;
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::Connect(%d)", deviceIndex);
  // A new device starts from the small packet size and plain writes. Values left from the previous
  // device would make xferPacket() send and expect the wrong size before this one has been asked.
  m_largePacket = false;
  m_overrideWrite = false;
  m_registersPerPacket = REGS_PER_PACKET;

  const bool opened = OpenWithRetry(deviceIndex);
  // Done after the attempt to open, whether it worked or not, so anything recorded as a disconnect
  // up to this point is cleared.
  m_producer->SetDisconnected(false, 0);
  m_producer->SetConsumerStatus(0);
  if (!opened) return 1;

  const std::uint16_t vendorId = m_device->VendorId();
  const std::uint16_t productId = m_device->ProductId();
  if (!IsInstrumentIdentity(vendorId, productId) || !m_device->IsOpen()) {
    // A boot loader or foreign device is not left open as if it were connected.
    m_device->Close();
    VYX_USB_LOG(LOG_ERROR | LOG_CONNECTION, "Failed connect!  VID: 0x%X  PID: 0x%X", vendorId, productId);
    return 1;
  }
  // A minimal connect returns before any command is sent, so the version, the packet features and
  // the nomenclature are not read, and transfers keep the small size.
  const bool minimal = VYX_USB_OPTION(OPT_MINIMAL_CONNECT);
  if (m_device->IsSuperSpeed()) {
    setProduct(productId);
    if (minimal) return 0;
  } else if (minimal) {
    setProduct(productId);
    return 0;
  } else if (!VYX_USB_OPTION(OPT_IGNORE_ERRORS_ON_CONNECT)) {
    m_device->Close();
    VYX_USB_LOG(LOG_ERROR | LOG_CONNECTION, "Failed connect!  *** USB 3 not supported ***    VID: 0x%X  PID: 0x%X",
                vendorId, productId);
    return 2;
  } else {
    setProduct(productId);
    VYX_USB_LOG(LOG_CONNECTION, "*** Overriding USB3 Requirement  VID: 0x%X  PID: 0x%X", vendorId, productId);
  }

  std::uint8_t major = 0, minor = 0;
  // The version is just for the log; failing to read it does not fail the connection.
  if (GetVersion(&major, &minor)) {
    VYX_USB_LOG(LOG_CONNECTION, "Connected to FX3 V%d.%d", major, minor);
  } else {
    VYX_USB_LOG(LOG_ERROR, "Connected, error reading FX3 version");
  }

  if (m_productFamily == FAMILY_BEXEL) {
    RegisterEntry large{REG_LARGE_PACKETS, 0};
    // The read has to succeed and give a nonzero value, so a device that does not answer keeps the
    // small size. The flag is set after the reply is in, since the question itself travels under
    // the old size; the next read already uses the new one.
    if (ReadRegisters(&large, 1) && large.value != 0) {
      m_largePacket = true;
      m_registersPerPacket = REGS_PER_PACKET_LARGE;
    }
    RegisterEntry overrideWrite{REG_OVERRIDE_WRITE, 0};
    // Allows WriteRegisters() to use the override command for lists that do not rule it out.
    if (ReadRegisters(&overrideWrite, 1) && overrideWrite.value != 0) m_overrideWrite = true;
  }

  std::wstring nomenclature;
  GetDeviceNomenclature(nomenclature, false);
  std::string name = Narrow(nomenclature);
  if (name.size() > kHighBandCompareChars) name.resize(kHighBandCompareChars);
  m_highBandModel = UsbKnownModels::IsHighBandModel(name);
  return 0;
}

bool cUSBController::Disconnect() {
  UsbCommandScope scope(m_mutex, "Disconnect");
  if (!scope) return m_device->IsOpen();
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::Disconnect");
  if (VYX_USB_OPTION(OPT_LIMIT_USB_SEARCH_MRU)) {
    const std::string name = Narrow(m_nomenclature);
    // Taken while the device is still open, before the close below.
    const std::string serial = Narrow(m_device->SerialNumber());
    if (UsbRecentInstrumentFile::Write(name, serial)) {
      VYX_USB_LOG(LOG_CONNECTION, "Update most recent instrument: %s (%s)", serial.c_str(), name.c_str());
    } else {
      VYX_USB_LOG(LOG_ERROR, "Unable to write to %s", UsbRecentInstrumentFile::DisplayPath().c_str());
    }
  }
  // The abort ends reads that are still queued; otherwise the producer would wait for their
  // time-out. The producer then finishes while the device is open, and the close comes last, so no
  // stream thread works on a closed device.
  m_device->Abort(m_device->DataInEndpoint());
  m_producer->Disconnect();
  m_device->Close();
  const bool open = m_device->IsOpen();
  VYX_USB_LOG(LOG_TRACE | LOG_CONNECTION, "-cUSBController::Disconnect - %s", open ? "FAILED" : "DONE");
  return open;
}

// Sends no reset itself. It opens the device and answers whether it carries one of the two
// USB_VID_VYX identities; a bare FX3 gives false, as does the bypass option. The device is not
// closed here.
bool cUSBController::ResetDeviceOnConnect(std::int32_t deviceIndex) {
  UsbCommandScope scope(m_mutex, "ResetDeviceOnConnect");
  if (!scope || VYX_USB_OPTION(OPT_BYPASS_REBOOT_ON_CONNECT)) return false;
  OpenWithRetry(deviceIndex);
  const std::uint16_t vendorId = m_device->VendorId();
  const std::uint16_t productId = m_device->ProductId();
  VYX_USB_LOG(LOG_CONNECTION, "vid 0x%x    pid 0x%x", vendorId, productId);
  return vendorId == USB_VID_VYX && (productId == USB_PID_ORLIN || productId == USB_PID_BEXEL);
}

bool cUSBController::Reboot(std::int32_t deviceIndex) {
  UsbCommandScope scope(m_mutex, "Reboot");
  if (!scope) return false;
  if (!OpenWithRetry(deviceIndex)) {
    VYX_USB_LOG(LOG_ERROR | LOG_CONNECTION, "Unable to open device %d in order to reboot.", deviceIndex);
    return false;
  }
  VYX_USB_LOG(LOG_CONNECTION, "Reboot(dev %d) started...", deviceIndex);
  m_device->RequestReboot();
  m_device->Close();
  // The device needs time to leave the bus. Counted at once, it could still be present and pass
  // for one that has already come back.
  m_clock.sleepMs(REBOOT_SETTLE_MS);
  const std::uint64_t start = m_clock.nowMs();
  int count = m_device->DeviceCount();
  // The time limit starts after the settling sleep, so the whole wait can last REBOOT_SETTLE_MS
  // longer than REBOOT_TIMEOUT_MS. The wait ends as soon as the bus shows a device; its index and
  // identity are not compared.
  while (count == 0 && m_clock.nowMs() - start < REBOOT_TIMEOUT_MS) {
    m_clock.sleepMs(REBOOT_POLL_MS);
    count = m_device->DeviceCount();
  }
  if (count == 0) {
    VYX_USB_LOG(LOG_ERROR | LOG_CONNECTION, "Reboot(dev %d) timed out", deviceIndex);
    return false;
  }
  VYX_USB_LOG(LOG_CONNECTION, "Reboot(dev %d) done", deviceIndex);
  // True means that a device is present, not that it is open: the handle was closed above, so
  // Connect() has to follow.
  return true;
}

std::int32_t cUSBController::NumBootLoadersRunning() {
  UsbCommandScope scope(m_mutex, "NumBootLoadersRunning");
  if (!scope) return 0;
  // Asks the separate enumerator, so the count can be taken without opening or closing m_device.
  // Without the mutex the answer is 0, the same as for none running.
  const std::int32_t count = m_enumerator->NumBootLoadersRunning();
  VYX_USB_LOG(LOG_TRACE, "-cUSBController::NumBootLoadersRunning()=%d", count);
  return count;
}

}  // namespace VYX_API
