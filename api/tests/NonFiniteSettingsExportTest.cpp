// Every exported setter that takes a floating-point value, given a NaN and
// both infinities, on a connected emulated instrument with the series'
// hardware model and RF control.  NaN compares false with every limit, so
// each refuses it with 302 and keeps the value it had.  An infinity is held
// at the end of the range where the setter holds values out of its range,
// and ignored or refused as such a value is where it does not hold them;
// a setter that stores what it is given refuses it.  No getter reads back
// anything but a finite number afterwards, and a recording's skip time and a
// frequency-reference text follow the same rule.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/consumers/ExternalCorrection.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/exports/VYX_API.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/RecordingFile.h"
#include "platform/os/tests/ScratchFolder.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;

constexpr double kNonFiniteNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kNonFiniteInf = std::numeric_limits<double>::infinity();
// The RF attenuator range of the series' gain plan, dB.
constexpr double kSeriesMinRFAttenuation = -51.0;
constexpr double kSeriesMaxRFAttenuation = 0.0;

// What one value given to a setter gives: its status and what the getter
// reads afterwards (nullopt: the value it had).
struct NonFiniteOutcome {
  ReturnStatus status;
  std::optional<double> readBack;
};

const NonFiniteOutcome kNonFiniteRefused{errorParameter, std::nullopt};

struct NonFiniteCase {
  std::string name;
  std::function<ReturnStatus(double)> set;
  std::function<ReturnStatus(double*)> get;
  double start;  // a finite value, taken (0) before each of the three
  NonFiniteOutcome nan, plusInf, minusInf;
};

using NumberSetter = std::function<ReturnStatus(double)>;
using NumberGetter = std::function<ReturnStatus(double*)>;

// What a getter reads (nullopt when it fails).
std::optional<double> ReadNumber(const NumberGetter& get) {
  double value = kNonFiniteNaN;
  if (get(&value) != noError) return std::nullopt;
  return value;
}

