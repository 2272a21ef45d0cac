#pragma once
// The instrument's side of the command protocol: takes the bytes of one command bulk-out
// transfer and produces the reply for the command bulk-in endpoint.  It owns the register
// file (with the hooks of the time stamps, profiling, lock status, ADC capture and sensor
// windows), the system and MFC flash, the calibration-configuration blocks, the controller
// log and the auxiliary data.  It parses requests on its own: nothing here is shared with
// the host's packet code.
//
// Requests and replies are 16-bit little-endian words.  Request: w0 sequence, w1 byte count
// (the 0xFFFF terminator included), w2 command, w3... arguments, terminator.  Reply: w0 the
// request's sequence, w1 the reply's byte count, w2 the request's command, w3 status, w4
// auxiliary value, w5... data, then a 0xFFFF terminator.
//
// ReadAux (25) requests all start with w3; the firmware tells them apart as follows:
//   14 bytes with w3 = 0 and w4 = 3,072 or 2,048  -> ADC capture chunk (w5 samples);
//   12 bytes with w3 = 0 and w4 = 768 or 512      -> controller log block;
//   12 bytes otherwise                            -> auxiliary data (w3 item mask,
//                                                    w4 argument).
// An auxiliary request with item mask 0 asks for nothing, so reading it as a log request
// when its argument is 768 or 512 loses nothing.
#include <complex>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/instrument/AlignmentSources.h"
#include "platform/instrument/CalibrationBlocks.h"
#include "platform/instrument/EmulatedModule.h"
#include "platform/instrument/EmulatedGnssReceiver.h"
#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FlashMemory.h"
#include "platform/instrument/FrameGenerator.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/OrlinFrontEndModel.h"
#include "platform/instrument/OrlinIFChannel.h"
#include "platform/instrument/OrlinSynthesizerDecoder.h"
#include "platform/instrument/OrlinTemperatureSensor.h"
#include "platform/instrument/OrlinTuneVoltage.h"
#include "platform/instrument/OrlinVoltageMonitor.h"
#include "platform/instrument/PrbsSources.h"
#include "platform/instrument/ReflectionBridge.h"
#include "platform/instrument/ReferenceOscillator.h"
#include "platform/instrument/RegisterFile.h"
#include "platform/instrument/RegisterSequencer.h"
#include "platform/instrument/SmallChipModels.h"
#include "platform/instrument/SynthesizerDecoder.h"

namespace VYX_API {

class EMULATOR_EXPORT InstrumentFirmware {
 public:
  // Status words of the reply.
  static constexpr std::uint16_t STATUS_OK = 0;
  static constexpr std::uint16_t STATUS_NOT_SUPPORTED = 1;    // command unknown here
  static constexpr std::uint16_t STATUS_BAD_REQUEST = 2;      // layout, count or size wrong
  static constexpr std::uint16_t STATUS_NEEDS_FLASH_MODE = 3; // flash command in run mode
  static constexpr std::uint16_t STATUS_CRC_MISMATCH = 4;     // page CRC does not match
  static constexpr std::uint16_t STATUS_OUT_OF_RANGE = 5;     // page, block or count
  static constexpr std::uint16_t STATUS_BLOCK_ABSENT = 6;     // block header never written
  static constexpr std::uint16_t STATUS_LOCK_TIMEOUT = 29;    // wait for lock timed out

