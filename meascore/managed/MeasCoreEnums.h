#pragma once
// The enumerations of the measurement library's binding layer, with the
// values the native code uses (the native enumerations are unscoped, so the
// managed ones are scoped and convert by value).
#include "meascore/EMCDetector.h"

namespace Quvenne::RF::Talsen::MeasCore {

enum class DetectorType : int {
    Average = 0,
    Max = 1,
    Min = 2,
    MaxMin = 3,
    RMS = 4,
    Sample = 5,
    CISPRQPk = 6,
    CISPRAvg = 7,
    CISPRPk = 8,
    AverageDB = 9,
    CISPR_DBAve = 11,
};

// The detectors that the CISPR and EMC receiver detectors compute.
constexpr bool IsCISPRDetectorType(DetectorType d) {
    return d == DetectorType::CISPRQPk || d == DetectorType::CISPRAvg || d == DetectorType::CISPRPk ||
           d == DetectorType::CISPR_DBAve;
}

// The EMC standards of the EMC detector's bandwidth tables: the native
// scoped enumeration, with the same names and values.
using EMCFilterType = DSPL::EMCFilterType;

enum class WindowType : int {
    Rectangle = 0,
    BlackmanHarris = 1,
    Flattop = 2,
    Hann = 3,
    Gaussian = 4,
    CISPR = 5,
    Mil6dB = 6,
    Kaiser = 7,
    Hamming = 8,
    Blackman = 9,
    Barlett = 10,
    Triangular = 11,
    Tukey = 12,
    Chebyshev = 13,
    UserDefined = 14,
    CISPR3dB = 15,
    None = 16,
};

enum class PowerUnit : int { PowerUnitIndB = 0, PowerUnitIndBm = 1, PowerUnitInLinear = 2 };
enum class SpanSelectMode : int { SPAN = 0, TDBW = 1 };
enum class TraceType : int { Average = 0, Max = 1, MaxHold = 2, Min = 3, MinHold = 4 };
enum class VerticalUnitType : int { dBm = 0, Watt = 1, Volt = 2, Amp = 3 };
enum class AcqIntervalTypes : int {};

}  // namespace Quvenne::RF::Talsen::MeasCore

namespace Quvenne::RF::Talsen::DSPLExceptionW {

enum class DSPLErrorCode : int {
    DSPLSuccess = 0,
    DSPLAbort = 1,
    DSPLEarlyTermination = 2,
    ErrorInputParameters = 10003,
    ErrorInputDataTooShort = 31001,
    ErrorInputDataTooLong = 31002,
    ErrorCCDFNotSufficientAcqBW = 32101,
    ErrorOBWInvalidWindowType = 32201,
    ErrorOBWInvalidSpectralCombining = 32202,
    ErrorXdBBWLeftRightSearch = 32203,
    ErrorXdBBWRightLeftSearch = 32204,
    ErrorSpuriousCarrierDetection = 32301,
    ErrorPulseAmbiguousPulseTrain = 33001,
    ErrorNormWBPingPongLargeMismatch = 99001,
    ErrorCalSrc = 99004,
    ErrorCalRFAmp = 99005,
    ErrorCalHighBandIF = 99006,
    ErrorNormWBIF = 99007,
    ErrorNormNBIF = 99008,
    ErrorNormHighBandCalAmpExceedLimit = 99009,
    ErrorExternalCorrectionOverallAmpExceedLimit = 99011,
    ErrorExternalCorrectionChannelAmpExceedLimit = 99012,
};

}  // namespace Quvenne::RF::Talsen::DSPLExceptionW

namespace DSPL {

// How LumoOgram::Combine merges the traces at one point.
enum class FreqLumoOgramCombineMethod : int { Average = 0, AverageDB = 1, Max = 2, Min = 3 };

}  // namespace DSPL
