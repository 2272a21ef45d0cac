#pragma once
// The auxiliary-data monitor of the Bexel/Cazmir family: polls the
// instrument's auxiliary reply (battery and charger state, board
// temperatures, diagnostic ADC readings, GNSS receiver text and 1PPS time
// stamps) every 100 ms on a thread of its own and keeps the decoded items in
// small per-key queues (AuxDataDecoders.h), from which the device manager's
// readers and the GNSS handler take them.
//
// The device manager creates one with the product objects of a Bexel/Cazmir
// connection, starts it after connect when the start-at-connect flag is set
// and stops it at disconnect; Start and Stop come from paths that do not
// overlap. GetAuxData, Clear and ClearAll may be called from any thread
// while the poll thread runs.
//
// A poll that fails (a failed or short USB read, an error raised while
// reading or decoding) drops its message; each kind of failure is logged
// once until a poll succeeds again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/AuxDataDecoder.h"
#include "api/hardware/AuxDataMessage.h"

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class cUSBControlBase;

class DEVICE_EXPORT AuxMonitor {
 public:
  static constexpr std::int32_t kPollPeriodMs = 100;

  // usb: the controller the poll reads through (not owned; null: nothing is read).
  explicit AuxMonitor(cUSBControlBase* usb);
  AuxMonitor(const AuxMonitor&) = delete;
  AuxMonitor& operator=(const AuxMonitor&) = delete;

  virtual ~AuxMonitor();
  // Starts the poll thread; nothing while it runs.
  virtual void Start();
  // Ends the poll thread and empties every queue; nothing while stopped.
  virtual void Stop();
  virtual void ClearAll();
  // Empties the queue of key; std::out_of_range "Auxilliary data not found
  // in system monitor" for a key without a decoder.
  virtual void Clear(int key);

  // The oldest item of key's queue (the caller owns it), or null when none is
  // queued; the same range error as Clear for a key without a decoder.
  std::unique_ptr<AuxDataMessage> GetAuxData(int key);

  // One poll: reads the auxiliary reply for the enabled keys and hands it to
  // every decoder in key order. The poll thread runs it once a period; a
  // test may run it itself instead of starting the thread.
  void Poll();

  bool IsRunning() const { return m_running.load(); }
  // The request mask of a poll: bit k for every enabled key.
  std::uint16_t RequestMask() const;
  // The decoder of key, or null.
  AuxDataDecoder* Decoder(int key) const;

  // The process-wide start-at-connect flag (true when the library is loaded).
  static bool GetStartAtConnect();
  static void SetStartAtConnect(bool on);

 private:
  // Kinds of poll failure, each logged once until a poll succeeds.
  enum Failure : unsigned {
    kFailedRead = 1u << 0,   // the controller answered a status other than 0
    kShortReply = 1u << 1,   // fewer words than a reply with no records has
    kRaisedError = 1u << 2,  // an error raised while reading or decoding
  };
  void ThreadMain();
  AuxDataDecoder& DecoderOf(int key) const;
  void NoteFailure(Failure kind, const std::string& text);

  const std::set<std::int32_t> m_enabledKeys;
  std::map<std::int32_t, std::unique_ptr<AuxDataDecoder>> m_decoders;
  std::thread m_thread;
  std::atomic<bool> m_stopRequest{false};
  std::atomic<bool> m_running{false};
  cUSBControlBase* m_usb;  // not owned
  std::int32_t m_periodMs = kPollPeriodMs;
  // Wakes the thread's sleep when a stop is requested.
  std::mutex m_wakeMutex;
  std::condition_variable m_wake;
  unsigned m_loggedFailures = 0;  // poll thread (or the test running Poll) only
};

}  // namespace VYX_API
