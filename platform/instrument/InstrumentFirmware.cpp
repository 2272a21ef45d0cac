/*
 * Answers the host's request packets as an instrument: Execute unpacks the words, checks the
 * framing and hands the command to Dispatch, whose register, flash, block and auxiliary handlers
 * fill a Reply. Register writes go through ApplyWrites, at once or, while streaming, in the
 * sequencer's time, and hooks carry them on to the chip models. MakeFrame turns registers and chip
 * settings into the signals of the next frame. The two sides meet in m_settingWrites: changes that
 * can move a signal raise it, and a frame places its signals again when it differs from
 * m_placedAt.
 */
#include "platform/instrument/InstrumentFirmware.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/instrument/GnssSentences.h"
#include "platform/instrument/InstrumentCrc.h"

namespace VYX_API {

namespace {

constexpr std::uint16_t TERMINATOR = 0xFFFF;
constexpr std::size_t SMALL_PACKET = 1024;
constexpr std::size_t LARGE_PACKET = 3072;
constexpr std::size_t INLINE_SLOTS = 10;
// Mailbox 213: the sequencer's time-stamp marker k stamps inline slot k.
constexpr std::uint16_t MAILBOX_MARKER = 0x10D5;
constexpr std::size_t PROFILE_REGISTERS = 768;
constexpr std::uint16_t PROFILE_TICKS_PER_ITEM = 72;  // 1.5 µs of the 48 MHz counter
constexpr std::size_t LOG_CHUNK = 256;
constexpr std::size_t ADC_MAX_CHUNK = 500;
constexpr std::size_t PAGE_WORDS = 128;
constexpr std::uint16_t AUX_LOG_ID = 9;
constexpr std::uint16_t AUX_ADC_ID = 11;
constexpr std::size_t HISTORY_LIMIT = 65536;
// No clock reading reaches this second, so the first GGA request after power-on gets its sentence
// even within second 0.
constexpr std::uint64_t NO_SECOND = std::numeric_limits<std::uint64_t>::max();

// Low byte first: the bytes 0x34, 0x12 become the word 0x1234.
void PutPage(const std::uint8_t* bytes, std::vector<std::uint16_t>& out) {
  for (std::size_t i = 0; i < PAGE_WORDS; ++i) {
    out.push_back(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
}

// Needs 128 words from index first on. Execute has matched the packet to its command's word count
// by then: a page write has 135 words, with the page in 6 to 133 and the terminator in 134.
void GetPage(const std::vector<std::uint16_t>& w, std::size_t first, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < PAGE_WORDS; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(w[first + i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(w[first + i] >> 8);
  }
}

}  // namespace

InstrumentFirmware::InstrumentFirmware(const InstrumentSpec& spec, EmulatorClock& clock)
    : m_spec(spec),
      m_orlin(spec.kind == InstrumentKind::Orlin),
      m_clock(clock),
      m_systemFlash(spec.SystemFlashBytes()),
      m_smallChips(m_registers, spec.productId == 0x6B0E ? 0x200 : 0x800,  // IF ADC select: Orlin, other
                   spec.mfc),
      m_module(spec),
      m_lockStatus(spec.productId == 0x6B0F ? LOCK_BITS : LOCKED_ALL),
      m_stickyLockModel(spec.productId == 0x6B0F),
      m_refOsc(spec),
      m_modelIdentity(spec.productId == 0x6B0E ? MODEL_IDENTITY_ORLIN : MODEL_IDENTITY_FAMILY1),
      m_gnss(clock),
      m_synth(spec.pcbRevision),
      m_frontEnd(spec),
      m_orlinFrontEnd(spec),
      m_orlinTemperature(m_registers),
      m_orlinVoltage(m_registers),
      m_inputTones(spec.inputTones),
      m_alignmentSources(spec.productId == 0x6B0F) {
  // The tune voltage spans its range over the DAC's codes.
  if (m_refOsc.DacBits() > 0) m_tuneVoltsPerCode = TUNE_VOLTAGE_SPAN / std::ldexp(1.0, m_refOsc.DacBits());
  // Without the module m_mfcFlash stays null, and the flash handlers answer its commands with
  // STATUS_NOT_SUPPORTED. Its size is 2u << 20 bytes, 2 MiB.
  if (spec.mfc) {
    m_mfcFlash = std::make_unique<FlashMemory>(2u << 20, spec.mfcModule == MfcModule::Ghz18RevB
                                                             ? FlashMemory::Programming::ClearsBits
                                                             : FlashMemory::Programming::ReplacesPage);
  }
  if (!spec.bridgeLoad.empty()) ReflectionBridge::LoadOfName(spec.bridgeLoad, &m_bridgeLoad);
  // Naming a tone of either kind clears the model's own tones, so that the frames carry what the
  // spec asks for instead.
  if (!spec.rfTones.empty() || !spec.inputTones.empty()) {
    FrameGenerator::SignalModel model = m_frames.Model();
    model.tones.clear();
    if (m_orlin) {
      // No scratch-pad centre on this board: its front end places them.
      m_countTones = spec.rfTones;
    } else {
      for (const InstrumentSpec::RfTone& tone : spec.rfTones) {
        model.rfTones.push_back(FrameGenerator::Tone{tone.frequencyHz, tone.amplitude, 0.0});
      }
    }
    m_frames.SetModel(model);
  }
  InstallHooks();
  if (spec.productId == 0x6B0F) m_gnss.Attach(m_registers);
  PowerOn();
}

// Whole frames elapsed since the start of the run, less those delivered; a frame still in progress
// is cut off by the division. The comparison keeps the unsigned difference from wrapping when more
// frames were taken than are due.
std::uint64_t InstrumentFirmware::FramesAvailable() const {
  if (!m_running) return 0;
  const std::uint64_t due = (SampleTicks() - m_runStartTick) / FrameGenerator::SAMPLES;
  return due > FramesDelivered() ? due - FramesDelivered() : 0;
}

// The clock time at which the given number of frames beyond those delivered is complete: their end
// is found in sample ticks, then turned into microseconds by the reference oscillator. The largest
// value stands for "not while stopped", and the result is held at or after the start of the run.
std::uint64_t InstrumentFirmware::FramesDueUs(std::size_t frames) const {
  if (!m_running) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t ticks = (FramesDelivered() + frames) * FrameGenerator::SAMPLES;
  return std::max(m_runStartUs, m_refOsc.UsAtTicks(m_runStartTick + ticks));
}

double InstrumentFirmware::CentreFrequency() const {
  // Scratch-pad double 4, lowest word first (the host leaves word 0 unwritten: it carries
  // only the lowest mantissa bits, zero for a whole number of hertz).
  return ScratchPadDouble(REG_CENTRE_FREQUENCY);
}

// Word k supplies bits 16k to 16k + 15, and memcpy reinterprets the pattern as a double without
// breaking the aliasing rules. For example 1e9 is held as the words 0, 0, 0xCD65, 0x41CD, so a
// host that leaves word 0 unwritten still gives exactly 1 GHz.
double InstrumentFirmware::ScratchPadDouble(std::uint16_t first) const {
  std::uint64_t bits = 0;
  for (std::uint16_t word = 0; word < 4; ++word) {
    bits |= static_cast<std::uint64_t>(m_registers.Peek(static_cast<std::uint16_t>(first + word))) << (16u * word);
  }
  double hz = 0.0;
  std::memcpy(&hz, &bits, sizeof hz);
  return hz;
}

void InstrumentFirmware::SetInputTones(std::vector<InstrumentSpec::InputTone> tones) {
  m_inputTones = std::move(tones);
  // A value the write count does not reach, so the next MakeFrame places the new tones even though
  // no register was written.
  m_placedAt = ~std::uint64_t{0};
  // With both lists empty, a board without alignment sources or the Orlin front end skips the
  // placing step in MakeFrame, so the old tones have to be taken out here.
  if (m_inputTones.empty() && m_countTones.empty()) m_frames.SetPlacedTones({});
}

double InstrumentFirmware::FrontEndGainDb() const {
  if (m_orlin) return m_orlinFrontEnd.GainDb(OrlinFrontEnd());
  return FrontEndModel::GainDb(FrontEnd());
}

FrontEndModel::Placement InstrumentFirmware::PlaceInput(double rfHz) const {
  if (m_orlin) return m_orlinFrontEnd.Place(rfHz, OrlinFrontEnd(), OrlinLoPlan());
  return FrontEndModel::Place(rfHz, FrontEnd(), ProgrammedLoPlan());
}

// The stuck attenuation replaces the decoded one here, at the single point from which gain, tone
// placement and combs take their settings, so they agree on the fault. NaN means that the
// attenuator follows its control words.
FrontEndModel::Settings InstrumentFirmware::FrontEnd() const {
  FrontEndModel::Settings settings = m_frontEnd.Read(m_registers);
  if (!std::isnan(m_stuckRFAttenuationDb)) settings.rfAttenuationDb = m_stuckRFAttenuationDb;
  return settings;
}

void InstrumentFirmware::SetAlignmentSourceOffsetDb(double dB) {
  m_alignmentOffsetDb = dB;
  ++m_settingWrites;  // placed again with the next frame
}

void InstrumentFirmware::SetStuckRFAttenuatorDb(double dB) {
  m_stuckRFAttenuationDb = dB;
  ++m_settingWrites;
}

void InstrumentFirmware::SetIFGainTiltDbPerMHz(double dBPerMHz) {
  m_ifTiltDbPerMHz = dBPerMHz;
  ++m_settingWrites;  // the input's signals take the tilt with the next frame
}

FrameGenerator::PeriodicSignal InstrumentFirmware::PlacedComb(PrbsSources::Comb comb) {
  const FrontEndModel::Settings settings = FrontEnd();
  return m_prbsSources.Place(comb, settings, ProgrammedLoPlan(), FrontEndModel::GainDb(settings), m_ifTiltDbPerMHz,
                             CentreFrequency(), m_frames.Model().digitalIFHz);
}

void InstrumentFirmware::SetBandGainOffsetDb(int band, double dB) {
  m_orlinFrontEnd.SetBandGainOffsetDb(band, dB);
  ++m_settingWrites;  // the tones move to their new level with the next frame
}

// Carries each input through the LO plan to its converter frequency and adds gain and tilt in dB
// before the level becomes counts. Inputs that do not pass are left out, so the result can be
// shorter than the list given and does not keep its indices.
std::vector<FrameGenerator::Tone> InstrumentFirmware::PlacedInputTones(
    const std::vector<InstrumentSpec::InputTone>& inputs) const {
  if (inputs.empty()) return {};
  const FrontEndModel::Settings settings = FrontEnd();
  const SynthesizerDecoder::LoPlan plan = ProgrammedLoPlan();
  const double gainDb = FrontEndModel::GainDb(settings);
  const double centre = CentreFrequency();
  std::vector<FrameGenerator::Tone> tones;
  for (const InstrumentSpec::InputTone& input : inputs) {
    const FrontEndModel::Placement placed = FrontEndModel::Place(input.frequencyHz, settings, plan);
    double adcHz = placed.adcHz;
    if (!placed.decoded) {
      // A plan the words do not define: placed from the tuned centre, as the ADC-count
      // tones are.
      if (centre == 0.0) continue;
      // The distance from the tuned centre is kept: a tone 1 MHz above the centre lands 1 MHz
      // above the digital IF.
      adcHz = m_frames.Model().digitalIFHz + (input.frequencyHz - centre);
      // Only 0 to half the sample rate can be shown without aliasing. Written as a negated test so
      // that a NaN frequency is dropped too.
      if (!(adcHz > 0.0 && adcHz < FrontEndModel::SAMPLE_RATE_HZ / 2.0)) continue;
    } else if (!placed.passed) {
      continue;
    }
    const double tiltDb = FrontEndModel::TiltDb(adcHz, settings, m_ifTiltDbPerMHz);
    tones.push_back(FrameGenerator::Tone{adcHz, FrontEndModel::CountsOfDbm(input.levelDbm + gainDb + tiltDb), 0.0});
  }
  return tones;
}

void InstrumentFirmware::SetOrlinIFTiltDbPerMHz(bool firstIFHigh, double dBPerMHz) {
  m_orlinIF.SetTiltDbPerMHz(firstIFHigh, dBPerMHz);
  ++m_settingWrites;
}

void InstrumentFirmware::SetOrlinNoiseResponse(bool firstIFHigh, std::vector<OrlinIFChannel::ResponsePoint> points) {
  m_orlinIF.SetNoiseResponse(firstIFHigh, std::move(points));
  ++m_settingWrites;
}

void InstrumentFirmware::SetOrlinNoiseDrift(bool firstIFHigh, std::vector<OrlinIFChannel::ResponsePoint> points) {
  m_orlinIF.SetNoiseDrift(firstIFHigh, std::move(points));
  ++m_settingWrites;
}

void InstrumentFirmware::WriteOrlinIFTiltBlock() {
  m_blocks.Store(OrlinIFChannel::TILT_BLOCK, m_orlinIF.TiltBlockPayload());
}

// Returns the filter taps that shape the source's noise at the converter. An empty result means no
// noise: the source is off or dead, or an amplifier in its path has no power.
std::vector<float> InstrumentFirmware::PlacedOrlinNoise() const {
  const OrlinFrontEndModel::Settings settings = OrlinFrontEnd();
  if (!OrlinIFChannel::SourceOn(m_registers) || m_orlinNoiseDead) return {};
  // The LF path has no first IF: the source's noise reaches it flat, through its gain.
  if (settings.lfPath) return m_orlinIF.FlatNoiseTaps(m_orlinFrontEnd.GainDb(settings));
  // An amplifier that is switched out does no harm unpowered; one that is switched in without
  // power blocks the path.
  if ((settings.preampIn && !settings.preampPowered) || (settings.meAmpIn && !settings.meAmpPowered)) return {};
  // Where the first IF filter's centre and a first IF above it land at the converter.
  const OrlinSynthesizerDecoder::LoPlan plan = OrlinLoPlan();
  const double if1Hz = m_orlinFrontEnd.FirstIFHz(settings);
  double centreAdcHz = OrlinFrontEndModel::AdcOfFirstIF(if1Hz, settings, plan);
  bool upright = true;
  if (std::isnan(centreAdcHz)) {
    // The LO words define no frequency, so the noise is centred on the digital IF and taken as
    // upright.
    centreAdcHz = m_frames.Model().digitalIFHz;
  } else {
    // A first IF 1 MHz higher serves as a probe: if it lands lower at the converter, the mixing
    // has mirrored the spectrum and the response has to be turned round as well.
    upright = OrlinFrontEndModel::AdcOfFirstIF(if1Hz + 1e6, settings, plan) > centreAdcHz;
  }
  return m_orlinIF.NoiseTaps(settings.firstIFHigh, m_orlinFrontEnd.GainDb(settings), centreAdcHz, upright);
}

// Both kinds of tone share the placing step below but differ in level: input tones are in dBm and
// take the front end's gain first, while m_countTones already give their amplitude in counts and
// take the tilt alone.
std::vector<FrameGenerator::Tone> InstrumentFirmware::PlacedOrlinTones() const {
  // The input switched to the noise source: none of its signals reaches the converter.
  if (OrlinIFChannel::SourceSelected(m_registers)) return {};
  const OrlinFrontEndModel::Settings settings = OrlinFrontEnd();
  const OrlinSynthesizerDecoder::LoPlan plan = OrlinLoPlan();
  const double gainDb = m_orlinFrontEnd.GainDb(settings);
  const double if1CentreHz = m_orlinFrontEnd.FirstIFHz(settings);
  std::vector<FrameGenerator::Tone> tones;
  auto place = [&](double rfHz, double amplitude) {
    if (!(amplitude > 0.0)) return;  // a gain block that passes nothing
    const FrontEndModel::Placement placed = m_orlinFrontEnd.Place(rfHz, settings, plan);
    if (!placed.passed) return;
    // The tilt depends on the distance from the first IF filter's centre. A 3 GHz tone with LO1 at
    // 5 GHz has its first IF at 2 GHz; with the filter centred at 1.99 GHz it takes the tilt of
    // +10 MHz. The LF path has no first IF and so no tilt.
    const double tiltDb =
        settings.lfPath ? 0.0 : m_orlinIF.TiltDb(settings.firstIFHigh, std::fabs(rfHz - plan.lo1.hz) - if1CentreHz);
    // The tilt acts on an amplitude, hence the division by 20: -6 dB about halves it.
    tones.push_back(FrameGenerator::Tone{placed.adcHz, amplitude * std::pow(10.0, tiltDb / 20.0), 0.0});
  };
  for (const InstrumentSpec::InputTone& input : m_inputTones) {
    place(input.frequencyHz, FrontEndModel::CountsOfDbm(input.levelDbm + gainDb));
  }
  for (const InstrumentSpec::RfTone& tone : m_countTones) place(tone.frequencyHz, tone.amplitude);
  return tones;
}

// Frames made ahead by CatchUp go out first, oldest first, since they hold the signal as it was
// before later commands changed the settings. With none waiting, the frame is made now from the
// settings in force.
void InstrumentFirmware::NextFrame(std::uint8_t* out) {
  if (m_aheadFrames > 0) {
    std::memcpy(out, m_ahead.data() + m_aheadFirst * FrameGenerator::FRAME_BYTES, FrameGenerator::FRAME_BYTES);
    m_aheadFirst = (m_aheadFirst + 1) % MAX_AHEAD_FRAMES;
    --m_aheadFrames;
    return;
  }
  MakeFrame(out);
}

void InstrumentFirmware::CatchUp() {
  if (!m_running) return;
  // The frames complete by now are made as they were; the one in progress
  // takes what arrives now.
  const std::uint64_t complete = (SampleTicks() - m_runStartTick) / FrameGenerator::SAMPLES;
  // Commands can change the settings between two reads of the stream, so the frames already
  // complete are stored first. A full ring ends the loop; the frames left over are made later,
  // with the settings of that time.
  while (m_frames.FramesThisRun() < complete && m_aheadFrames < MAX_AHEAD_FRAMES) {
    // The ring is allocated on first need, as a run without sequenced writes has no use for it.
    if (m_ahead.empty()) m_ahead.resize(MAX_AHEAD_FRAMES * FrameGenerator::FRAME_BYTES);
    // m_aheadFirst is the oldest stored frame and m_aheadFrames their number, so the sum, wrapped,
    // is the first free slot. It is free because the loop condition has just checked the count.
    const std::size_t slot = (m_aheadFirst + m_aheadFrames) % MAX_AHEAD_FRAMES;
    MakeFrame(m_ahead.data() + slot * FrameGenerator::FRAME_BYTES);
    ++m_aheadFrames;
  }
  // Once the loop has caught up, the next frame to make is the one in progress, and the writes due
  // by its start take effect now so that the calling command sees them.
  m_sequencer.TakeDue(NextFrameTick(), [this](const std::vector<RegisterSequencer::Item>& due) { ApplyWrites(due); });
}

// The steps are in a fixed order: due writes, centre, placement, switches inside the frame, test
// data, then the samples. Next reads what the earlier steps have set, so anything that shapes a
// frame has to come before it.
void InstrumentFirmware::MakeFrame(std::uint8_t* out) {
  // The settings the sequencer holds for this frame take effect first.
  m_sequencer.TakeDue(NextFrameTick(), [this](const std::vector<RegisterSequencer::Item>& due) { ApplyWrites(due); });
  // A centre never written reads 0 Hz: every RF tone then lies far outside the IF.
  if (!m_frames.Model().rfTones.empty()) m_frames.SetCentre(CentreFrequency());
  // The input's signals move only when the settings do (the source routing among them).
  if ((!m_inputTones.empty() || !m_countTones.empty() || m_alignmentSources || m_orlin) &&
      m_placedAt != m_settingWrites) {
    if (m_orlin) {
      // With the noise source selected the input is cut off, and PlacedOrlinTones returns nothing
      // for the same reason; the two have to agree.
      m_frames.SetInputConnected(!OrlinIFChannel::SourceSelected(m_registers));
      m_frames.SetPlacedTones(PlacedOrlinTones());
      m_frames.SetPlacedNoise(PlacedOrlinNoise());
    } else {
      // At most one alignment source feeds the frame. A routed tone is looked for first and a comb
      // only when there is none; either one disconnects the input and takes the place of the
      // input's tones.
      std::optional<InstrumentSpec::InputTone> source;
      std::optional<PrbsSources::Comb> comb;
      if (m_alignmentSources) source = AlignmentSources::Routed(m_registers);
      if (source) source->levelDbm += m_alignmentOffsetDb;
      if (m_alignmentSources && !source) comb = PrbsSources::Routed(m_registers);
      m_frames.SetInputConnected(!source && !comb);
      m_frames.SetPlacedTones(source ? PlacedInputTones({*source})
                              : comb ? std::vector<FrameGenerator::Tone>{}
                                     : PlacedBexelInput());
      // Set even without a comb, so that the one of an earlier routing does not go on sounding.
      m_frames.SetPlacedPeriodic(comb ? PlacedComb(*comb) : FrameGenerator::PeriodicSignal{});
    }
    m_placedAt = m_settingWrites;
  }
  // The bridge's switches a sequencer wait places inside this frame switch its tones at
  // their sample; any other setting waits for the next frame.
  if (m_spec.trackingGenerator && !m_orlin) {
    // NextFrameTick is still the start of the frame being made, because the frame count moves on
    // only when Next runs below.
    const std::uint64_t frameTick = NextFrameTick();
    std::uint64_t at = 0;
    // Takes the sequencer's batches that fall inside this frame, in order. It stops at the first
    // that touches more than the generator's switches, since a later batch must not overtake it.
    for (const std::vector<RegisterSequencer::Item>* next = m_sequencer.Next(&at);
         next != nullptr && at < frameTick + FrameGenerator::SAMPLES && SampleTimed(*next);
         next = m_sequencer.Next(&at)) {
      m_sequencer.TakeNext([this](const std::vector<RegisterSequencer::Item>& due) { ApplyWrites(due); });
      // The tick's distance from the frame's start is the sample index: a batch due 100 ticks into
      // the frame changes the tones from sample 100 on.
      m_frames.SwitchPlacedTonesAt(static_cast<std::size_t>(at - frameTick), PlacedBexelInput());
      // ApplyWrites has just raised the count. Taking it over here tells the next frame that the
      // tones are already placed.
      m_placedAt = m_settingWrites;
    }
  }
  // The incrementing pattern is asked for first, so it wins when the converter's own test pattern
  // is switched on as well.
  FrameGenerator::TestData data = FrameGenerator::TestData::None;
  if (m_stickyLockModel && (m_registers.Peek(REG_CAPTURE_CONTROL) & INCREMENTING_DATA) != 0) {
    data = FrameGenerator::TestData::Incrementing;
  } else if (m_smallChips.IfAdcTestPattern() == 5) {
    // Both kinds' IF converters (Bexel/Cazmir and the Orlin LT2261) have the pattern.
    data = FrameGenerator::TestData::Checkerboard;
  }
  m_frames.SetTestData(data);
  m_frames.Next(out, m_registers.Peek(REG_FRAME_DESCRIPTOR));
}

// Tells whether a batch may take effect in mid-frame: only the generator, the path switches, the
// pause and the marker qualify. A raw word can retune a synthesizer and therefore waits for the
// next frame. An empty batch qualifies.
bool InstrumentFirmware::SampleTimed(const std::vector<RegisterSequencer::Item>& items) {
  for (const RegisterSequencer::Item& item : items) {
    if (item.raw) return false;
    const std::uint16_t base = RegisterFile::BaseAddress(item.address);
    if (base != ReflectionBridge::REG_TRACKING_GENERATOR && base != ReflectionBridge::REG_PATH_SWITCHES &&
        base != RegisterSequencer::MAILBOX_PAUSE_US && base != MAILBOX_MARKER) {
      return false;
    }
  }
  return true;
}

// Stores the time of each marker in the slot that its data names; a marker naming slot 10 or above
// is ignored. Queued items bring ticks counted from the start of the run, so m_runStartTick is
// added; items written at once take the sample counter as it stands.
void InstrumentFirmware::StampMarkers(const std::vector<RegisterSequencer::Item>& items,
                                      const std::vector<std::uint64_t>* ticks) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const RegisterSequencer::Item& item = items[i];
    // A raw item has to be passed over before its address is looked at: that field is the upper
    // half of an SPI word and may happen to equal the marker's address.
    if (item.raw || RegisterFile::BaseAddress(item.address) != MAILBOX_MARKER || item.data >= INLINE_SLOTS) continue;
    m_markerStamps[item.data] = ticks != nullptr && i < ticks->size() ? m_runStartTick + (*ticks)[i] : SampleTicks();
    m_markerWritten[item.data] = true;
  }
}

void InstrumentFirmware::SetReflectionLoad(ReflectionBridge::Load load) {
  m_bridgeLoad = load;
  ++m_settingWrites;
}

// Finds the frequency and complex amplitude that the generator puts on the receiver's input. It
// returns false, with both outputs untouched, when the board has no generator, no path is switched
// or no frequency results.
bool InstrumentFirmware::GeneratorAtInput(double* rfHz, std::complex<double>* amplitude) const {
  if (!m_spec.trackingGenerator || m_orlin) return false;
  const ReflectionBridge::Path path = ReflectionBridge::Routed(m_registers);
  if (path == ReflectionBridge::Path::None) return false;
  const SynthesizerDecoder::Reading synth = m_synth.TgOutput();
  if (!synth.decoded) return false;
  double hz = synth.hz;
  // Outside the high band the output is the difference of LO1 and the generator's synthesizer: LO1
  // at 5 GHz and the synthesizer at 4 GHz give 1 GHz. In the high band the synthesizer's frequency
  // goes out as it is.
  if ((m_registers.Peek(ReflectionBridge::REG_TRACKING_GENERATOR) & (1u << ReflectionBridge::GENERATOR_HIGH_BAND_BIT)) == 0) {
    const SynthesizerDecoder::Reading lo1 = ProgrammedLoPlan().lo1;
    // LO1's words not defining a frequency: the generator's frequency as the host wrote
    // it, as the receiver falls back to the tuned centre.
    hz = lo1.decoded ? std::fabs(lo1.hz - synth.hz) : ScratchPadDouble(ReflectionBridge::REG_GENERATOR_FREQUENCY);
    if (!(hz > 0.0)) return false;
  }
  // On this scale 0 dBm is amplitude 1 and -20 dBm is 0.1; PlacedBexelInput turns it back into dBm
  // with 20 * log10.
  const double volts = std::pow(10.0, ReflectionBridge::GeneratorLevelDbm(m_registers) / 20.0);
  *rfHz = hz;
  *amplitude = volts * ReflectionBridge::PathGain(path, m_bridgeLoad, hz);
  return true;
}

std::vector<FrameGenerator::Tone> InstrumentFirmware::PlacedBexelInput() const {
  std::vector<FrameGenerator::Tone> tones = PlacedInputTones(m_inputTones);
  double rfHz = 0.0;
  std::complex<double> amplitude;
  // A path that returns nothing has amplitude 0, whose logarithm is minus infinity, so the
  // generator's tone is left out.
  if (!GeneratorAtInput(&rfHz, &amplitude) || std::abs(amplitude) == 0.0) return tones;
  // Placed as an input tone of its level, then given its amplitude's phase.
  const double levelDbm = 20.0 * std::log10(std::abs(amplitude));
  std::vector<FrameGenerator::Tone> generator = PlacedInputTones({InstrumentSpec::InputTone{rfHz, levelDbm}});
  // Placement yields one tone with phase 0, or none if the front end does not pass it, in which
  // case the loop adds nothing.
  for (FrameGenerator::Tone& tone : generator) {
    tone.phaseRad = std::arg(amplitude);
    tones.push_back(tone);
  }
  return tones;
}

// Looked up afresh for each command. Execute keeps the value from before the dispatch, so a
// command that changes the register is still answered within the limit it was sent under.
std::size_t InstrumentFirmware::MaxPacketBytes() {
  return m_registers.Peek(REG_LARGE_PACKETS) != 0 ? LARGE_PACKET : SMALL_PACKET;
}

// Returns registers, chips and stream state to their start. The registers are cleared first
// because the later steps store their own start values in them. Flash, calibration blocks, the
// input's tones and the lock status set from outside are not touched here.
void InstrumentFirmware::PowerOn() {
  m_registers.Clear();
  m_lo1EnableSeen = false;
  m_lo2EnableSeen = false;
  m_smallChips.PowerOn();
  const bool family1 = m_spec.productId == 0x6B0F;
  m_registers.Poke(REG_MODEL_IDENTITY, m_modelIdentity);
  m_registers.Poke(0x01, m_spec.BoardIdentity());
  m_module.PowerOn(m_registers);
  m_registers.Poke(0x02, static_cast<std::uint16_t>((m_spec.fpgaMajor << 8) | m_spec.fpgaMinor));
  // Lowest word first. The last word keeps 9 bits, so 3 * 16 + 9 = 57 bits of the serial number
  // can be read.
  for (std::uint16_t i = 0; i < 4; ++i) {
    const std::uint16_t word = static_cast<std::uint16_t>(m_spec.fpgaSerial >> (16 * i));
    m_registers.Poke(static_cast<std::uint16_t>(REG_FPGA_SERIAL + i), i == 3 ? word & 0x01FF : word);
  }
  // The Bexel/Cazmir reference sticky flag reads 0 while locked (a read hook); the Orlin
  // register holds 1.
  if (!m_stickyLockModel) m_registers.Poke(REG_REFERENCE_STICKY, 0x0001);
  m_stickyFlags = 0;
  m_referenceLost = false;
  m_extRefSelected = false;
  m_extRefSelectedUs = 0;
  m_spiTransfers.clear();
  m_spiSelectOrder.clear();
  m_registers.Poke(REG_LARGE_PACKETS, m_spec.largePackets ? 1 : 0);
  m_registers.Poke(REG_OVERRIDE_WRITE, m_spec.overrideWrite ? 1 : 0);
  m_registers.Poke(0x10EE, family1 ? 1 : 0);  // mailbox 238: sequencer feature flag
  m_registers.Poke(0x10F6, family1 ? 1 : 0);  // mailbox 246: bulk SPI available
  // Smart battery words (temperature 0.1 K, voltage mV, current mA, charge %, status) and
  // the charger, whose register 19 reports a battery present.
  m_registers.Poke(REG_BATTERY + 0x08, 2982);
  m_registers.Poke(REG_BATTERY + 0x09, 12100);
  m_registers.Poke(REG_BATTERY + 0x0A, 500);
  m_registers.Poke(REG_BATTERY + 0x0D, 87);
  m_registers.Poke(REG_BATTERY + 0x16, 0x00C0);
  m_registers.Poke(REG_CHARGER + 19, 0x4000);
  m_flashMode = false;
  m_running = false;
  m_sequencer.Restart();
  m_aheadFirst = m_aheadFrames = 0;
  m_gpio22 = 0;
  // The new generator starts with fresh counters and state; the signal model is carried across
  // because the tones set by the constructor live in it.
  const FrameGenerator::SignalModel model = m_frames.Model();
  m_frames = FrameGenerator();
  m_frames.SetModel(model);
  m_spiWords.clear();
  m_history.clear();
  m_arrivals.assign(INLINE_SLOTS, 0);
  m_markerStamps.assign(INLINE_SLOTS, 0);
  m_markerWritten.assign(INLINE_SLOTS, false);
  m_profile.clear();
  m_log = "FX3 firmware " + std::to_string(m_spec.fx3Major) + "." +
          std::to_string(m_spec.fx3Minor) + " started\r\nUSB link " +
          (m_spec.superSpeed ? "SuperSpeed" : "high speed") + "\r\nFPGA configured\r\n";
  m_logPosition = 0;
  m_adcArmed = false;
  m_adcStatus = 0;
  m_adcPollsLeft = 0;
  m_adcSize = 1024;
  m_adcPosition = 0;
  m_gnssSecondSent = NO_SECOND;
  m_refOsc.PowerOn(m_clock.NowUs());
  m_orlinTune.OnDacCode(m_refOsc.MidScaleCode(), m_clock.NowUs());
  m_gnss.PowerOn();
  m_synth.PowerOn();
  m_frontEnd.PowerOn();
  m_orlinSynth.PowerOn();
  m_orlinFrontEnd.PowerOn();
  m_orlinTemperature.PowerOn();
  m_orlinVoltage.PowerOn();
  // The generator was replaced above, so the first frame has to place its signals again.
  ++m_settingWrites;
}

// Kept in the member as well as the register, because the write hook and the next PowerOn restore
// the register from the member.
void InstrumentFirmware::SetModelIdentity(std::uint16_t value) {
  m_modelIdentity = value;
  m_registers.Poke(REG_MODEL_IDENTITY, value);
}

// Derives the three values from the frequency in whole MHz alone, so one frequency reads back the
// same each time. For 5300 MHz the core is 5 % 4 = 1, the band 5300 % 256 = 180 and the bias 20 %
// 16 = 4.
InstrumentFirmware::VcoSetting InstrumentFirmware::VcoSettingAt(double hz) {
  const auto mhz = static_cast<std::uint64_t>(std::llround(hz / 1e6));
  VcoSetting setting;
  setting.core = static_cast<std::uint8_t>((mhz / 1000) % 4);
  setting.band = static_cast<std::uint8_t>(mhz % 256);
  setting.bias = static_cast<std::uint8_t>((mhz / 256) % 16);
  return setting;
}

// Packs what the select asks for: the core from bit 28 and the band from bit 20, or the bias from
// bit 20. Core 1 with band 180 gives 0x1B400000. An undefined output or another select reads 0.
std::uint32_t InstrumentFirmware::VcoReadbackWord(const SynthesizerDecoder::Reading& output, std::uint32_t select) {
  if (!output.decoded || !(output.hz > 0.0)) return 0;
  const VcoSetting setting = VcoSettingAt(output.hz);
  if (select == SynthesizerDecoder::VCO_READ_CORE_BAND)
    return (static_cast<std::uint32_t>(setting.core) << 28) | (static_cast<std::uint32_t>(setting.band) << 20);
  if (select == SynthesizerDecoder::VCO_READ_BIAS) return static_cast<std::uint32_t>(setting.bias) << 20;
  return 0;
}

// Ties the register map to the chip models and run state. The hooks capture this, so the object
// must not be moved or copied once they are installed.
void InstrumentFirmware::InstallHooks() {
  m_smallChips.Install();
  // The project code is read-only: the dummy writes of the host's pauses leave it as it is.
  m_registers.OnWrite(REG_MODEL_IDENTITY, [this](std::uint16_t, std::uint16_t) {
    // Poke stores the value without running the hooks; Write at this place would call this hook
    // again without end.
    m_registers.Poke(REG_MODEL_IDENTITY, m_modelIdentity);
  });
  m_module.InstallHooks(m_registers);
  m_registers.OnRead(REG_LOCK_STATUS, [this](std::uint16_t, std::uint16_t) {
    if (!m_stickyLockModel) return OrlinLockStatusNow();
    // Taken before the flags change, so the read that clears a flag still reports it.
    const std::uint16_t value = LockStatusNow();
    // A read clears the flags; a synthesizer still unlocked raises its flag again.
    m_stickyFlags = StickyOfLost(static_cast<std::uint16_t>(~EffectiveLockBits() & LOCK_BITS));
    return value;
  });
  m_registers.OnRead(REG_TEST, [this](std::uint16_t, std::uint16_t stored) {
    // With a flip of 0 the register reads back as stored. Flip 0x0001 turns a stored 0x00FF into
    // 0x00FE, a failed register test.
    return static_cast<std::uint16_t>(stored ^ m_testRegisterFlip);
  });
  if (m_stickyLockModel) {
    // A synthesizer switched off reads unlocked, once the host has switched it on at all
    // (a host that never touches the enables finds the board as it always did).
    m_registers.OnWrite(REG_CONVERTER_CONTROL, [this](std::uint16_t, std::uint16_t value) {
      if ((value & LO1_SYNTH_ON) != 0) m_lo1EnableSeen = true;
      if ((value & LO2_ON) != 0) m_lo2EnableSeen = true;
    });
  }
  if (m_stickyLockModel) {
    m_registers.OnRead(REG_REFERENCE_STICKY, [this](std::uint16_t, std::uint16_t) {
      // Reads 1 if the lock was lost since the last read or is missing now. The read clears the
      // flag only while the reference is locked, so an unlocked one goes on reading 1.
      const bool locked = ReferenceLockedNow();
      const std::uint16_t value = m_referenceLost || !locked ? 1 : 0;
      m_referenceLost = !locked;
      return value;
    });
  }
  // The select of the external reference (both kinds); on the Bexel/Cazmir model
  // switching between the references loses the lock for a moment.
  m_registers.OnWrite(REG_REFERENCE_SELECT, [this](std::uint16_t, std::uint16_t value) {
    const bool selected = (value & 0x0001) != 0;
    // Writing the same choice again must not restart the lock time or raise the lost flag.
    if (selected == m_extRefSelected) return;
    m_extRefSelected = selected;
    m_extRefSelectedUs = m_clock.NowUs();
    m_referenceLost = true;
  });
  m_registers.OnWrite(REG_VCO_READBACK_START, [this](std::uint16_t, std::uint16_t) {
    // Only the Bexel/Cazmir map has the read-back there.
    if (!m_stickyLockModel) return;
    const std::uint16_t control = m_registers.Peek(REG_VCO_READBACK_START);
    // Low half in the first register, high half in the next. The word is taken when the read-back
    // starts, so tuning afterwards does not change it until the next start.
    auto latch = [this](std::uint16_t reg, std::uint32_t word) {
      m_registers.Poke(reg, static_cast<std::uint16_t>(word & 0xFFFF));
      m_registers.Poke(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(word >> 16));
    };
    if ((control & LO1_VCO_READBACK_START) != 0)
      latch(REG_LO1_VCO_READBACK, VcoReadbackWord(ProgrammedLoPlan().lo1, m_synth.Lo1VcoReadSelect()));
    if ((control & TG_VCO_READBACK_START) != 0)
      latch(REG_TG_VCO_READBACK, VcoReadbackWord(ProgrammedTgOutput(), m_synth.TgVcoReadSelect()));
  });
  m_registers.OnWrite(REG_SPI_CONTROL, [this](std::uint16_t, std::uint16_t mask) {
    // A read-back request sends nothing, so this hook neither logs a word nor passes one to the
    // chip models.
    if ((mask & SPI_READBACK_REQUEST) != 0) return;
    // The word is put together when the control register is written, so the host has to write both
    // data halves before it.
    const std::uint32_t word = (static_cast<std::uint32_t>(m_registers.Peek(REG_SPI_DATA_HIGH)) << 16) |
                               m_registers.Peek(REG_SPI_DATA_LOW);
    m_spiTransfers[mask].push_back(word);
    m_spiSelectOrder.push_back(mask);
    m_smallChips.OnSpiTransfer(mask, word);
    m_refOsc.OnSpiTransfer(mask, word, m_clock.NowUs());
    // Has to follow m_refOsc.OnSpiTransfer, which takes in the DAC code that the voltage is
    // computed from.
    if (m_stickyLockModel && mask == m_refOsc.DacSelect()) UpdateTuneVoltage();
    // The chips behind a chip select are the kind's own.
    if (m_orlin) {
      m_orlinSynth.OnSpiTransfer(mask, word);
      m_orlinFrontEnd.OnSpiTransfer(mask, word);
      m_orlinTemperature.OnSpiTransfer(mask, word);
      if (mask == m_refOsc.DacSelect()) m_orlinTune.OnDacCode(m_refOsc.DacCode(), m_clock.NowUs());
      if (mask == OrlinVoltageMonitor::SELECT && m_orlinTune.Enabled()) {
        // The pin is given its voltage of this moment before the monitor sees the transfer below,
        // so the monitor works with the present value and not that of an earlier transfer.
        m_orlinVoltage.SetPinVolts(OrlinVoltageMonitor::CHANNEL_FACTORY,
                                   m_orlinTune.VoltsAt(m_clock.NowUs(), m_extRefSelected && ReferenceLockedNow()));
      }
      m_orlinVoltage.OnSpiTransfer(mask, word);
    } else {
      m_synth.OnSpiTransfer(mask, word);
      m_frontEnd.OnSpiTransfer(mask, word);
    }
    ++m_settingWrites;
  });
  m_registers.OnWrite(FrontEndModel::REG_MODULE_SWITCHES, [this](std::uint16_t, std::uint16_t value) {
    m_frontEnd.OnModuleSwitchWrite(value);
    ++m_settingWrites;
  });
  m_registers.OnWrite(REG_CAPTURE_CONTROL, [this](std::uint16_t, std::uint16_t value) {
    if ((value & 0x8000) != 0) {
      // Read once for all four words, so that the halves of a carry cannot come from two different
      // counter values.
      const std::uint64_t ticks = SampleTicks();
      for (std::uint16_t i = 0; i < 4; ++i) {
        m_registers.Poke(static_cast<std::uint16_t>(REG_TIME_STAMP_0 + i),
                         static_cast<std::uint16_t>(ticks >> (16 * i)));
      }
    }
    if ((value & 0x4000) != 0) {
      const std::uint32_t id = m_frames.FrameId();
      m_registers.Poke(REG_FRAME_ID_LOW, static_cast<std::uint16_t>(id));
      m_registers.Poke(REG_FRAME_ID_LOW + 1, static_cast<std::uint16_t>(id >> 16));
    }
    m_registers.Poke(REG_CAPTURE_CONTROL, value & 0x3FFF);  // the latch bits self-clear
  });
  // Each slot takes four registers, lowest word first: register 6 is slot 6 / 4 = 1 and its bits
  // 32 to 47. Once a marker has stamped a slot, the slot shows that stamp instead of a command's
  // arrival time until the next power-on.
  for (std::uint16_t r = 0; r < INLINE_SLOTS * 4; ++r) {
    m_registers.OnRead(static_cast<std::uint16_t>(REG_INLINE_TIME_STAMPS + r),
                       [this, r](std::uint16_t, std::uint16_t) {
                         const std::size_t slot = r / 4;
                         const std::uint64_t stamp = m_markerWritten[slot] ? m_markerStamps[slot] : m_arrivals[slot];
                         return static_cast<std::uint16_t>(stamp >> (16 * (r % 4)));
                       });
  }
  for (std::uint16_t r = 0; r < PROFILE_REGISTERS; ++r) {
    m_registers.OnRead(static_cast<std::uint16_t>(REG_PROFILE_COUNT + r),
                       [this, r](std::uint16_t, std::uint16_t) {
                         // Registers past the end of the recorded profile read 0.
                         return r < m_profile.size() ? m_profile[r] : std::uint16_t{0};
                       });
  }
  m_registers.OnWrite(REG_ADC_CAPTURE_CONTROL, [this](std::uint16_t, std::uint16_t value) {
    // The codes go up in steps of 16 and double the size each time: 4 gives 1024 samples, 20 gives
    // 2048, 36 gives 4096 and 52 gives 8192. The code one higher sets the same size and arms the
    // capture too.
    const bool sizeCode = value == 4 || value == 20 || value == 36 || value == 52;
    const bool armCode = value == 5 || value == 21 || value == 37 || value == 53;
    if (sizeCode || armCode) {
      const unsigned code = armCode ? value - 1u : value;
      m_adcSize = std::size_t{1024} << ((code - 4u) / 16u);
      m_adcArmed = armCode;
      m_adcPollsLeft = armCode ? m_adcTriggerPolls : 0;
      m_adcStatus = armCode ? 0x0001 : 0x0000;
    } else if (value == 6) {
      // Counts as captured at once, without a trigger, and reading begins again at the first
      // sample.
      m_adcArmed = false;
      m_adcStatus = 0x0002;
      m_adcPosition = 0;
    }
  });
  m_registers.OnRead(REG_ADC_CAPTURE_STATUS, [this](std::uint16_t, std::uint16_t) {
    if (m_adcArmed) {
      // bit 0: waiting for the trigger; bit 1: captured.
      if (m_adcPollsLeft > 0) {
        // Each status read uses up one poll: with m_adcTriggerPolls at 2, the first two reads
        // after arming give 1 and the third gives 2.
        --m_adcPollsLeft;
        m_adcStatus = 0x0001;
      } else {
        m_adcStatus = 0x0002;
      }
    }
    return m_adcStatus;
  });
}

// Length in words that a command must have, with the three header words and the terminator
// counted. Writing 3 registers takes 5 + 2 * 3 = 11 words, or 22 bytes. The result 0 makes Execute
// answer that the command is not supported.
std::size_t InstrumentFirmware::ExpectedWords(std::uint16_t command, const Words& w,
                                              std::size_t byteCount) {
  const std::size_t n = w.size() > 3 ? w[3] : 0;
  switch (command) {
    case 1: case 2: case 3: case 22: case 23: return 4;
    case 4: return 5 + n;
    case 5: case 13: case 30: return 5 + 2 * n;
    case 7: case 11: case 17: case 20: case 28: return 5;
    case 6: case 27: return 135;
    case 10: case 19: case 26: case 29: return 6;
    case 16: return 8;
    case 18: return 134;
    // This command comes in two lengths, and ReadAux tells its two forms apart by the same byte
    // count of 14.
    case 25: return byteCount == 14 ? 7 : 6;
    default: return 0;  // 8, 9, 12, 14, 15, 21, 24: not carried out by this firmware
  }
}

bool InstrumentFirmware::IsFlashCommand(std::uint16_t command) const {
  switch (command) {
    case 6: case 7: case 10: case 16: case 17: case 18: case 19: case 20:
    case 26: case 27: case 28: case 29:
      return true;
    default:
      return false;
  }
}

// Turns one request packet into one reply packet. Errors are answered with a status, and the
// sequence and command words are echoed so that the host can match the reply to its request.
std::vector<std::uint8_t> InstrumentFirmware::Execute(const std::uint8_t* request,
                                                      std::size_t length) {
  Words w(length / 2);
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<std::uint16_t>(request[2 * i] | (request[2 * i + 1] << 8));
  }
  // Words missing from a request that is too short read as 0, so that it too gets a proper reply.
  const std::uint16_t sequence = w.size() > 0 ? w[0] : 0;
  const std::uint16_t byteCount = w.size() > 1 ? w[1] : 0;
  const std::uint16_t command = w.size() > 2 ? w[2] : 0;
  if (m_history.size() >= HISTORY_LIMIT) {  // a long run keeps the most recent commands
    m_history.erase(m_history.begin(), m_history.begin() + HISTORY_LIMIT / 2);
  }
  m_history.push_back(command);
  // A command sees the settings whose time in the stream has come.
  if (m_running && m_sequencer.Queued() > 0 && command != 2) CatchUp();
  // Moves each arrival time one slot on; the oldest comes round to slot 0 and is overwritten by
  // the present one. This happens before the dispatch, so a command reading the time stamps finds
  // its own arrival in slot 0.
  std::rotate(m_arrivals.rbegin(), m_arrivals.rbegin() + 1, m_arrivals.rend());
  m_arrivals[0] = SampleTicks();