class NonFiniteSettings : public ::testing::Test {
 protected:
  NonFiniteSettings() {
    bench.factory->defaultBexelObjects = true;
    bench.factory->realRFControl = true;
    bench.factory->realIQConsumer = true;
    bench.factory->realIQStreamConsumer = true;
    bench.factory->realAudioConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(cDataManager::Current()->GetIQStreamConsumer(), nullptr);
    ASSERT_NE(cDataManager::Current()->GetAudioConsumer(), nullptr);
    ASSERT_EQ(CONFIG_SetAutoAttenuationEnable(false), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
    ASSERT_EQ(LUMO_SetParameters(40e6, 0.3e6, 801, 1, 0, 20.0, -140.0, false, 1.0, false), noError);
    ASSERT_EQ(LUMO_SetSogramParameters(1e-3, 1e-3, 0.0, -100.0), noError);
    ASSERT_EQ(SPECTRUM_SetDefault(), noError);
    ASSERT_EQ(SPECTRUM_GetSettings(&spectrumDefaults), noError);
  }
  void TearDown() override {
    // The process-wide settings go back to their load values.
    IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
    IQSTREAM_SetInputBufferTimeLength(-1.0);
    IQSTREAM_SetOutputBufferTimeLength(-1.0);
  }

  // A limit the instrument reports.
  static double Limit(ReturnStatus (*get)(double*)) {
    double value = kNonFiniteNaN;
    EXPECT_EQ(get(&value), noError);
    return value;
  }

  // One argument of LUMO_SetParameters given, the others those of SetUp; read
  // back through the RBW the engine then plans.
  static NonFiniteCase LumoParameter(const char* name, int argument, double start) {
    const NumberSetter set = [argument](double v) {
      double a[5] = {40e6, 0.3e6, 20.0, -140.0, 1.0};
      a[argument] = v;
      return LUMO_SetParameters(a[0], a[1], 801, 1, 0, a[2], a[3], false, a[4], false);
    };
    const NumberGetter get = [](double* out) {
      LumoSettings s{};
      const ReturnStatus status = LUMO_Configure(true, false);
      if (status != noError) return status;
      *out = LUMO_GetSettings(&s) == noError ? s.actualRBW : kNonFiniteNaN;
      return noError;
    };
    return {name, set, get, start, kNonFiniteRefused, kNonFiniteRefused, kNonFiniteRefused};
  }
  // One argument of LUMO_SetSogramParameters, read back through the bitmap line time planned.
  static NonFiniteCase SogramParameter(const char* name, int argument, double start) {
    const NumberSetter set = [argument](double v) {
      double a[4] = {1e-3, 1e-3, 0.0, -100.0};
      a[argument] = v;
      return LUMO_SetSogramParameters(a[0], a[1], a[2], a[3]);
    };
    const NumberGetter get = [](double* out) {
      LumoSogramSettings s{};
      const ReturnStatus status = LUMO_Configure(true, true);
      if (status != noError) return status;
      *out = LUMO_GetSogramSettings(&s) == noError ? s.bitmapLineTime : kNonFiniteNaN;
      return noError;
    };
    return {name, set, get, start, kNonFiniteRefused, kNonFiniteRefused, kNonFiniteRefused};
  }
  // The RBW range of a span: the maximum the last query wrote (a refused query writes nothing).
  static NonFiniteCase RbwRange(const char* name, ReturnStatus (*query)(double, double*, double*)) {
    auto lastMax = std::make_shared<double>(-1.0);
    const NumberSetter set = [query, lastMax](double span) {
      double low = -1.0;
      return query(span, &low, lastMax.get());
    };
    const NumberGetter get = [lastMax](double* out) {
      *out = *lastMax;
      return noError;
    };
    return {name, set, get, 4e6, kNonFiniteRefused, kNonFiniteRefused, kNonFiniteRefused};
  }
  // One field of the spectrum settings record, the others the defaults.
  NonFiniteCase SpectrumField(const char* name, double SpectrumSettings::*field, bool vbwOn, double start) {
    const SpectrumSettings base = spectrumDefaults;
    const NumberSetter set = [base, field, vbwOn](double v) {
      SpectrumSettings s = base;
      s.enableVBW = vbwOn;
      s.*field = v;
      return SPECTRUM_SetSettings(&s);
    };
    const NumberGetter get = [field](double* out) {
      SpectrumSettings s{};
      const ReturnStatus status = SPECTRUM_GetSettings(&s);
      *out = s.*field;
      return status;
    };
    return {name, set, get, start, kNonFiniteRefused, kNonFiniteRefused, kNonFiniteRefused};
  }
  // One value of a one-table correction (100 MHz, 1 GHz), read back at 550 MHz.
  static NonFiniteCase CorrectionTable(const char* name, bool frequency, double start) {
    const NumberSetter set = [frequency](double v) {
      const double freqs[] = {100e6, frequency ? v : 1e9};
      const double gains[] = {frequency ? -1.0 : v, -3.0};
      const ExternalCorrectionTableDescriptor table{true, 2, freqs, gains};
      const ExternalCorrectionTableDescriptor off{false, 0, nullptr, nullptr};
      return SetExternalCorrectionTables(&table, &off, &off);
    };
    const NumberGetter get = [](double* out) {
      ExternalCorrection* correction = cDataManager::Current()->GetExternalCorrection();
      return correction != nullptr ? correction->GetCorrectionAt(out, 550e6) : errorNotSupported;
    };
    return {name, set, get, start, kNonFiniteRefused, kNonFiniteRefused, kNonFiniteRefused};
  }

  ManagerTestBench bench{"bexel:B0000001,model=VYXB03A"};
  SpectrumSettings spectrumDefaults{};
};

TEST_F(NonFiniteSettings, EverySetterRefusesNaNAndHoldsOrRefusesInfinities) {
  const double maxCf = Limit(CONFIG_GetMaxCenterFreq), minCf = Limit(CONFIG_GetMinCenterFreq);
  const double maxBw = Limit(IQBLK_GetMaxIQBandwidth), minBw = Limit(IQBLK_GetMinIQBandwidth);
  const double maxStream = Limit(IQSTREAM_GetMaxAcqBandwidth), minStream = Limit(IQSTREAM_GetMinAcqBandwidth);
  const NonFiniteOutcome no = kNonFiniteRefused;
  const NonFiniteOutcome ignored{noError, std::nullopt};
  const NumberSetter volume = [](double v) { return AUDIO_SetVolume(static_cast<float>(v)); };
  const NumberGetter volumeBack = [](double* out) {
    float v = 0.0f;
    const ReturnStatus status = AUDIO_GetVolume(&v);
    *out = v;
    return status;
  };
  const NumberGetter externalGain = [this](double* out) {
    *out = bench.factory->calibration->externalGainDb;
    return noError;
  };
  // What an infinity gives where it is held: the value at the end of the range.
  const NonFiniteOutcome cfHigh{noError, maxCf}, cfLow{noError, minCf};
  const NonFiniteOutcome padHigh{noError, kSeriesMaxRFAttenuation}, padLow{noError, kSeriesMinRFAttenuation};
  const NonFiniteOutcome bwHigh{errorParameter, maxBw}, bwLow{errorParameter, minBw};
  const NonFiniteOutcome recordHigh{errorParameter, IQRecordTimeLimit::kMaxSeconds};
  const NonFiniteOutcome recordLow{errorParameter, IQRecordTimeLimit::kMinSeconds};
  const NonFiniteOutcome streamHigh{1303, maxStream}, streamLow{noError, minStream};
  const NonFiniteOutcome bufferHigh{errorParameter, IQStreamConsumer::kMaxBufferTimeS};
  const NonFiniteOutcome inputLow{noError, IQStreamConsumer::kDefaultInputBufferTimeS};
  const NonFiniteOutcome outputLow{noError, IQStreamConsumer::kDefaultOutputBufferTimeS};
  const std::vector<NonFiniteCase> cases = {
      // The tuning holds a centre frequency at the instrument's range.
      {"CONFIG_SetCenterFreq", CONFIG_SetCenterFreq, CONFIG_GetCenterFreq, 1e9, no, cfHigh, cfLow},
      {"SetCenterFreq", SetCenterFreq, GetCenterFreq, 1.5e9, no, cfHigh, cfLow},
      {"SetCenterFreqInternal", SetCenterFreqInternal, CONFIG_GetCenterFreq, 2e9, no, cfHigh, cfLow},
      // Stored as given.
      {"CONFIG_SetReferenceLevel", CONFIG_SetReferenceLevel, CONFIG_GetReferenceLevel, -20.0, no, no, no},
      {"SetReferenceLevel", SetReferenceLevel, GetReferenceLevel, -30.0, no, no, no},
      // The hardware holds the attenuation at its range.
      {"CONFIG_SetRFAttenuator", CONFIG_SetRFAttenuator, CONFIG_GetRFAttenuator, -15.0, no, padHigh, padLow},
      {"SetRFAttenuator", SetRFAttenuator, GetRFAttenuator, -25.0, no, padHigh, padLow},
      {"SetExternalGainIndB", SetExternalGainIndB, externalGain, -6.5, no, no, no},
      CorrectionTable("SetExternalCorrectionTables, a gain", false, -2.0),
      CorrectionTable("SetExternalCorrectionTables, a frequency", true, 1e9),
      {"TRIG_SetIFPowerTriggerLevel", TRIG_SetIFPowerTriggerLevel, TRIG_GetIFPowerTriggerLevel, -40.0, no, no, no},
      {"SetIFPowerTriggerLevel", SetIFPowerTriggerLevel, GetIFPowerTriggerLevel, -35.0, no, no, no},
      // A position outside 0 .. 100 % is ignored.
      {"TRIG_SetTriggerPositionPercent", TRIG_SetTriggerPositionPercent, TRIG_GetTriggerPositionPercent, 25.0, no,
       ignored, ignored},
      {"SetTriggerPositionPercent", SetTriggerPositionPercent, GetTriggerPositionPercent, 30.0, no, ignored, ignored},
      // Held at the instrument's range with 302.
      {"IQBLK_SetIQBandwidth", IQBLK_SetIQBandwidth, IQBLK_GetIQBandwidth, 20e6, no, bwHigh, bwLow},
      {"SetIQBandwidth", SetIQBandwidth, GetIQBandwidth, 10e6, no, no, no},
      {"IQBLK_SetIQRecordMaximumTimeLength", IQBLK_SetIQRecordMaximumTimeLength, IQBLK_GetIQRecordMaximumTimeLength,
       3.0, no, recordHigh, recordLow},
      // The minimum without an error, the maximum with 1303.
      {"IQSTREAM_SetAcqBandwidth", IQSTREAM_SetAcqBandwidth, IQBLK_GetIQBandwidth, 5e6, no, streamHigh, streamLow},
      // Held to 0.1 .. 10 s with 302; a negative value restores the load value.
      {"IQSTREAM_SetInputBufferTimeLength", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 0.5,
       no, bufferHigh, inputLow},
      {"IQSTREAM_SetOutputBufferTimeLength", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength,
       1.0, no, bufferHigh, outputLow},
      {"AUDIO_SetVolume", volume, volumeBack, 0.5, no, no, no},
      // Refused beyond 20 MHz either way.
      {"AUDIO_SetFrequencyOffset", AUDIO_SetFrequencyOffset, AUDIO_GetFrequencyOffset, 1e6, no, no, no},
      LumoParameter("LUMO_SetParameters, span", 0, 20e6),
      LumoParameter("LUMO_SetParameters, RBW", 1, 0.1e6),
      LumoParameter("LUMO_SetParameters, top", 2, 10.0),
      LumoParameter("LUMO_SetParameters, bottom", 3, -120.0),
      LumoParameter("LUMO_SetParameters, persistence", 4, 2.0),
      SogramParameter("LUMO_SetSogramParameters, line time", 0, 2e-3),
      SogramParameter("LUMO_SetSogramParameters, resolution", 1, 2e-3),
      SogramParameter("LUMO_SetSogramParameters, top power", 2, -10.0),
      SogramParameter("LUMO_SetSogramParameters, bottom power", 3, -90.0),
      RbwRange("LUMO_FindRBWRange", LUMO_FindRBWRange),
      RbwRange("LUMO_GetRBWRange", LUMO_GetRBWRange),
      // Out of the limits: 302.
      SpectrumField("SPECTRUM_SetSettings, span", &SpectrumSettings::span, false, 20e6),
      SpectrumField("SPECTRUM_SetSettings, RBW", &SpectrumSettings::rbw, false, 0.1e6),
      SpectrumField("SPECTRUM_SetSettings, VBW on", &SpectrumSettings::vbw, true, 0.1e6),
      SpectrumField("SPECTRUM_SetSettings, VBW off", &SpectrumSettings::vbw, false, 0.05e6),
  };

  for (const NonFiniteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.set(c.start), noError);
    const std::optional<double> kept = ReadNumber(c.get);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(std::isfinite(*kept)) << *kept;
    const std::pair<double, NonFiniteOutcome> given[] = {
        {kNonFiniteNaN, c.nan}, {kNonFiniteInf, c.plusInf}, {-kNonFiniteInf, c.minusInf}};
    for (const auto& [value, outcome] : given) {
      SCOPED_TRACE(value);
      ASSERT_EQ(c.set(c.start), noError);
      EXPECT_EQ(c.set(value), outcome.status);
      const std::optional<double> back = ReadNumber(c.get);
      if (!back.has_value()) {
        ADD_FAILURE() << "the getter fails afterwards";
        continue;
      }
      EXPECT_TRUE(std::isfinite(*back)) << *back;
      EXPECT_EQ(*back, outcome.readBack.value_or(*kept));
    }
    EXPECT_EQ(c.set(c.start), noError);
  }