  // Registers with a meaning of their own.
  static constexpr std::uint16_t REG_LOCK_STATUS = 0x16;
  static constexpr std::uint16_t REG_CAPTURE_CONTROL = 0x41;  // bit 15 time-stamp latch, 14 frame id
  static constexpr std::uint16_t REG_FRAME_DESCRIPTOR = 0x43;
  static constexpr std::uint16_t REG_FRAME_ID_LOW = 0x4A;
  static constexpr std::uint16_t REG_TIME_STAMP_0 = 0x4C;     // to 0x4F, lowest word first
  static constexpr std::uint16_t REG_ADC_CAPTURE_CONTROL = 0x71;
  static constexpr std::uint16_t REG_ADC_CAPTURE_STATUS = 0x72;
  static constexpr std::uint16_t REG_LOCK_WAIT_TIME = 0x10CC;  // mailbox 204, µs
  static constexpr std::uint16_t REG_LOCK_TIMEOUT = 0x10CD;    // mailbox 205, µs
  static constexpr std::uint16_t REG_LOCK_WAIT_MASK = 0x10CE;  // mailbox 206: starts the wait
  static constexpr std::uint16_t REG_CENTRE_FREQUENCY = 0x1004;  // scratch-pad double 4 (4 words)
  static constexpr std::uint16_t REG_LARGE_PACKETS = 0x10E8;   // mailbox 232
  static constexpr std::uint16_t REG_BULK_SPI_HEADER = 0x10F5; // mailbox 245
  static constexpr std::uint16_t REG_OVERRIDE_WRITE = 0x10F8;  // mailbox 248
  static constexpr std::uint16_t REG_INLINE_TIME_STAMPS = 0x1100;  // 10 x 4 registers
  static constexpr std::uint16_t REG_PROFILE_COUNT = 0x1200;       // then the 48 MHz stamps
  static constexpr std::uint16_t REG_BATTERY = 0x2400;
  static constexpr std::uint16_t REG_CHARGER = 0x2500;
  // Every bit of the lock-status register 0x16: the lock bits (reference clock 0, LO1 1,
  // LO2 2, TG 3, LO1 VCO 4, LO1 clock 10) and the positions of the Bexel/Cazmir sticky
  // loss-of-lock flags (LO1 5, LO2 6, TG 7, LO1 clock 11).  An Orlin instrument reads
  // its lock status as set; a Bexel/Cazmir instrument models its synthesizers with it.
  static constexpr std::uint16_t LOCKED_ALL = 0x0CFF;
  static constexpr std::uint16_t LOCK_BITS = 0x041F;
  static constexpr std::uint16_t STICKY_BITS = 0x08E0;
  // Reference-clock sticky flag of the Bexel/Cazmir family: bit 0 reads 1 once the
  // reference was lost since the last read, 0 while it stayed locked.
  static constexpr std::uint16_t REG_REFERENCE_STICKY = 0x1B;
  // Reference select of the Bexel/Cazmir family: bit 0 set selects the external reference.
  static constexpr std::uint16_t REG_REFERENCE_SELECT = 0x14;
  // SPI engine: data low, data high, then the chip-select mask written to the control
  // register starts one transfer (bit 15 of the mask asks for a shadow read-back instead).
  static constexpr std::uint16_t REG_SPI_CONTROL = 0x20;
  static constexpr std::uint16_t REG_SPI_DATA_LOW = 0x22;
  static constexpr std::uint16_t REG_SPI_DATA_HIGH = 0x23;
  static constexpr std::uint16_t SPI_READBACK_REQUEST = 0x8000;
  // FPGA serial number, 0x04 (lowest 16 bits) to 0x07 (bits 48 to 56).
  static constexpr std::uint16_t REG_FPGA_SERIAL = 0x04;
  // The project code in register 0x00, read-only: what an instrument of each family
  // reads there (the host checks it before it trusts the board temperature).
  static constexpr std::uint16_t REG_MODEL_IDENTITY = 0x00;
  static constexpr std::uint16_t MODEL_IDENTITY_FAMILY1 = 0x4258;  // Bexel/Cazmir
  static constexpr std::uint16_t MODEL_IDENTITY_ORLIN = 0x4F52;

  // The self-test side of a Bexel/Cazmir board: the FPGA test register (plain storage),
  // the converter-control register whose bit 0 switches the LO1 synthesizer and bit 3 LO2
  // on, and the capture-control bit that replaces the samples by an incrementing count.
  static constexpr std::uint16_t REG_TEST = 0x12;
  static constexpr std::uint16_t REG_CONVERTER_CONTROL = 0x32;
  static constexpr std::uint16_t LO1_SYNTH_ON = 0x0001;
  static constexpr std::uint16_t LO2_ON = 0x0008;
  static constexpr std::uint16_t INCREMENTING_DATA = 0x2000;  // REG_CAPTURE_CONTROL bit 13

  InstrumentFirmware(const InstrumentSpec& spec, EmulatorClock& clock);

  // Carries out one request (the bytes of one OUT transfer) and returns the reply.
  std::vector<std::uint8_t> Execute(const std::uint8_t* request, std::size_t length);
  // Back to the power-on state: registers, mode, run state, capture and log position.
  // Flash, MFC flash and calibration blocks keep their contents.
  void PowerOn();

