#pragma once
// The IF channel of the emulated Orlin instrument behind the first mixer, and its internal
// normalisation noise source: what the alignment measures and the channel correction
// takes out.
//
// IF response tilt: per first IF (the filter 0x34 bit 2 selects), a slope in dB per MHz of
// the distance of a signal's first IF from that filter's centre (OrlinFrontEndModel::
// FirstIFHz).  Every signal of the RF path takes it (the input's tones, the tones in ADC
// counts and the noise source); the LF path has no first IF and takes none.  0 until a
// test sets it.
//
// Noise source: register 0x30 bit 2 (NrmSourceSelect) switches the front end's input from
// the RF connector to the source, so none of the input's signals reaches the converter;
// bit 1 (NrmSourceEnable) powers it.  With both set, broadband noise of
// NOISE_DBM_PER_HZ at the input goes through the front end's nominal gain (the amplifiers
// and attenuators as set; an amplifier in the path without its power passes nothing) and
// reaches the whole converter band, shaped per first IF by response + drift + tilt, each a
// function of the first-IF distance from the filter centre.  The response and the drift
// are lists of points (distance in Hz, dB), straight lines between them and held beyond
// the ends; empty: 0 dB.  A test sets the response to the shape the factory recorded and
// the drift to what has changed since, which the alignment must find.  On the LF path, which has no first IF, the
// source's noise reaches the converter flat through the LF path's gain (FlatNoiseTaps).
//
// Block 6 (WriteTiltBlock): the IF channel-response table the factory would have measured
// for the tilt, in the instrument's stored form (version 1; two rows of 501 values 80 kHz
// apart around the row's centre, row 0 the high first IF at 1 GHz, row 1 the low one at
// 5 GHz; tuning offset 0; LO1 above the signal, so that the level at +x from the centre is
// the tilt at a first IF x below the filter centre).
#include <cstdint>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinIFChannel {
 public:
  static constexpr std::uint16_t REG_FRONT_END = 0x30;
  static constexpr unsigned NOISE_ENABLE_BIT = 1;
  static constexpr unsigned NOISE_SELECT_BIT = 2;
  static constexpr double NOISE_DBM_PER_HZ = -125.0;
  // Taps of the shaping filter of a noise that is not flat (odd).
  static constexpr std::size_t NOISE_TAPS = 63;
  static constexpr int TILT_BLOCK = 6;
  static constexpr std::int32_t TILT_BLOCK_VALUES = 501;
  static constexpr double TILT_BLOCK_STEP_HZ = 80e3;
  static constexpr double TILT_BLOCK_CENTRE_HIGH_HZ = 1e9;
  static constexpr double TILT_BLOCK_CENTRE_LOW_HZ = 5e9;

  struct ResponsePoint {
    double if1OffsetHz;
    double dB;
  };

  // Whether the registers switch the input to the source (bit 2), and whether the source
  // then sends its noise (bits 1 and 2).
  static bool SourceSelected(const RegisterFile& registers);
  static bool SourceOn(const RegisterFile& registers);

  void SetTiltDbPerMHz(bool firstIFHigh, double dBPerMHz);
  void SetNoiseResponse(bool firstIFHigh, std::vector<ResponsePoint> points);
  void SetNoiseDrift(bool firstIFHigh, std::vector<ResponsePoint> points);

  // The tilt of a signal whose first IF lies if1OffsetHz from the filter centre (dB).
  double TiltDb(bool firstIFHigh, double if1OffsetHz) const;
  // The noise source's shape there: response + drift + tilt (dB).
  double NoiseShapeDb(bool firstIFHigh, double if1OffsetHz) const;
  // Whether the noise of this first IF is flat (no tilt, response or drift other than 0 dB).
  bool NoiseFlat(bool firstIFHigh) const;

  // The taps of a real filter that, fed with white noise of unit variance at 112 MS/s,
  // makes the source's noise at the converter: gainDb the front end's gain, the filter
  // centre's first IF landing at centreAdcHz, a first IF above it landing above it when
  // `upright` (else below).  One tap for a flat noise, NOISE_TAPS otherwise.
  std::vector<float> NoiseTaps(bool firstIFHigh, double gainDb, double centreAdcHz, bool upright) const;
  // The one tap of the source's noise unshaped through a gain of gainDb (the LF path).
  static std::vector<float> FlatNoiseTaps(double gainDb);

  // Block 6's payload describing the tilt of both first IFs (see above).
  std::vector<std::uint8_t> TiltBlockPayload() const;

 private:
  struct PerFirstIF {
    double tiltDbPerMHz = 0.0;
    std::vector<ResponsePoint> response;
    std::vector<ResponsePoint> drift;
  };
  const PerFirstIF& Of(bool firstIFHigh) const { return m_ifs[firstIFHigh ? 0 : 1]; }
  PerFirstIF& Of(bool firstIFHigh) { return m_ifs[firstIFHigh ? 0 : 1]; }

  PerFirstIF m_ifs[2];
};

}  // namespace VYX_API
