#pragma once
// Conversions of power, voltage, current and field-strength values between
// linear units and decibels, and of angles between degrees and radians.
// Power and voltage or current meet in a 50-ohm system.
//
// Each conversion has a float and a double scalar form and a float and a
// double vector form (out resized to in's size; out may be in itself).  The
// scalar logarithms are guarded: a negative argument stands for the
// logarithm -999 (so 20 log10 gives -19980), a zero argument is replaced by
// the single-precision 1e-40.  The vector forms add that 1e-40 to every
// element instead, so zeros give a finite level and negative elements NaN.
// The float scalar forms compute in double precision and round once, except
// for the few steps that the implementation marks as single precision.
#include "sigcore/SigCoreExport.h"

namespace DSPL {

class VecReal32;
class VecReal64;

// The unit of a computed spectrum.
enum PowerUnit : int {
    PowerUnitIndB = 0,      // dB of the unscaled quantity
    PowerUnitIndBm = 1,     // dB relative to 1 mW
    PowerUnitInLinear = 2,  // linear values
};

class SIGCORE_EXPORT UnitConversion {
public:
    // ---- Ratios (20 log10 for voltages, 10 log10 for powers) ----
    static float VoltageRatio2dB(float x);
    static double VoltageRatio2dB(double x);
    static void VoltageRatio2dB(VecReal32& out, const VecReal32& in);
    static void VoltageRatio2dB(VecReal64& out, const VecReal64& in);
    static float dB2VoltageRatio(float x);
    static double dB2VoltageRatio(double x);
    static void dB2VoltageRatio(VecReal32& out, const VecReal32& in);
    static void dB2VoltageRatio(VecReal64& out, const VecReal64& in);
    static float PowerRatio2dB(float x);
    static double PowerRatio2dB(double x);
    static void PowerRatio2dB(VecReal32& out, const VecReal32& in);
    static void PowerRatio2dB(VecReal64& out, const VecReal64& in);
    static float dB2PowerRatio(float x);
    static double dB2PowerRatio(double x);
    static void dB2PowerRatio(VecReal32& out, const VecReal32& in);
    static void dB2PowerRatio(VecReal64& out, const VecReal64& in);

    // ---- Power ----
    static float Watt2dBm(float x);
    static double Watt2dBm(double x);
    static void Watt2dBm(VecReal32& out, const VecReal32& in);
    static void Watt2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2Watt(float x);
    static double dBm2Watt(double x);
    static void dBm2Watt(VecReal32& out, const VecReal32& in);
    static void dBm2Watt(VecReal64& out, const VecReal64& in);
    static float dBm2dBuW(float x);
    static double dBm2dBuW(double x);
    static void dBm2dBuW(VecReal32& out, const VecReal32& in);
    static void dBm2dBuW(VecReal64& out, const VecReal64& in);
    static float dBuW2dBm(float x);
    static double dBuW2dBm(double x);
    static void dBuW2dBm(VecReal32& out, const VecReal32& in);
    static void dBuW2dBm(VecReal64& out, const VecReal64& in);
    static float dBW2dBm(float x);
    static double dBW2dBm(double x);
    static void dBW2dBm(VecReal32& out, const VecReal32& in);
    static void dBW2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBW(float x);
    static double dBm2dBW(double x);
    static void dBm2dBW(VecReal32& out, const VecReal32& in);
    static void dBm2dBW(VecReal64& out, const VecReal64& in);

    // ---- Voltage (RMS and sine peak) and power into 50 ohms ----
    static float Volt2dBm(float x);
    static double Volt2dBm(double x);
    static void Volt2dBm(VecReal32& out, const VecReal32& in);
    static void Volt2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2Volt(float x);
    static double dBm2Volt(double x);
    static void dBm2Volt(VecReal32& out, const VecReal32& in);
    static void dBm2Volt(VecReal64& out, const VecReal64& in);
    static float PeakVolt2dBm(float x);
    static double PeakVolt2dBm(double x);
    static void PeakVolt2dBm(VecReal32& out, const VecReal32& in);
    static void PeakVolt2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2PeakVolt(float x);
    static double dBm2PeakVolt(double x);
    static void dBm2PeakVolt(VecReal32& out, const VecReal32& in);
    static void dBm2PeakVolt(VecReal64& out, const VecReal64& in);
    static float Volt2Watt(float x);
    static double Volt2Watt(double x);
    static void Volt2Watt(VecReal32& out, const VecReal32& in);
    static void Volt2Watt(VecReal64& out, const VecReal64& in);
    static float Watt2Volt(float x);
    static double Watt2Volt(double x);
    static void Watt2Volt(VecReal32& out, const VecReal32& in);
    static void Watt2Volt(VecReal64& out, const VecReal64& in);