  RegisterFile& Registers() { return m_registers; }
  FlashMemory& SystemFlash() { return m_systemFlash; }
  FlashMemory* MfcFlash() { return m_mfcFlash.get(); }
  CalibrationBlocks& Blocks() { return m_blocks; }
  // Temperature sensors, monitor ADCs, reference counter and IF ADC.
  SmallChipModels& SmallChips() { return m_smallChips; }
  // The GNSS receiver behind registers 0x60-0x62 (Bexel/Cazmir instruments only; the
  // registers of an Orlin instrument are plain storage).
  EmulatedGnssReceiver& GnssReceiver() { return m_gnss; }

  bool FlashMode() const { return m_flashMode; }
  bool Running() const { return m_running; }
  std::uint16_t Gpio22() const { return m_gpio22; }
  // Largest packet the firmware accepts and sends: 3,072 bytes when register 0x10E8 is
  // non-zero, else 1,024.
  std::size_t MaxPacketBytes();
  // The sample counter: 112 ticks per microsecond of the clock, as far as
  // the reference oscillator keeps time.
  std::uint64_t SampleTicks() const { return m_refOsc.TicksAt(m_clock.NowUs()); }
  ReferenceOscillator& RefOscillator() { return m_refOsc; }
  std::uint32_t FrameId() const { return m_frames.FrameId(); }
  // The data stream: frames become due at the live rate (8,178 samples at 112 MS/s each)
  // from the Run command on; frames of a run not fetched before Stop are dropped.
  FrameGenerator& Frames() { return m_frames; }
  std::uint64_t FramesAvailable() const;
  // Clock time (µs) at which `frames` more frames than fetched so far are complete;
  // UINT64_MAX while stopped.
  std::uint64_t FramesDueUs(std::size_t frames) const;
  // The centre frequency the host tuned to: scratch-pad double 4 (Hz; 0 until written).
  // On a Bexel/Cazmir instrument the RF tones of the signal model in ADC counts are placed
  // from it, frame by frame (an Orlin tuning writes no such centre).
  double CentreFrequency() const;
  // Writes the next frame, stamped with the frame-descriptor register, once the
  // settings the sequencer holds for it have taken effect.  While the
  // capture-control register's INCREMENTING_DATA bit is set its samples are the FPGA's
  // incrementing count; while the IF ADC's test pattern is 5, its checkerboard (both kinds).
  void NextFrame(std::uint8_t* out);
  // The write packets' items still waiting for their place in the frame
  // stream (RegisterSequencer): while a run is active, the items after a
  // wait (a pause, a frame count, a sync-timer reset) in a packet take effect
  // at that point of the stream, and a packet arriving meanwhile queues
  // behind them; such packets start with the frame in progress when they
  // arrive.  A packet without a wait, arriving while nothing waits, takes
  // effect at once.
  const RegisterSequencer& Sequencer() const { return m_sequencer; }
  // The reference oscillator's tune voltage follows its DAC (Bexel/Cazmir): volts per
  // code, by default 3 V over the DAC's range.  It reaches channel 3 of the second
  // monitor ADC (window 0x2100) through the board's 1:2 divider, ratiometric to the
  // monitor's supply, from the host's first DAC write on (before it, the channel reads
  // its raw knob).  0 leaves the channel to its knob.
  void SetTuneVoltsPerCode(double volts) { m_tuneVoltsPerCode = volts; }
  double TuneVoltsPerCode() const { return m_tuneVoltsPerCode; }
  static constexpr unsigned TUNE_VOLTAGE_CHANNEL = 3;
  static constexpr double TUNE_VOLTAGE_SPAN = 3.0;
  // Fault switch: these bits of the test register's read-back are flipped.
  void SetTestRegisterFlip(std::uint16_t bits) { m_testRegisterFlip = bits; }
  // The lock waits the host asked for (mailbox 206), with the frequencies the synthesizers
  // were programmed to then (0 where not decoded) and the lock bits that failed the wait.
  struct LockWait {
    std::uint16_t mask = 0;
    double lo1Hz = 0.0;
    double lo1ClockHz = 0.0;
    double lo2Hz = 0.0;
    double tgHz = 0.0;
    std::uint16_t unlocked = 0;
  };
  static constexpr std::size_t MAX_LOCK_WAITS_KEPT = 1u << 16;
  const std::vector<LockWait>& LockWaits() const { return m_lockWaits; }
  void ClearLockWaits() { m_lockWaits.clear(); }
  // Fault switch: a synthesizer (its lock bit: LO1 0x0002, LO2 0x0004, TG 0x0008, LO1 clock
  // 0x0400) does not lock while programmed within [lowHz, highHz]; a lock wait naming it
  // then fails with that bit.
  void AddUnlockedRange(std::uint16_t lockBit, double lowHz, double highHz);
  void ClearUnlockedRanges() { m_unlockedRanges.clear(); }
  // The LO frequencies the synthesizers were programmed to, read back from their words:
  // a Bexel/Cazmir board's (ProgrammedLoPlan) and an Orlin board's (OrlinLoPlan).
  SynthesizerDecoder::LoPlan ProgrammedLoPlan() const { return m_synth.Plan(m_registers); }
  OrlinSynthesizerDecoder::LoPlan OrlinLoPlan() const { return m_orlinSynth.Plan(); }
  // The frequency at the tracking generator's synthesizer output, read back from its words
  // (Bexel/Cazmir boards), and the output power (dBm) they select; false while that
  // register was never written.
  SynthesizerDecoder::Reading ProgrammedTgOutput() const { return m_synth.TgOutput(); }
  // The VCO read-back of LO1's and the tracking generator's ADF5355 (Bexel/Cazmir
  // boards): setting the start bit of register 0x37 (bit 4 LO1, bit 5 TG) latches the
  // 32-bit read-back word into 0x38/0x39 (LO1) or 0x3A/0x3B (TG), low word first.  The
  // word is the one the chip's register 10 selects: core and band (core in bits 30:28,
  // band in 27:20) or bias (bits 23:20); 0 while the chip's frequency or the selection is
  // unknown.  The settings follow from the synthesizer's output frequency by this
  // emulator's own rule (VcoSettingAt): with M the frequency in whole MHz (rounded),
  // core = (M / 1000) mod 4 (the chip has four cores), band = M mod 256,
  // bias = (M / 256) mod 16.  A frequency
  // and its neighbours within half a MHz therefore read the same settings.
  static constexpr std::uint16_t REG_VCO_READBACK_START = 0x37;
  static constexpr std::uint16_t LO1_VCO_READBACK_START = 0x0010;
  static constexpr std::uint16_t TG_VCO_READBACK_START = 0x0020;
  static constexpr std::uint16_t REG_LO1_VCO_READBACK = 0x38;
  static constexpr std::uint16_t REG_TG_VCO_READBACK = 0x3A;
  struct VcoSetting {
    std::uint8_t core = 0;
    std::uint8_t band = 0;
    std::uint8_t bias = 0;
  };
  static VcoSetting VcoSettingAt(double hz);
  // The read-back word of a chip programmed to `output`, for the selection `select`.
  static std::uint32_t VcoReadbackWord(const SynthesizerDecoder::Reading& output, std::uint32_t select);
  bool ProgrammedTgPowerDbm(double* dbm) const { return m_synth.TgOutputPowerDbm(dbm); }
  // The front end's settings now: a Bexel/Cazmir board's (FrontEnd) and an Orlin board's
  // (OrlinFrontEnd).
  // A stuck RF attenuator (SetStuckRFAttenuatorDb) shows its stuck attenuation here.
  FrontEndModel::Settings FrontEnd() const;
  OrlinFrontEndModel::Settings OrlinFrontEnd() const { return m_orlinFrontEnd.Read(m_registers); }
  // The front end's nominal gain from the input to the ADC now (dB), by the instrument's
  // kind.
  double FrontEndGainDb() const;
  // Where an input at rfHz lands in the ADC band through the programmed plan, by the
  // instrument's kind.
  FrontEndModel::Placement PlaceInput(double rfHz) const;
  // The Orlin board's temperature sensor (its temperature is a test knob).
  OrlinTemperatureSensor& TemperatureSensor() { return m_orlinTemperature; }
  // Test call (Orlin): dB added to the front end's gain while `band` is in use (0 the LF
  // path, 1 to 8 the preselector's bands).
  void SetBandGainOffsetDb(int band, double dB);
  // Test calls (Orlin), kept over a reboot, from the next frame on: the IF response tilt
  // of a first IF (dB per MHz of first-IF distance from the filter centre), which every
  // signal of the RF path takes; the internal noise source's response and its drift on a
  // first IF (OrlinIFChannel).  All 0 dB until set.
  void SetOrlinIFTiltDbPerMHz(bool firstIFHigh, double dBPerMHz);
  void SetOrlinNoiseResponse(bool firstIFHigh, std::vector<OrlinIFChannel::ResponsePoint> points);
  void SetOrlinNoiseDrift(bool firstIFHigh, std::vector<OrlinIFChannel::ResponsePoint> points);
  // Test call (Orlin): stores the block 6 that describes the tilt of both first IFs
  // (OrlinIFChannel::TiltBlockPayload), as a factory calibration would have; the host
  // reads it at its next connect.
  void WriteOrlinIFTiltBlock();
  const OrlinIFChannel& OrlinIF() const { return m_orlinIF; }
  // The Orlin board's supply monitor (its input voltages are test knobs).
  OrlinVoltageMonitor& VoltageMonitor() { return m_orlinVoltage; }
  // The reference oscillator's tuning voltage on the monitor's channel 6 (Orlin; off
  // until a test switches it on).
  OrlinTuneVoltage& TuneVoltage() { return m_orlinTune; }
  // Test calls (Orlin) of the self tests' faults, kept over a reboot, from the next
  // frame or register read on:
  // - the front end's element gains in place of the board revision's level constants
  //   (OrlinFrontEndModel::SetLevelConstants);
  // - an element stuck: it no longer follows its control (OrlinFrontEndModel::SetStuck);
  // - the noise source dead: switched on, it sends nothing;
  // - a lock fault: the lock bit `lockBit` (LO1 0x0002, LO2 0x0004) of register 0x16 (and
  //   of a lock wait) reads clear while that synthesizer's words decode to a frequency
  //   above aboveHz; NaN removes the fault.  SetLockStatus still clears bits on its own.
  void SetOrlinLevelConstants(const OrlinFrontEndModel::LevelConstants& levels);
  void SetOrlinElementStuck(OrlinFrontEndModel::Element element, bool stuck);
  void SetOrlinNoiseSourceDead(bool dead);
  void SetOrlinLockFaultAbove(std::uint16_t lockBit, double aboveHz);
  // Test call: these bits of the converter's checkerboard words are flipped (a data line
  // fault; 0, the default, none).
  void SetTestPatternFlip(std::uint16_t bits);
  // Test call (Bexel/Cazmir): the IF channel's gain tilt, dB per MHz about the IF centre
  // (FrontEndModel::TiltDb), for every signal of the input from the next frame on; 0
  // until set, and kept over a reboot.
  void SetIFGainTiltDbPerMHz(double dBPerMHz);
  // Test calls (Bexel/Cazmir), kept over a reboot: dB added to the internal alignment
  // sources' levels (0 until set); the RF attenuator stuck at dB whatever its words say
  // (a NaN, the state until set, frees it).  Both take effect with the next frame.
  void SetAlignmentSourceOffsetDb(double dB);
  void SetStuckRFAttenuatorDb(double dB);
  double IFGainTiltDbPerMHz() const { return m_ifTiltDbPerMHz; }
  // The signals at the RF input in physical units (the description's dBm tones; a test
  // may replace them).  Each frame carries them where the front end places them, at the
  // level its nominal gain gives.  On a Bexel/Cazmir instrument: through the decoded
  // plan, or, while the plan cannot be decoded, at the digital IF plus their distance
  // from the centre frequency (as the tones in ADC counts); while the calibration
  // routing puts an internal alignment source on the input (AlignmentSources), the
  // frames carry that source, placed the same way, and none of the RF input's signals
  // (neither these, nor the tones in ADC counts, nor the built-in IF test tone); so do
  // the internal PRBS sources' combs (PrbsSources) while the routing puts one there.  On an
  // Orlin instrument: through the decoded plan only, as its tones in ADC counts too (at
  // their counts).
  void SetInputTones(std::vector<InstrumentSpec::InputTone> tones);
  // Test call (Bexel/Cazmir with a tracking generator): the load at the RF port behind
  // the reflection bridge (ReflectionBridge), from the next setting on; the description's
  // load (matched unless it says otherwise) until then, kept over a reboot.  While the
  // generator is enabled its tone reaches the receiver input through the path the bridge
  // fields select, at the frequency its synthesizer words decode to (high band: the
  // synthesizer's output; low band: its distance from LO1) and the level of word 25;
  // fields written after a sequencer wait switch the path at their sample, inside a frame.
  void SetReflectionLoad(ReflectionBridge::Load load);
  ReflectionBridge::Load ReflectionLoad() const { return m_bridgeLoad; }
  // The generator's tone at the receiver input now: its RF frequency (Hz), and its complex
  // amplitude relative to a 0 dBm sine at the input (false: none, or no frequency decoded).
  bool GeneratorAtInput(double* rfHz, std::complex<double>* amplitude) const;
  const std::vector<InstrumentSpec::InputTone>& InputTones() const { return m_inputTones; }
  // Bulk SPI words received through 0x10F5 packets, in order ((high << 16) | low).
  const std::vector<std::uint32_t>& BulkSpiWords() const { return m_spiWords; }
  // Single SPI transfers started through the control register, per chip-select mask, in
  // order ((data high << 16) | data low); empty for a mask never selected.
  const std::vector<std::uint32_t>& SpiTransfers(std::uint16_t chipSelectMask) const;
  // Every chip-select mask of a single transfer since power-on, in the order they came.
  const std::vector<std::uint16_t>& SpiSelectOrder() const { return m_spiSelectOrder; }
  // Commands received since power-on, in order (refused ones included); the most recent
  // 32,768 to 65,536 of them.
  const std::vector<std::uint16_t>& CommandHistory() const { return m_history; }