  const std::size_t maxPacket = MaxPacketBytes();
  Reply reply;
  // A request below 1024 bytes must be exactly as long as its byte count, while a longer one has
  // to fill the whole packet. With 3072-byte packets, one of 1500 bytes arrives as 3072 and still
  // says 1500. The minimum of 8 bytes is four words, the shortest command.
  const bool framed = length >= 8 && length % 2 == 0 && length <= maxPacket && byteCount >= 8 &&
                      byteCount % 2 == 0 && byteCount <= length &&
                      (byteCount < SMALL_PACKET ? length == byteCount : length == maxPacket);
  if (!framed) {
    reply.status = STATUS_BAD_REQUEST;
  } else if (command == 0 || command > 30) {
    reply.status = STATUS_NOT_SUPPORTED;
  } else {
    const std::size_t expected = ExpectedWords(command, w, byteCount);
    // The size is compared before the terminator is read. As byteCount is at most length,
    // w[expected - 1] then lies inside the packet, and the handlers index w on the strength of
    // this check without one of their own.
    if (expected == 0) {
      reply.status = STATUS_NOT_SUPPORTED;
    } else if (2 * expected != byteCount || w[expected - 1] != TERMINATOR) {
      reply.status = STATUS_BAD_REQUEST;
    } else if (IsFlashCommand(command) && m_requireFlashMode && !m_flashMode) {
      reply.status = STATUS_NEEDS_FLASH_MODE;
    } else {
      reply = Dispatch(command, w, byteCount);
    }
  }

