#pragma once
// The command channel to the instrument's USB controller.  Every command goes
// through xferPacket: the request is built as a USBCommandPacket, sent on the
// command bulk-out endpoint, the reply read from the command bulk-in endpoint
// and checked against the request (sequence number, command, status).  On
// top of it: register reads and writes (the register layer cuts its lists to
// RegistersPerPacket() items), version and self-test queries, the 3.3 V
// enable, the calibration-block read, and the device search, connection,
// reboot and removal notice.
//
// The device manager creates one controller per manager; the device search
// builds a temporary one.  Any thread may call it: every public operation
// holds the named inter-process mutex "QVN_USB_CAPTURE" (re-entrant for its
// owner thread) for its whole run, which also serialises all processes
// sharing the bus.  Nothing throws out of it; failures return false or a
// status code and are logged in the shared log.
//
// The virtual operations continue the order of cUSBControlBase (the
// simulated controller replaces some of them).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/RegisterEntry.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/manager/ReturnStatus.h"
#include "api/usb/Producer.h"
#include "api/usb/StreamingParameters.h"
#include "api/usb/USBCommandPacket.h"
#include "api/usb/UsbKitDataEndpoint.h"
#include "api/usb/UsbSearchEntry.h"
#include "api/usb/UsbWaitClock.h"
#include "api/usb/cUSBControlBase.h"
#include "api/usb/cUsbController.h"
#include "api/usb/cUsbDevice.h"
#include "devices/common/DeviceExport.h"
#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API {

class DataManagerBase;
class GlobalMutex;

class DEVICE_EXPORT cUSBController : public cUSBControlBase {
 public:
  // Packet sizes and the register items they carry.
  static constexpr std::int32_t USB_MSG_SIZE = 1024;
  static constexpr std::int32_t USB_MSG_SIZE_LARGE = 3072;
  static constexpr std::int64_t REGS_PER_PACKET = 253;
  static constexpr std::int64_t REGS_PER_PACKET_LARGE = 765;
  // Entries Search lists at most.
  static constexpr std::size_t kMaxSearchEntries = 20;
  // Reboot: pause after the request, then poll for the device's return.
  static constexpr std::uint32_t REBOOT_SETTLE_MS = 3000;
  static constexpr std::uint32_t REBOOT_POLL_MS = 100;
  static constexpr std::uint64_t REBOOT_TIMEOUT_MS = 30000;

  // Product families (ProductFamily()).
  static constexpr std::int32_t FAMILY_ORLIN = 0;
  static constexpr std::int32_t FAMILY_BEXEL = 1;
  static constexpr std::int32_t FAMILY_OTHER = 3;

  // Command numbers.
  enum Command : std::uint16_t {
    CMD_RUN = 1,
    CMD_STOP = 2,
    CMD_GET_REV = 3,
    CMD_RD_REG = 4,
    CMD_WR_REG = 5,
    CMD_WR_FLASH = 6,
    CMD_RD_FLASH = 7,
    CMD_ER_SECT = 10,
    CMD_MODE = 11,
    CMD_WR_GPIO = 13,
    CMD_WR_BK_HDR = 16,
    CMD_RD_BK_HDR = 17,
    CMD_WR_BK_DTA = 18,
    CMD_RD_BK_DTA = 19,
    CMD_ER_BK_DTA = 20,
    CMD_ECHO = 22,
    CMD_GET_POST = 23,
    CMD_READ_AUX = 25,
    CMD_MFC_ER_FL = 26,
    CMD_MFC_WR_FL = 27,
    CMD_MFC_RD_FL = 28,
    CMD_RD_PAGES = 29,
    CMD_WR_REG_OV = 30,
  };