  // Test knobs.
  void SetPostCodes(std::vector<std::uint16_t> codes) { m_postCodes = std::move(codes); }
  // The synthesizers' lock state (the fault switch): on an Orlin instrument the value
  // register 0x16 reads; on a Bexel/Cazmir instrument the lock bits of LOCK_BITS (the
  // sticky positions are ignored), and every lock bit that turns clear raises its
  // sticky flag.
  void SetLockStatus(std::uint16_t bits);
  // The lock state last set (SetLockStatus), without the sticky flags.
  std::uint16_t LockStatus() const { return m_lockStatus; }
  void SetLockTimeUs(std::uint16_t us) { m_lockTimeUs = us; }
  // Fault switch: the next `waits` waits for lock time out whatever the lock model says
  // (status 29 with the whole mask waited for), after which the lock model answers again.
  void FailNextLockWaits(unsigned waits) { m_failLockWaits = waits; }
  void SetRequireFlashMode(bool on) { m_requireFlashMode = on; }
  void SetRdPagesByteSwap(bool on) { m_rdPagesSwap = on; }
  // Polls of register 0x72 that answer "waiting for trigger" after a capture is armed.
  void SetAdcTriggerPolls(int polls) { m_adcTriggerPolls = polls; }
  // What register 0x00 reads from now on (and after a reboot); writes never change it.
  void SetModelIdentity(std::uint16_t value);
  // The payload of the battery record (key 1) of every auxiliary reply from now on:
  // power-source flags (bit 0 external power, bit 1 battery reporting), charge percent,
  // smart-battery status, temperature (0.1 K) and three more battery words.
  void SetBatteryRecord(std::vector<std::uint16_t> words) { m_batteryRecord = std::move(words); }
  void AppendLog(const std::string& text) { m_log += text; }