  // Whatever was given, every floating-point reading is a number.
  const std::pair<const char*, NumberGetter> getters[] = {
      {"CONFIG_GetCenterFreq", CONFIG_GetCenterFreq},
      {"GetTunedCenterFreq", GetTunedCenterFreq},
      {"GetCenterFrequencyAtSampledIF", GetCenterFrequencyAtSampledIF},
      {"CONFIG_GetReferenceLevel", CONFIG_GetReferenceLevel},
      {"CONFIG_GetRFAttenuator", CONFIG_GetRFAttenuator},
      {"TRIG_GetIFPowerTriggerLevel", TRIG_GetIFPowerTriggerLevel},
      {"TRIG_GetTriggerPositionPercent", TRIG_GetTriggerPositionPercent},
      {"IQBLK_GetIQBandwidth", IQBLK_GetIQBandwidth},
      {"IQBLK_GetIQSampleRate", IQBLK_GetIQSampleRate},
      {"IQBLK_GetIQRecordMaximumTimeLength", IQBLK_GetIQRecordMaximumTimeLength},
      {"IQSTREAM_GetAcqParameters", [](double* bw) { return IQSTREAM_GetAcqParameters(bw, nullptr); }},
      {"IQSTREAM_GetAcqParameters, rate", [](double* rate) { return IQSTREAM_GetAcqParameters(nullptr, rate); }},
      {"IQSTREAM_GetInputBufferTimeLength", IQSTREAM_GetInputBufferTimeLength},
      {"IQSTREAM_GetOutputBufferTimeLength", IQSTREAM_GetOutputBufferTimeLength},
      {"AUDIO_GetVolume", volumeBack},
      {"AUDIO_GetFrequencyOffset", AUDIO_GetFrequencyOffset},
  };
  for (const auto& [name, get] : getters) {
    SCOPED_TRACE(name);
    const std::optional<double> value = ReadNumber(get);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isfinite(*value)) << *value;
  }
}