  // Flash selectors: the module's flash, or (any other value) the system flash.
  static constexpr std::int32_t FLASH_SYSTEM = 0;
  static constexpr std::int32_t FLASH_MFC = 1;
  // Pages one multi-page read carries at most (a 3,072-byte reply).
  static constexpr std::int32_t MAX_READ_PAGES = 11;
  // Command-endpoint time-outs around page and erase commands.
  static constexpr std::uint32_t FLASH_PAGE_TIMEOUT_MS = 10000;
  static constexpr std::uint32_t FLASH_ERASE_TIMEOUT_MS = 250000;
  // The longest wait for one diagnostic data read (a frame group's).
  static constexpr std::uint32_t DEBUG_DATA_TIMEOUT_MS = 4000;
  // The module's serial number: page 2,048 of the module flash, in sub-sector 128.
  static constexpr std::int32_t MFC_SERIAL_PAGE = 2048;
  static constexpr std::int32_t MFC_SERIAL_SUBSECTOR = 128;
  // The controller log's text, at most (two bytes are kept back).
  static constexpr std::size_t LOG_TEXT_BYTES = 20000;

  // Special register addresses inside a write list.
  static constexpr std::uint32_t REG_BULK_SPI_HEADER = 0x10F5;  // low byte: raw items that follow
  static constexpr std::uint32_t REG_WAIT_LOCK = 0x10CE;        // makes a wait-for-lock packet
  static constexpr std::uint32_t REG_NO_OVERRIDE = 0x10BC;      // keeps the packet on command 5
  static constexpr std::uint32_t REG_LARGE_PACKETS = 0x10E8;
  static constexpr std::uint32_t REG_OVERRIDE_WRITE = 0x10F8;
  static constexpr std::uint32_t REG_PROFILE_COUNT = 0x1200;

  // owner: the device manager (null for the controller of a search or reset).
  // params: the stream source of the producer; shared: the manager's record
  // that the producer and its consumers share (not owned; null for a search
  // or reset, whose producer then never runs a thread of its own).
  // backend: the USB device kit backend (null: the process's backend, chosen
  // from the environment); clock: the time source of the reboot wait.
  // Creates the producer, opens the first device and, unless
  // OPT_MINIMAL_CONNECT is set, sends Echo and reads the nomenclature from
  // calibration block 0.
  cUSBController(DataManagerBase* owner, const StreamingParameters& params, ConsumerSharedState* shared,
                 std::shared_ptr<UsbKitBackend> backend = nullptr, UsbWaitClock clock = UsbWaitClock::Steady());
  // A live-stream controller without shared state: the device search's and reset's.
  explicit cUSBController(DataManagerBase* owner, std::shared_ptr<UsbKitBackend> backend = nullptr,
                          UsbWaitClock clock = UsbWaitClock::Steady());
  ~cUSBController() override;