  Words out = {sequence, 0, command, reply.status, reply.aux};
  out.insert(out.end(), reply.data.begin(), reply.data.end());
  out.push_back(TERMINATOR);
  if (out.size() * 2 > maxPacket) {  // never for a well-formed request; refuse rather than overrun
    out = {sequence, 0, command, STATUS_BAD_REQUEST, 0, TERMINATOR};
  }
  // Filled in last because it counts the finished packet in bytes, terminator included: a reply
  // without data has 6 words and says 12.
  out[1] = static_cast<std::uint16_t>(out.size() * 2);
  std::vector<std::uint8_t> bytes(out.size() * 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(out[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(out[i] >> 8);
  }
  return bytes;
}

InstrumentFirmware::Reply InstrumentFirmware::Dispatch(std::uint16_t command, const Words& w,
                                                       std::size_t byteCount) {
  Reply r;
  switch (command) {
    case 1:
      // A start while the stream already runs changes nothing and is answered in the same way.
      if (!m_running) {
        m_sequencer.Restart();
        // Frames made ahead of a stop that no read took (nor the FIFO kept) were never sent.
        m_frames.TakeBack(static_cast<std::uint32_t>(m_aheadFrames));
        m_aheadFirst = m_aheadFrames = 0;
        m_running = true;
        m_runStartUs = m_clock.NowUs();
        // The run and the frame generator must start at the same tick, since the frames due and
        // the sequencer's times are counted from it.
        m_runStartTick = SampleTicks();
        m_frames.Start(m_runStartTick);
      }
      return r;
    // Execute does not catch up the stream for this command; the queued writes are applied here
    // whatever their time.
    case 2:
      // What the sequencer still held takes effect as the stream ends.
      CompleteSequencedWrites();
      m_running = false;
      return r;
    case 22: return r;
    case 3:
      r.data.push_back(static_cast<std::uint16_t>(m_spec.fx3Major | (m_spec.fx3Minor << 8)));
      return r;
    case 23:
      r.data.push_back(static_cast<std::uint16_t>(m_postCodes.size()));
      r.data.insert(r.data.end(), m_postCodes.begin(), m_postCodes.end());
      return r;
    case 4: return ReadRegisters(w);
    case 5: return WriteRegisters(w, false);
    case 30: return WriteRegisters(w, true);
    case 13: return WriteGpio(w);
    case 11:
      if (w[3] > 1) {
        r.status = STATUS_BAD_REQUEST;
      } else {
        m_flashMode = w[3] == 1;
      }
      return r;
    case 6: return WritePage(w, &m_systemFlash);
    case 27: return WritePage(w, m_mfcFlash.get());
    case 7: return ReadPage(w, &m_systemFlash);
    case 28: return ReadPage(w, m_mfcFlash.get());
    case 29: return ReadPages(w);
    case 10: return Erase(w, &m_systemFlash);
    case 26: return Erase(w, m_mfcFlash.get());
    case 16: case 17: case 18: case 19: case 20: return BlockCommand(command, w);
    case 25: return ReadAux(w, byteCount);
    default: r.status = STATUS_NOT_SUPPORTED; return r;
  }
}

// Reads the registers in the order asked for, through Read, so that read hooks run. A register
// named twice is read twice, and a flag cleared by the first read can be gone in the second.
InstrumentFirmware::Reply InstrumentFirmware::ReadRegisters(const Words& w) {
  Reply r;
  const std::size_t n = w[3];
  // The reply has five header words, the count, n values and the terminator, so n + 7 words. A
  // 1024-byte packet holds up to 505 registers: 2 * (505 + 7) = 1024.
  if (2 * (n + 7) > MaxPacketBytes()) {  // the reply would not fit one packet
    r.status = STATUS_BAD_REQUEST;
    return r;
  }
  r.data.push_back(static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) r.data.push_back(m_registers.Read(w[4 + i]));
  // A read that starts at the profile itself records none, so that the profile of the command
  // before is not replaced by that of its own reading.
  if (n > 0 && w[4] != REG_PROFILE_COUNT) RecordProfile(n);
  return r;
}

// Works in passes: the packet is checked, turned into items, written or queued, and only then is a
// wait for lock answered. The refusals all come before the first write, so a refused packet has
// changed no register.
InstrumentFirmware::Reply InstrumentFirmware::WriteRegisters(const Words& w, bool overrideCommand) {
  Reply r;
  const std::size_t n = w[3];
  if (overrideCommand && m_registers.Peek(REG_OVERRIDE_WRITE) == 0) {
    r.status = STATUS_NOT_SUPPORTED;
    return r;
  }
  // First pass: the raw words a bulk-SPI header announces must all be in the packet.
  std::size_t raw = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (raw > 0) {
      // Announced words are skipped unseen: their address field carries SPI data and could look
      // like another header.
      --raw;
    } else if (RegisterFile::BaseAddress(w[4 + 2 * i]) == REG_BULK_SPI_HEADER) {
      raw = w[5 + 2 * i] & 0xFF;
    }
  }
  if (raw > 0) {
    r.status = STATUS_BAD_REQUEST;
    return r;
  }
  // The packet's items, the raw bulk-SPI words told apart from the register
  // writes.  A wait for lock is answered from the lock model once they are in.
  std::vector<RegisterSequencer::Item> items;
  items.reserve(n);
  std::uint8_t bulkDevice = 0;
  std::optional<std::uint16_t> lockTimeout;  // set by this packet
  std::optional<std::uint16_t> waitMask;     // the packet's wait for lock
  std::optional<std::uint16_t> waitTimeout;  // the time-out this packet set before it
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t address = w[4 + 2 * i];
    const std::uint16_t data = w[5 + 2 * i];
    if (raw > 0) {
      --raw;
      items.push_back(RegisterSequencer::Item{address, data, true, bulkDevice});
      continue;
    }
    items.push_back(RegisterSequencer::Item{address, data, false, 0});
    const std::uint16_t base = RegisterFile::BaseAddress(address);
    if (base == REG_BULK_SPI_HEADER) {
      // The low byte is the number of raw words that follow and the high byte the device: 0x0302
      // sends the next two words to device 3.
      raw = data & 0xFF;
      bulkDevice = static_cast<std::uint8_t>(data >> 8);
    }
    if (base == REG_LOCK_TIMEOUT) lockTimeout = data;
    if (base == REG_LOCK_WAIT_MASK) {
      // Answered once the packet's writes are in (below), so that the wait sees the
      // synthesizers as the words before it programmed them.
      waitMask = data;
      // Copied as the mask is met, so a later time-out in the packet does not replace one that
      // stood before the wait. If a packet holds two waits, the last is the one answered.
      waitTimeout = lockTimeout;
    }
  }
  const bool waits = std::any_of(items.begin(), items.end(), [](const RegisterSequencer::Item& item) {
    return RegisterSequencer::WaitEnd(item, 0) != 0;
  });
  // A packet without waits is queued as well while the sequencer is busy beyond the next frame;
  // written at once, it would overtake the writes still waiting there.
  if (m_running && (waits || m_sequencer.FreeAtTick() > NextFrameTick())) {
    // In the time of the frame stream, from the frame in progress on (after
    // what still waits in the sequencer).
    CatchUp();
    std::vector<std::uint64_t> ticks;
    // Queue gives back one tick per item, which StampMarkers matches by index, so the two lists
    // have to stay in the same order.
    m_sequencer.Queue(items, NextFrameTick(), &ticks);
    StampMarkers(items, &ticks);
    m_sequencer.TakeDue(NextFrameTick(), [this](const std::vector<RegisterSequencer::Item>& due) { ApplyWrites(due); });
  } else {
    StampMarkers(items, nullptr);
    ApplyWrites(items);
  }
  if (waitMask) {
    // Wait for the lock bits of the mask; the emulated synthesizers lock at once when
    // their bits read locked, after the configured lock time.
    // An Orlin mask names lock bits that must read set; a Bexel/Cazmir mask names
    // sticky flags that must read clear (and lock bits that must read set).  The wait
    // polls the status register, so the flags of synthesizers locked again by then are
    // cleared by its reads and only a synthesizer still unlocked fails it.
    const std::uint16_t mask = *waitMask;
    const std::uint16_t polled = m_registers.Read(REG_LOCK_STATUS);
    // The sticky model is asked again after the read above, which has cleared the flags of
    // synthesizers that are locked once more. The other kind is judged by the value that was read.
    std::uint16_t unlocked =
        m_stickyLockModel ? UnlockedOf(mask) : static_cast<std::uint16_t>(mask & ~polled);
    // The fault switch fails the wait whatever the synthesizers do.
    const bool forcedTimeout = m_failLockWaits > 0;
    // One wait uses up one count, so a count of 2 fails the next two waits.
    if (forcedTimeout) --m_failLockWaits;
    if (m_stickyLockModel) {
      const SynthesizerDecoder::LoPlan plan = ProgrammedLoPlan();
      const SynthesizerDecoder::Reading tg = ProgrammedTgOutput();
      LockWait wait;
      wait.mask = mask;
      wait.lo1Hz = plan.lo1.decoded ? plan.lo1.hz : 0.0;
      wait.lo1ClockHz = plan.lo1Clock.decoded ? plan.lo1Clock.hz : 0.0;
      wait.lo2Hz = plan.lo2.decoded ? plan.lo2.hz : 0.0;
      wait.tgHz = tg.decoded ? tg.hz : 0.0;
      // A range holds its lock bit unlocked while the programmed frequency lies in it, both ends
      // included. A frequency that the words do not define counts as 0 Hz.
      for (const UnlockedRange& range : m_unlockedRanges) {
        if ((mask & range.lockBit) == 0) continue;
        const double hz = range.lockBit == 0x0002   ? wait.lo1Hz
                          : range.lockBit == 0x0004 ? wait.lo2Hz
                          : range.lockBit == 0x0008 ? wait.tgHz
                          : range.lockBit == 0x0400 ? wait.lo1ClockHz
                                                    : 0.0;
        if (hz >= range.lowHz && hz <= range.highHz) unlocked |= range.lockBit;
      }
      wait.unlocked = forcedTimeout ? mask : unlocked;
      // A long session keeps the newest waits only.
      if (m_lockWaits.size() >= MAX_LOCK_WAITS_KEPT) {
        m_lockWaits.erase(m_lockWaits.begin(), m_lockWaits.begin() + MAX_LOCK_WAITS_KEPT / 2);
      }
      m_lockWaits.push_back(wait);
    }
    if (forcedTimeout) {
      r.status = STATUS_LOCK_TIMEOUT;
      r.aux = mask;
    } else if (unlocked == 0) {
      // On success aux carries the lock time in microseconds, cut to the time-out: a lock time of
      // 300 with a time-out of 200 reports 200. A time-out of 0 sets no limit. On failure aux
      // carries the bits that did not lock.
      const std::uint16_t timeout = waitTimeout ? *waitTimeout : m_registers.Peek(REG_LOCK_TIMEOUT);
      r.status = STATUS_OK;
      r.aux = timeout != 0 ? std::min(m_lockTimeUs, timeout) : m_lockTimeUs;
    } else {
      r.status = STATUS_LOCK_TIMEOUT;
      r.aux = unlocked;
    }
  }
  RecordProfile(n);
  return r;
}

// Counted from the start of the run, not on the sample counter: after 3 frames it is 3 * SAMPLES.
// Add m_runStartTick before comparing it with SampleTicks().
std::uint64_t InstrumentFirmware::NextFrameTick() const { return m_frames.FramesThisRun() * FrameGenerator::SAMPLES; }

// The common end of direct and sequenced writes. Items are applied in order, since a chip select
// write sends the data registers as the items before it have left them.
void InstrumentFirmware::ApplyWrites(const std::vector<RegisterSequencer::Item>& items) {
  // Raised for each batch, so plain register writes without a hook also make the next frame place
  // its signals. Hooks may raise it again; only a difference from m_placedAt matters.
  ++m_settingWrites;
  for (const RegisterSequencer::Item& item : items) {
    if (item.raw) {
      // The address field is the upper half of the SPI word: address 0x1234 with data 0x5678 sends
      // 0x12345678. It bypasses the register file, so no hook runs for it.
      const std::uint32_t word = (static_cast<std::uint32_t>(item.address) << 16) | item.data;
      m_spiWords.push_back(word);
      m_synth.OnBulkSpiWord(item.device, word);
    } else {
      m_registers.Write(item.address, item.data);
    }
  }
}

void InstrumentFirmware::CompleteSequencedWrites() {
  m_sequencer.TakeAll([this](const std::vector<RegisterSequencer::Item>& due) { ApplyWrites(due); });
}

void InstrumentFirmware::SetLockStatus(std::uint16_t bits) {
  if (m_stickyLockModel) {
    // Bits that were set before and are clear now. Going from 0x0006 to 0x0002 loses 0x0004 and
    // raises the flag 0x0040; setting the bit again later leaves the flag up until a read clears
    // it.
    const std::uint16_t lost = static_cast<std::uint16_t>(m_lockStatus & ~bits & LOCK_BITS);
    m_stickyFlags |= StickyOfLost(lost);
    if ((lost & 0x0001) != 0) m_referenceLost = true;
    bits &= LOCK_BITS;
  }
  m_lockStatus = bits;
}

// Each synthesizer's lock bit has a flag of its own, so losing LO1 and LO2, 0x0006, gives 0x0060.
// The reference, 0x0001, has none here: m_referenceLost and its own register carry it.
std::uint16_t InstrumentFirmware::StickyOfLost(std::uint16_t lost) {
  std::uint16_t sticky = 0;
  if ((lost & 0x0002) != 0) sticky |= 0x0020;  // LO1
  if ((lost & 0x0004) != 0) sticky |= 0x0040;  // LO2
  if ((lost & 0x0008) != 0) sticky |= 0x0080;  // tracking generator
  if ((lost & 0x0400) != 0) sticky |= 0x0800;  // LO1 clock
  return sticky;
}

// The status set from outside comes first, then the choice of reference: the internal one counts
// as locked at once, the external one after its lock time. With extRefLockMs at 50 that is 50000
// µs after the switch; a negative value means that it does not lock.
bool InstrumentFirmware::ReferenceLockedNow() const {
  if ((m_lockStatus & 0x0001) == 0) return false;
  if (!m_extRefSelected) return true;
  if (m_spec.extRefLockMs < 0) return false;
  return m_clock.NowUs() - m_extRefSelectedUs >= static_cast<std::uint64_t>(m_spec.extRefLockMs) * 1000u;
}

// Shows the tuning DAC's voltage on the monitor, which measures half of it against the supply.
// Supply count 512 is 3.5 V; a tune voltage of 1.4 V then reads 0.7 / 3.5 * 1023 = 204.6, rounded
// to 205.
void InstrumentFirmware::UpdateTuneVoltage() {
  if (!(m_tuneVoltsPerCode > 0.0)) return;
  constexpr double kSupplyVoltsPerCount = 7.0 / 1024.0;  // the monitor's supply channel
  constexpr double kRatiometricFullScale = 1023.0;
  constexpr double kDivider = 2.0;
  const std::uint16_t supply = m_smallChips.MonitorRaw(SmallChipModels::MONITOR_ADC_2, 9);
  const double vdd = supply * kSupplyVoltsPerCount;
  // The supply is the divisor below, so without one the last reading is left standing.
  if (!(vdd > 0.0)) return;
  const double volts = m_tuneVoltsPerCode * static_cast<double>(m_refOsc.DacCode());
  const double raw = std::round(volts / kDivider / vdd * kRatiometricFullScale);
  // Clamped before the cast, since converting a double outside the range of the integer type is
  // undefined.
  m_smallChips.SetMonitorRaw(SmallChipModels::MONITOR_ADC_2, TUNE_VOLTAGE_CHANNEL,
                             static_cast<std::uint16_t>(std::clamp(raw, 0.0, kRatiometricFullScale)));
}

// Starts from the status set from outside and only takes bits away, for a synthesizer that the
// host has switched off or set up so that it cannot lock. The Orlin bits are returned unchanged.
std::uint16_t InstrumentFirmware::EffectiveLockBits() const {
  std::uint16_t bits = m_lockStatus;
  if (!m_stickyLockModel) return bits;
  const std::uint16_t converter = m_registers.Peek(REG_CONVERTER_CONTROL);
  if ((m_lo1EnableSeen && (converter & LO1_SYNTH_ON) == 0) || m_synth.Lo1VcoOutOfRange(m_registers)) {
    bits &= static_cast<std::uint16_t>(~0x0002u);
  }
  if ((m_lo2EnableSeen && (converter & LO2_ON) == 0) || m_synth.Lo2FalseLockSetUp()) {
    bits &= static_cast<std::uint16_t>(~0x0004u);
  }
  return bits;
}

// Lock bits come from the present state and flags from memory, so a synthesizer that lost its lock
// and regained it shows as locked with its flag raised.
std::uint16_t InstrumentFirmware::LockStatusNow() const {
  return static_cast<std::uint16_t>((EffectiveLockBits() & LOCK_BITS) | m_stickyFlags);
}

void InstrumentFirmware::AddUnlockedRange(std::uint16_t lockBit, double lowHz, double highHz) {
  m_unlockedRanges.push_back({lockBit, lowHz, highHz});
}

// The two groups fail in opposite ways: a flag by being set, a lock bit by being clear. Mask
// 0x0022 with LO1 unlocked and its flag up gives 0x0022; 0 means that the wait succeeds.
std::uint16_t InstrumentFirmware::UnlockedOf(std::uint16_t mask) const {
  const std::uint16_t now = LockStatusNow();
  const std::uint16_t stickyRaised = mask & STICKY_BITS & now;
  const std::uint16_t lockClear = mask & LOCK_BITS & static_cast<std::uint16_t>(~now);
  return static_cast<std::uint16_t>(stickyRaised | lockClear);
}

const std::vector<std::uint32_t>& InstrumentFirmware::SpiTransfers(std::uint16_t chipSelectMask) const {
  // Never destroyed, like every static of the emulator: the host's threads may still
  // read the instrument while the process exits.
  static const std::vector<std::uint32_t>* const none = new std::vector<std::uint32_t>();
  // The reference points into m_spiTransfers: it grows with further transfers, and PowerOn, which
  // clears the map, ends its validity. A chip select without transfers gets the shared empty list.
  const auto it = m_spiTransfers.find(chipSelectMask);
  return it == m_spiTransfers.end() ? *none : it->second;
}

InstrumentFirmware::Reply InstrumentFirmware::WriteGpio(const Words& w) {
  Reply r;
  const std::size_t n = w[3];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t gpio = w[4 + 2 * i];
    const std::uint16_t value = w[5 + 2 * i];
    // Only GPIO 22 with level 0 or 1 is accepted. The pairs ahead of a bad one have already taken
    // effect when the error is returned.
    if (gpio != 22 || value > 1) {
      r.status = STATUS_OUT_OF_RANGE;
      return r;
    }
    m_gpio22 = value;
  }
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::WritePage(const Words& w, FlashMemory* flash) {
  Reply r;
  if (flash == nullptr) {
    r.status = STATUS_NOT_SUPPORTED;
    return r;
  }
  // Word 3 gives the page size in bytes, word 4 the CRC, word 5 the page number, and the data
  // follow from word 6.
  if (w[3] != 256) {
    r.status = STATUS_BAD_REQUEST;
    return r;
  }
  std::uint8_t bytes[FlashMemory::PAGE_BYTES];
  GetPage(w, 6, bytes);
  // Checked before the flash is touched, so a page damaged on its way leaves the old contents in
  // place.
  if (InstrumentCrc::Page(bytes, sizeof bytes) != w[4]) {
    r.status = STATUS_CRC_MISMATCH;
    return r;
  }
  if (!flash->ProgramPage(w[5], bytes)) r.status = STATUS_OUT_OF_RANGE;
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::ReadPage(const Words& w, FlashMemory* flash) {
  Reply r;
  std::uint8_t bytes[FlashMemory::PAGE_BYTES];
  if (flash == nullptr) {
    r.status = STATUS_NOT_SUPPORTED;
  } else if (!flash->ReadPage(w[3], bytes)) {
    r.status = STATUS_OUT_OF_RANGE;
  } else {
    PutPage(bytes, r.data);
  }
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::ReadPages(const Words& w) {
  Reply r;
  const std::size_t first = w[3];
  const std::size_t count = w[4];
  if (MaxPacketBytes() != LARGE_PACKET) {
    r.status = STATUS_NOT_SUPPORTED;
    return r;
  }
  // Eleven pages are the most that fit: 5 header words, the swap flag, 11 * 128 data words and the
  // terminator make 1415 words, or 2830 bytes. Twelve would need 3086 of the 3072.
  if (count == 0 || count > 11 || first + count > m_systemFlash.PageCount()) {
    r.status = STATUS_OUT_OF_RANGE;
    return r;
  }
  // The first data word tells the host whether the bytes of each group of four are reversed.
  r.data.push_back(m_rdPagesSwap ? 1 : 0);
  std::uint8_t bytes[FlashMemory::PAGE_BYTES];
  for (std::size_t p = 0; p < count; ++p) {
    m_systemFlash.ReadPage(first + p, bytes);
    if (m_rdPagesSwap) {
      // Reverses each group of four: the bytes 1, 2, 3, 4 go out as 4, 3, 2, 1. Only the copy in
      // bytes is changed, not the flash.
      for (std::size_t i = 0; i < sizeof bytes; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
      }
    }
    PutPage(bytes, r.data);
  }
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::Erase(const Words& w, FlashMemory* flash) {
  Reply r;
  if (flash == nullptr) {
    r.status = STATUS_NOT_SUPPORTED;
  } else if (!flash->EraseSubSectors(w[3], w[4])) {
    r.status = STATUS_OUT_OF_RANGE;
  }
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::BlockCommand(std::uint16_t command, const Words& w) {
  Reply r;
  const int block = w[3];
  // Checked once for the five block commands, before the block number reaches m_blocks.
  if (block >= CalibrationBlocks::BLOCK_COUNT) {
    r.status = STATUS_OUT_OF_RANGE;
    return r;
  }
  std::uint8_t bytes[CalibrationBlocks::PAGE_BYTES];
  switch (command) {
    case 16:
      // The size comes as two words, low half first: 0x2000 and 0x0001 make 0x12000 bytes.
      m_blocks.WriteHeader(block, w[4], static_cast<std::uint32_t>(w[5] | (w[6] << 16)));
      m_blocks.ApplyStoreRewrite(block);
      break;
    case 17: {
      std::uint16_t crc = 0;
      std::uint32_t size = 0;
      if (!m_blocks.ReadHeader(block, crc, size)) {
        r.status = STATUS_BLOCK_ABSENT;
      } else {
        r.data = {crc, static_cast<std::uint16_t>(size & 0xFFFF),
                  static_cast<std::uint16_t>(size >> 16)};
      }
      break;
    }
    case 18:
      GetPage(w, 5, bytes);
      if (!m_blocks.WritePage(block, w[4], bytes)) r.status = STATUS_OUT_OF_RANGE;
      break;
    case 19:
      if (!m_blocks.ReadPage(block, w[4], bytes)) {
        r.status = STATUS_OUT_OF_RANGE;
      } else {
        PutPage(bytes, r.data);
      }
      break;
    // Dispatch sends only commands 16 to 20 here, so this is 20, the erase.
    default:
      m_blocks.Erase(block);
      break;
  }
  return r;
}

// Serves three requests under one command: 14 bytes ask for converter samples, a zero word 3 with
// 768 or 512 in word 4 for the controller log, and the rest for auxiliary records chosen by the
// mask in word 3.
InstrumentFirmware::Reply InstrumentFirmware::ReadAux(const Words& w, std::size_t byteCount) {
  Reply r;
  if (m_spec.kind == InstrumentKind::Orlin) {  // no controller log, no auxiliary data
    r.status = STATUS_NOT_SUPPORTED;
    return r;
  }
  if (byteCount == 14) {
    if (w[3] != 0 || (w[4] != 3072 && w[4] != 2048) || w[5] > ADC_MAX_CHUNK) {
      r.status = STATUS_BAD_REQUEST;
      return r;
    }
    return AdcChunk(w[4] == 3072, w[5]);
  }
  if (w[3] == 0 && (w[4] == 768 || w[4] == 512)) return LogBlock(w[4] == 768);
  return AuxData(w[3]);
}

InstrumentFirmware::Reply InstrumentFirmware::LogBlock(bool first) {
  Reply r;
  if (first) m_logPosition = 0;
  // The inner min keeps the subtraction from wrapping once the position is at the end. A log of
  // 300 characters comes as blocks of 256 and 44, and then as empty ones.
  const std::size_t n = std::min(LOG_CHUNK, m_log.size() - std::min(m_logPosition, m_log.size()));
  r.data = {0, 0, AUX_LOG_ID, static_cast<std::uint16_t>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    r.data.push_back(static_cast<std::uint8_t>(m_log[m_logPosition + i]));
  }
  m_logPosition += n;
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::AdcChunk(bool freeRunFirst, std::uint16_t samples) {
  Reply r;
  if (freeRunFirst) {  // a free-running capture is taken at once, without a trigger
    m_adcPosition = 0;
    m_adcArmed = false;
    m_adcStatus = 0x0002;
  }
  // The length word counts the status word with the samples, hence samples + 1.
  r.data = {0, 0, AUX_ADC_ID, static_cast<std::uint16_t>(samples + 1), m_adcStatus};
  constexpr double PI = 3.14159265358979323846;
  for (std::size_t i = 0; i < samples; ++i) {
    // Reading on past the capture's size wraps round to its first sample.
    const std::size_t n = (m_adcPosition + i) % m_adcSize;
    const double v = 1800.0 * std::sin(2.0 * PI * static_cast<double>(n) / 50.0);
    // Negative samples travel in two's complement: sample 37 is -1796 and goes out as 0xF8FC.
    r.data.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
  }
  m_adcPosition += samples;
  return r;
}

InstrumentFirmware::Reply InstrumentFirmware::AuxData(std::uint16_t mask) {
  Reply r;
  Words records;
  std::uint16_t present = 0;
  std::uint16_t count = 0;
  // A record is its key, its length in words and its payload. The key also sets its bit in
  // present, so each key may be added once per reply.
  auto add = [&](std::uint16_t key, const Words& payload) {
    records.push_back(key);
    records.push_back(static_cast<std::uint16_t>(payload.size()));
    records.insert(records.end(), payload.begin(), payload.end());
    present = static_cast<std::uint16_t>(present | (1u << key));
    ++count;
  };
  const std::uint64_t nowUs = m_clock.NowUs();
  const std::uint64_t second = nowUs / 1000000u;
  // A sentence goes out once per second of the clock. When asked again within that second, the
  // record is left out and its bit in present stays clear.
  if ((mask & 0x01) != 0 && second != m_gnssSecondSent) {
    const std::string text = GnssSentences::Gga(second);
    Words payload;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const auto hi = static_cast<std::uint8_t>(text[i]);
      const auto lo = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
      // The first character goes into the high byte, so "$G" becomes 0x2447; an odd last character
      // is padded with 0.
      payload.push_back(static_cast<std::uint16_t>((hi << 8) | lo));
    }
    add(0, payload);
    m_gnssSecondSent = second;
  }
  if ((mask & 0x02) != 0) add(1, m_batteryRecord);
  if ((mask & 0x04) != 0) add(2, {0x2380, 0x2A00, 0x1F40, 0x2600});
  if ((mask & 0x08) != 0) {
    Words readings;
    for (std::uint16_t i = 0; i < 23; ++i) readings.push_back(static_cast<std::uint16_t>(1000 + 37 * i));
    add(3, readings);
  }
  if ((mask & 0x10) != 0) {
    // At 2.7 s the last edge was at 2 s, so the counter is worked out for 2000000 µs. It follows a
    // leading 1 as four words, lowest first.
    const std::uint64_t pps = m_refOsc.TicksAt(second * 1000000u);  // sample counter at the last 1PPS edge
    add(4, {1, static_cast<std::uint16_t>(pps), static_cast<std::uint16_t>(pps >> 16),
            static_cast<std::uint16_t>(pps >> 32), static_cast<std::uint16_t>(pps >> 48)});
  }
  r.data = {count, present};
  r.data.insert(r.data.end(), records.begin(), records.end());
  return r;
}

// Lays out the time stamps of the command just carried out, for the profile registers. They are
// computed at an even 72 ticks per item from the present time, not measured item by item.
void InstrumentFirmware::RecordProfile(std::size_t items) {
  // One stamp more than there are items: 3 items give 4 stamps and a count word of 5. The limit
  // keeps the count and the stamps within the 768 registers.
  const std::size_t stamps = std::min(items + 1, PROFILE_REGISTERS - 1);
  m_profile.assign(stamps + 1, 0);
  m_profile[0] = static_cast<std::uint16_t>(stamps + 1);  // N: the count register included
  // Microseconds times 48 are ticks of the 48 MHz counter, cut to 16 bits. It wraps about every
  // 1365 µs, so stamps are to be compared by their difference modulo 65536.
  std::uint16_t t = static_cast<std::uint16_t>(m_clock.NowUs() * 48u);
  for (std::size_t k = 1; k <= stamps; ++k) {
    m_profile[k] = t;
    t = static_cast<std::uint16_t>(t + PROFILE_TICKS_PER_ITEM);
  }
}

}  // namespace VYX_API