    // ---- Voltage levels ----
    static float dBm2dBV(float x);
    static double dBm2dBV(double x);
    static void dBm2dBV(VecReal32& out, const VecReal32& in);
    static void dBm2dBV(VecReal64& out, const VecReal64& in);
    static float dBV2dBm(float x);
    static double dBV2dBm(double x);
    static void dBV2dBm(VecReal32& out, const VecReal32& in);
    static void dBV2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBmV(float x);
    static double dBm2dBmV(double x);
    static void dBm2dBmV(VecReal32& out, const VecReal32& in);
    static void dBm2dBmV(VecReal64& out, const VecReal64& in);
    static float dBmV2dBm(float x);
    static double dBmV2dBm(double x);
    static void dBmV2dBm(VecReal32& out, const VecReal32& in);
    static void dBmV2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBuV(float x);
    static double dBm2dBuV(double x);
    static void dBm2dBuV(VecReal32& out, const VecReal32& in);
    static void dBm2dBuV(VecReal64& out, const VecReal64& in);
    static float dBuV2dBm(float x);
    static double dBuV2dBm(double x);
    static void dBuV2dBm(VecReal32& out, const VecReal32& in);
    static void dBuV2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBuVm(float x);
    static double dBm2dBuVm(double x);
    static void dBm2dBuVm(VecReal32& out, const VecReal32& in);
    static void dBm2dBuVm(VecReal64& out, const VecReal64& in);
    static float dBuVm2dBm(float x);
    static double dBuVm2dBm(double x);
    static void dBuVm2dBm(VecReal32& out, const VecReal32& in);
    static void dBuVm2dBm(VecReal64& out, const VecReal64& in);

    // ---- Current levels ----
    static float dBm2uA(float x);
    static double dBm2uA(double x);
    static void dBm2uA(VecReal32& out, const VecReal32& in);
    static void dBm2uA(VecReal64& out, const VecReal64& in);
    static float uA2dBm(float x);
    static double uA2dBm(double x);
    static void uA2dBm(VecReal32& out, const VecReal32& in);
    static void uA2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBuA(float x);
    static double dBm2dBuA(double x);
    static void dBm2dBuA(VecReal32& out, const VecReal32& in);
    static void dBm2dBuA(VecReal64& out, const VecReal64& in);
    static float dBuA2dBm(float x);
    static double dBuA2dBm(double x);
    static void dBuA2dBm(VecReal32& out, const VecReal32& in);
    static void dBuA2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBmA(float x);
    static double dBm2dBmA(double x);
    static void dBm2dBmA(VecReal32& out, const VecReal32& in);
    static void dBm2dBmA(VecReal64& out, const VecReal64& in);
    static float dBmA2dBm(float x);
    static double dBmA2dBm(double x);
    static void dBmA2dBm(VecReal32& out, const VecReal32& in);
    static void dBmA2dBm(VecReal64& out, const VecReal64& in);

    // ---- Volts and watts from and to dBV ----
    static float dBV2Volt(float x);
    static double dBV2Volt(double x);
    static void dBV2Volt(VecReal32& out, const VecReal32& in);
    static void dBV2Volt(VecReal64& out, const VecReal64& in);
    static float Volt2dBV(float x);
    static double Volt2dBV(double x);
    static void Volt2dBV(VecReal32& out, const VecReal32& in);
    static void Volt2dBV(VecReal64& out, const VecReal64& in);
    static float dBV2Watt(float x);
    static double dBV2Watt(double x);
    static void dBV2Watt(VecReal32& out, const VecReal32& in);
    static void dBV2Watt(VecReal64& out, const VecReal64& in);
    static float Watt2dBV(float x);
    static double Watt2dBV(double x);
    static void Watt2dBV(VecReal32& out, const VecReal32& in);
    static void Watt2dBV(VecReal64& out, const VecReal64& in);

    // ---- Field strength (free-space impedance 120 pi ohms) ----
    static float dBuAm2dBm(float x);
    static double dBuAm2dBm(double x);
    static void dBuAm2dBm(VecReal32& out, const VecReal32& in);
    static void dBuAm2dBm(VecReal64& out, const VecReal64& in);
    static float dBm2dBuAm(float x);
    static double dBm2dBuAm(double x);
    static void dBm2dBuAm(VecReal32& out, const VecReal32& in);
    static void dBm2dBuAm(VecReal64& out, const VecReal64& in);

    // ---- Volts and amperes through 50 ohms ----
    static float Volts2Amps(float x);
    static double Volts2Amps(double x);
    static void Volts2Amps(VecReal32& out, const VecReal32& in);
    static void Volts2Amps(VecReal64& out, const VecReal64& in);
    static float Amps2Volts(float x);
    static double Amps2Volts(double x);
    static void Amps2Volts(VecReal32& out, const VecReal32& in);
    static void Amps2Volts(VecReal64& out, const VecReal64& in);

    // ---- Angles ----
    static float Deg2Rad(float x);
    static double Deg2Rad(double x);
    static void Deg2Rad(VecReal32& out, const VecReal32& in);
    static void Deg2Rad(VecReal64& out, const VecReal64& in);
    static float Rad2Deg(float x);
    static double Rad2Deg(double x);
    static void Rad2Deg(VecReal32& out, const VecReal32& in);
    static void Rad2Deg(VecReal64& out, const VecReal64& in);
    // In place, without resizing.
    static void Deg2Rad(VecReal32& v);
    static void Deg2Rad(VecReal64& v);
    static void Rad2Deg(VecReal32& v);
    static void Rad2Deg(VecReal64& v);

    // ---- magnetic flux density (double only) ----
    static double dBpT2dBuVm(double x);
    static double dBuVm2dBpT(double x);
    static void dBpT2dBuVm(VecReal64& out, const VecReal64& in);
    static void dBuVm2dBpT(VecReal64& out, const VecReal64& in);
};

}  // namespace DSPL