 private:
  using Words = std::vector<std::uint16_t>;
  struct Reply {
    std::uint16_t status = STATUS_OK;
    std::uint16_t aux = 0;
    Words data;
  };

  void InstallHooks();
  // Where the next frame of the run begins (sample ticks of the run).
  std::uint64_t NextFrameTick() const;
  // Frames of the run handed out so far (those made ahead and kept not counted).
  std::uint64_t FramesDelivered() const { return m_frames.FramesThisRun() - m_aheadFrames; }
  // While frames flow: the frames complete by now are made with the settings
  // in force while they were taken (kept until they are fetched), and the
  // settings whose time has come take effect, so that a command sees the
  // instrument as it is now and a packet takes effect from the frame in
  // progress on.
  void CatchUp();
  // Makes the next frame of the stream (what NextFrame hands out when none was made ahead).
  void MakeFrame(std::uint8_t* out);
  // Carries out write-packet items: register writes (with their hooks) and raw bulk-SPI words.
  void ApplyWrites(const std::vector<RegisterSequencer::Item>& items);
  // Everything the sequencer still holds, at once (the end of a run).
  void CompleteSequencedWrites();
  // Bexel/Cazmir lock model: what 0x16 reads now (without clearing anything), and the
  // bits of mask that keep a wait-for-lock from succeeding.
  std::uint16_t LockStatusNow() const;
  // Whether the reference clock is locked now: the internal one unless the fault switch
  // clears lock bit 0, the external one only when connected and its lock time has passed.
  bool ReferenceLockedNow() const;
  std::uint16_t UnlockedOf(std::uint16_t mask) const;
  // The sticky positions of the lock bits that are clear in live.
  static std::uint16_t StickyOfLost(std::uint16_t lost);
  Reply Dispatch(std::uint16_t command, const Words& w, std::size_t byteCount);
  Reply ReadRegisters(const Words& w);
  Reply WriteRegisters(const Words& w, bool overrideCommand);
  Reply WriteGpio(const Words& w);
  Reply WritePage(const Words& w, FlashMemory* flash);
  Reply ReadPage(const Words& w, FlashMemory* flash);
  Reply ReadPages(const Words& w);
  Reply Erase(const Words& w, FlashMemory* flash);
  Reply BlockCommand(std::uint16_t command, const Words& w);
  Reply ReadAux(const Words& w, std::size_t byteCount);
  Reply AuxData(std::uint16_t mask);
  Reply LogBlock(bool first);
  Reply AdcChunk(bool freeRunFirst, std::uint16_t samples);
  void RecordProfile(std::size_t items);
  // Signals at a Bexel/Cazmir front end's input at their ADC frequencies and levels now.
  std::vector<FrameGenerator::Tone> PlacedInputTones(const std::vector<InstrumentSpec::InputTone>& inputs) const;
  // The input's tones with the generator's tone through the bridge.
  std::vector<FrameGenerator::Tone> PlacedBexelInput() const;
  // Whether every item of a stretch is one that takes effect at its sample (the bridge
  // and path switches, sequencer waits and markers).
  static bool SampleTimed(const std::vector<RegisterSequencer::Item>& items);
  // The scratch-pad double whose four words start at `first`, lowest word first.
  double ScratchPadDouble(std::uint16_t first) const;
  // Marker writes (mailbox 213) of a packet stamp their slots: at their sequencer ticks
  // (ticks, run-relative) or, without them, now.
  void StampMarkers(const std::vector<RegisterSequencer::Item>& items, const std::vector<std::uint64_t>* ticks);
  // An Orlin instrument's: its input tones and its tones in ADC counts.
  std::vector<FrameGenerator::Tone> PlacedOrlinTones() const;
  // An Orlin instrument's noise source through the front end now (the shaping taps; empty
  // while it reaches nothing).
  std::vector<float> PlacedOrlinNoise() const;
  // A Bexel/Cazmir internal PRBS comb through the front end now.
  FrameGenerator::PeriodicSignal PlacedComb(PrbsSources::Comb comb);
  bool IsFlashCommand(std::uint16_t command) const;
  static std::size_t ExpectedWords(std::uint16_t command, const Words& w, std::size_t byteCount);