// A recording's skip time that is no number is refused before the live
// manager goes; an infinite one skips the rest of the file (held), a negative
// one nothing, and both open the recording.
TEST_F(NonFiniteSettings, PlaybackSkipTimeThatIsNoNumberLeavesTheManager) {
  cDataManager* live = cDataManager::Current();
  const vyx::test::ScratchFolder folder;
  const std::filesystem::path file = folder.File("non-finite-skip.k7f");
  auto header = RecordingHeader();
  ASSERT_TRUE(WriteRecording(file.string(), 8, header.get()));
  EXPECT_EQ(PLAYBACK_OpenDiskFile(file.wstring().c_str(), 0, 100, kNonFiniteNaN, false, false), errorParameter);
  EXPECT_EQ(cDataManager::Current(), live);
  EXPECT_EQ(cDataManager::Current()->StreamParameters().mode, StreamingParameters::MODE_LIVE);
  for (const double skip : {kNonFiniteInf, -kNonFiniteInf}) {
    SCOPED_TRACE(skip);
    ASSERT_EQ(PLAYBACK_OpenDiskFile(file.wstring().c_str(), 0, 100, skip, false, false), noError);
    EXPECT_EQ(cDataManager::Current()->StreamParameters().mode, StreamingParameters::MODE_PLAYBACK);
  }
}

// A frequency-reference text whose temperature is no number is no valid text.
TEST_F(NonFiniteSettings, AFrequencyReferenceTextWithATemperatureThatIsNoNumberIsRefused) {
  for (const char* temperature : {"nan", "inf", "-inf", "NAN(1)"}) {
    SCOPED_TRACE(temperature);
    const std::string text = std::string("$FRU,VYXB03A,B0000001,512,2026-01-02 03:04:05,") + temperature + "*-1";
    FreqRefUserInfo info{};
    info.valid = 1;
    ASSERT_EQ(CONFIG_DecodeFreqRefUserSettingString(text.c_str(), &info), noError);
    EXPECT_EQ(info.valid, 0);
    EXPECT_TRUE(std::isfinite(info.temperature));
    EXPECT_EQ(CONFIG_SetFreqRefUserSetting(text.c_str()), errorParameter);
  }
  FreqRefUserInfo info{};
  ASSERT_EQ(CONFIG_DecodeFreqRefUserSettingString("$FRU,VYXB03A,B0000001,512,2026-01-02 03:04:05,31.50*-1", &info),
            noError);
  EXPECT_EQ(info.valid, 1) << "a number is taken";
  EXPECT_EQ(info.temperature, 31.5);
}

}  // namespace