  // --- cUSBControlBase ---
  // length: in, buffer's capacity in bytes; out, the block's size.  Brackets
  // the read with flash mode (3006 / 3007 when a switch fails).
  ReturnStatus CalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) override;
  // Brackets the write with flash mode (3006 / 3007 when a switch fails).
  ReturnStatus CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) override;
  // One auxiliary-data reply (ReadAux with the item mask and argument): words
  // receives the reply's words from its first, the presence mask in word 6 and
  // the records from word 7; empty when the transfer failed (logged).  0.
  ReturnStatus ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                  std::vector<std::uint16_t>& words) override;
  // The ten 64-bit inline time stamps of registers 0x1100-0x1127; 0 or 3004.
  ReturnStatus ReadInlineTimestamps(std::vector<std::uint64_t>& values) override;
  // buffer: samples entries (1,024 ... 8,192), filled only when the capture has
  // triggered; 0 (also while it waits for its trigger), 302 or 3004.
  ReturnStatus GetCaptureADCData(std::int16_t* buffer, std::int32_t samples, std::uint16_t* status, bool freeRun,
                                 bool reset) override;
  bool GetDeviceNomenclature(std::wstring& out, bool cached) override;
  bool GetSerialNumber(std::wstring& out) override;
  bool GetProduct(std::wstring& out) override;
  void UpdateDeviceNomenclature() override;
  // The controller log written to "FX3LOG_<local time>.txt" in the engineering folder;
  // true when the file could be written.
  bool SaveFX3Log() override;

  // --- controller slots ---
  // Known models (or the most-recently-used instrument), at most 20 entries.
  virtual void Search(std::vector<UsbSearchEntry>& out);
  virtual void SearchAvailableFX3Devices(std::vector<UsbSearchEntry>& out);
  // 0 connected, 1 open failed or not an instrument, 2 not on a USB 3 link.
  virtual std::int32_t Connect(std::int32_t deviceIndex);
  // False when the device is closed afterwards.
  virtual bool Disconnect();
  virtual bool ResetDeviceOnConnect(std::int32_t deviceIndex);
  virtual bool IsConnected();
  virtual bool Reboot(std::int32_t deviceIndex);
  virtual std::int32_t NumBootLoadersRunning();
  // count and codes non-null; codes: capacity elements.  count receives the
  // codes copied (at most capacity).
  virtual bool GetPOST(std::int32_t* count, std::int32_t* codes, std::int32_t capacity);
  virtual bool GetVersion(std::uint8_t* major, std::uint8_t* minor);
  virtual double GetSampleScaling();
  virtual void SetSampleScaling(double scaling);
  // Open with one retry after a kit reset.
  virtual bool Open(std::int32_t deviceIndex);
  // The is-open state after closing.
  virtual bool Close();
  // The producer's wait-for-IQ flag (fast playback with a skip waits for the
  // IQ block consumer while it is set).
  virtual void SetProducerMode(std::int32_t value);
  // One request and its reply, in place; true on success.  After it the
  // packet's wordCount is the number of reply words copied back.
  virtual bool xferPacket(USBCommandPacket& packet, bool waitLock);
  // CalConfigRead without the flash-mode bracket.
  virtual ReturnStatus _lCalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer);

  // --- commands ---
  // One write packet (command 5, or 30 when the instrument accepts it);
  // items: count register items (address, data; low 16 bits sent).
  bool WriteRegisters(RegisterEntry* items, std::int32_t count);
  // One read packet; each item's value receives the register's value.
  // count 0 sends nothing.
  bool ReadRegisters(RegisterEntry* items, std::int32_t count);
  bool Echo();
  // The instrument's timing of the last packet's count items, in microseconds:
  // one duration per item the instrument stamped, then the whole span.
  // 0, or 3004 when the profiling registers cannot be read or disagree.
  ReturnStatus ReadProfilingData(std::vector<float>& durations, std::int32_t count);
  // The instrument's Run command, then the producer on the data endpoint;
  // the producer is not started when the command fails.
  bool Run();
  // The instrument's Stop command, then the producer stops (its thread idles).
  bool Stop();
  // Whether the producer runs.
  bool GetRunState();
  bool Set3_3VEn(bool on);
  // 1 flash mode, 0 run mode (a Bexel/Cazmir product always receives 1).
  bool ChangeControllerMode(std::int32_t mode);
  bool ReadBlockDataHeader(std::int32_t blockId, std::uint16_t* crc, std::uint32_t* size);
  // words: 128 words of the block's page.
  bool ReadBlockData(std::int32_t blockId, std::int32_t page, std::uint16_t* words);
  bool EraseBlockData(std::int32_t blockId);
  bool WriteBlockDataHeader(std::int32_t blockId, std::uint16_t crc, std::uint32_t size);
  // words: 128 words of the block's page.
  bool WriteBlockData(std::int32_t blockId, std::int32_t page, const std::uint16_t* words);
  // CalConfigWrite without the flash-mode bracket: 302, 3301, 3302, 3305 or 0.
  ReturnStatus _lCalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data);
  void setProduct(std::uint16_t productId);

  // --- flash pages (the caller keeps the controller in flash mode) ---
  // The page CRC carried by a page write: 256 bytes.
  static std::uint16_t PageCrc(const std::uint8_t* page);
  // words: 128 words of the page; 0 or 3419.
  ReturnStatus ReadFlashPage(std::int32_t page, std::uint16_t* words, std::int32_t flash);
  // System flash, large packets only: count (1 to 11) pages into count x 128 words;
  // 0, 302 or 3419.
  ReturnStatus ReadFlashPages(std::int32_t firstPage, std::uint16_t* words, std::int32_t count);
  // bytes: 256.  An erased (all 0xFF) page is not sent; 0 or 3418.
  ReturnStatus WriteFlashPage(std::int32_t page, const std::uint8_t* bytes, std::int32_t flash);
  // Sub-sectors first to last; 0 or 3418.
  ReturnStatus EraseFlashSubSectors(std::int32_t first, std::int32_t last, std::int32_t flash);
  // The module's serial number (at most 127 characters) with its CRC-32; 0, 302 or the
  // erase or write status.
  ReturnStatus SetMFCSerialNumber(const std::string& text);
  // The controller's log (empty, and true, for instruments without one).
  bool GetLog(std::string& text);
  // frames x 8,192 words: the low byte of each 16-bit word of frames read directly
  // from the data endpoint, also written to "test.csv" in the engineering folder.
  ReturnStatus GetDebugData(std::vector<std::uint16_t>& words, std::int32_t frames);

  // --- state read by the register layer and the manager ---
  std::int64_t RegistersPerPacket() const { return m_registersPerPacket; }
  bool IsLargePacket() const { return m_largePacket; }
  bool IsOverrideWrite() const { return m_overrideWrite; }
  bool GetLastLockWaitResult() const { return m_lastLockWaitResult; }
  // The simulated instrument's manager starts it at true (locked).
  void SetLastLockWaitResult(bool locked) { m_lastLockWaitResult = locked; }
  std::uint16_t GetLastLockWaitMask() const { return m_lastLockWaitMask; }
  std::int32_t ProductFamily() const { return m_productFamily; }
  bool IsHighBandModel() const { return m_highBandModel; }
  DataManagerBase* Owner() const { return m_owner; }
  cUsbDevice* Device() { return m_device.get(); }
  // The producer: the manager registers its consumers and reaches the
  // triggers, events and frame statistics through it.
  Producer* GetProducer() { return m_producer.get(); }
  // The log label of a command, e.g. " 4:RdReg  " (" 0:Unknown" outside 1..30).
  static const char* CommandLabel(std::uint16_t command);

 private:
  // Creates the producer for the stream source, then initialize.
  void initialize_Stream(ConsumerSharedState* shared);
  void initialize();
  bool OpenWithRetry(std::int32_t deviceIndex);
  // With OPT_FX3_PROFILE: the items of the packet just sent with their times.
  void LogProfile(const RegisterEntry* items, std::int32_t count, bool writes);
  // Next sequence number (low 16 bits of the counter, which then advances).
  std::uint16_t NextSequence() { return static_cast<std::uint16_t>(m_sequence++); }
  // A request without arguments: command, 0xFFFF.
  bool SimpleCommand(std::uint16_t command, USBCommandPacket& packet);
  static bool IsInstrumentIdentity(std::uint16_t vendorId, std::uint16_t productId);

  std::unique_ptr<Producer> m_producer;
  std::uint32_t m_sequence = 0;
  std::unique_ptr<cUsbDevice> m_device;
  // The data bulk-in endpoint of the device, as the producer's frame source reads it.
  std::unique_ptr<UsbKitDataEndpoint> m_dataEndpoint;
  std::unique_ptr<cUsbController> m_enumerator;
  DataManagerBase* m_owner;
  std::int32_t m_productFamily = FAMILY_OTHER;
  bool m_highBandModel = false;
  bool m_lastLockWaitResult = false;
  std::uint16_t m_lastLockWaitMask = 0;
  bool m_largePacket = false;
  std::int64_t m_registersPerPacket = REGS_PER_PACKET;
  bool m_overrideWrite = false;

  StreamingParameters m_params;
  std::shared_ptr<UsbKitBackend> m_backend;
  UsbWaitClock m_clock;
  GlobalMutex* m_mutex;
  // Bytes of one transfer, either direction; used under the mutex only.
  std::uint8_t m_transfer[USB_MSG_SIZE_LARGE] = {};
};

}  // namespace VYX_API