  InstrumentSpec m_spec;
  bool m_orlin;  // the kind's chips and front end
  EmulatorClock& m_clock;
  RegisterFile m_registers;
  FlashMemory m_systemFlash;
  std::unique_ptr<FlashMemory> m_mfcFlash;
  CalibrationBlocks m_blocks;
  SmallChipModels m_smallChips;
  EmulatedModule m_module;

  bool m_flashMode = false;
  bool m_running = false;
  bool m_requireFlashMode = true;
  bool m_rdPagesSwap = false;
  std::uint16_t m_gpio22 = 0;
  std::uint16_t m_lockStatus = LOCKED_ALL;
  unsigned m_failLockWaits = 0;
  bool m_stickyLockModel = false;  // the Bexel/Cazmir lock model
  std::uint16_t m_stickyFlags = 0;  // raised loss-of-lock flags, cleared by a read
  // The lock bits with the synthesizers that are switched off (once the host switched them
  // on) or set up not to lock taken out.
  std::uint16_t EffectiveLockBits() const;
  bool m_lo1EnableSeen = false;
  bool m_lo2EnableSeen = false;
  std::uint16_t m_testRegisterFlip = 0;
  double m_tuneVoltsPerCode = 0.0;
  // The tune voltage of the DAC's code into its monitor channel.
  void UpdateTuneVoltage();
  std::vector<LockWait> m_lockWaits;
  struct UnlockedRange {
    std::uint16_t lockBit;
    double lowHz;
    double highHz;
  };
  std::vector<UnlockedRange> m_unlockedRanges;
  bool m_referenceLost = false;     // the reference-clock sticky flag
  bool m_extRefSelected = false;    // register 0x14 bit 0
  std::uint64_t m_extRefSelectedUs = 0;  // clock time of the last select
  std::map<std::uint16_t, std::vector<std::uint32_t>> m_spiTransfers;
  std::vector<std::uint16_t> m_spiSelectOrder;
  std::uint16_t m_lockTimeUs = 40;
  FrameGenerator m_frames;
  RegisterSequencer m_sequencer;
  // Frames made ahead of their fetch by CatchUp: a ring of whole frames.
  static constexpr std::size_t MAX_AHEAD_FRAMES = 256;
  std::vector<std::uint8_t> m_ahead;
  std::size_t m_aheadFirst = 0;   // the oldest one's place in the ring
  std::size_t m_aheadFrames = 0;
  std::uint64_t m_runStartUs = 0;
  std::uint64_t m_runStartTick = 0;
  ReferenceOscillator m_refOsc;
  std::vector<std::uint16_t> m_postCodes;
  std::vector<std::uint32_t> m_spiWords;
  std::vector<std::uint16_t> m_history;
  std::vector<std::uint64_t> m_arrivals;  // sample ticks of the last ten packets, newest first
  // Inline slots a sequencer marker wrote: its stamp (sample ticks), in place of the arrival.
  std::vector<std::uint64_t> m_markerStamps;
  std::vector<bool> m_markerWritten;
  ReflectionBridge::Load m_bridgeLoad = ReflectionBridge::Load::Matched;
  std::vector<std::uint16_t> m_profile;   // N, then the stamps
  std::string m_log;
  std::size_t m_logPosition = 0;
  int m_adcTriggerPolls = 0;
  int m_adcPollsLeft = 0;
  bool m_adcArmed = false;
  std::uint16_t m_adcStatus = 0;
  std::size_t m_adcSize = 1024;
  std::size_t m_adcPosition = 0;
  std::uint64_t m_gnssSecondSent = 0;
  std::uint16_t m_modelIdentity = 0;
  std::vector<std::uint16_t> m_batteryRecord{0x0003, 87, 0x00C0, 2982, 12100, 500, 4200};
  EmulatedGnssReceiver m_gnss;
  SynthesizerDecoder m_synth;
  FrontEndModel m_frontEnd;
  OrlinSynthesizerDecoder m_orlinSynth;
  OrlinFrontEndModel m_orlinFrontEnd;
  OrlinTemperatureSensor m_orlinTemperature;
  OrlinIFChannel m_orlinIF;
  OrlinVoltageMonitor m_orlinVoltage;
  OrlinTuneVoltage m_orlinTune;
  bool m_orlinNoiseDead = false;
  double m_orlinLo1UnlockAboveHz = std::numeric_limits<double>::quiet_NaN();
  double m_orlinLo2UnlockAboveHz = std::numeric_limits<double>::quiet_NaN();
  // What an Orlin board's register 0x16 reads now: the lock state with the lock faults.
  std::uint16_t OrlinLockStatusNow() const;
  std::vector<InstrumentSpec::InputTone> m_inputTones;
  bool m_alignmentSources = false;  // the Bexel/Cazmir internal CW and PRBS sources
  PrbsSources m_prbsSources;
  double m_alignmentOffsetDb = 0.0;
  double m_stuckRFAttenuationDb = std::numeric_limits<double>::quiet_NaN();
  double m_ifTiltDbPerMHz = 0.0;
  // An Orlin instrument's tones in ADC counts (placed with its input tones).
  std::vector<InstrumentSpec::RfTone> m_countTones;
  // Write packets, SPI transfers and module switch writes seen, and the count the placed
  // tones were made at.
  std::uint64_t m_settingWrites = 0;
  std::uint64_t m_placedAt = ~std::uint64_t{0};
};

}  // namespace VYX_API
