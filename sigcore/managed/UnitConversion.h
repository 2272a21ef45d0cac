#pragma once
// The unit conversions of the binding layer: each one calls the native
// DSPL::UnitConversion function of the same name.  The array forms set
// out's Count to in's and convert element by element with the native scalar
// function (its logarithm guards included); out may be in itself.  A null
// array raises ArgumentNullException; native errors are not translated.
#include "sigcore/SigCoreExport.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT UnitConversion {
public:
    using FloatArray = Shared::FloatArray;
    using DoubleArray = Shared::DoubleArray;

    // Power, voltage and level conversions in a 50-ohm system.
    static float Watt2dBm(float x);
    static double Watt2dBm(double x);
    static void Watt2dBm(FloatArray* out, const FloatArray* in);
    static void Watt2dBm(DoubleArray* out, const DoubleArray* in);
    static float dBm2Watt(float x);
    static double dBm2Watt(double x);
    static void dBm2Watt(FloatArray* out, const FloatArray* in);
    static void dBm2Watt(DoubleArray* out, const DoubleArray* in);
    static float Volt2dBm(float x);
    static double Volt2dBm(double x);
    static void Volt2dBm(FloatArray* out, const FloatArray* in);
    static void Volt2dBm(DoubleArray* out, const DoubleArray* in);
    static float dBm2Volt(float x);
    static double dBm2Volt(double x);
    static void dBm2Volt(FloatArray* out, const FloatArray* in);
    static void dBm2Volt(DoubleArray* out, const DoubleArray* in);
    static float PeakVolt2dBm(float x);
    static double PeakVolt2dBm(double x);
    static void PeakVolt2dBm(FloatArray* out, const FloatArray* in);
    static void PeakVolt2dBm(DoubleArray* out, const DoubleArray* in);
    static float dBm2PeakVolt(float x);
    static double dBm2PeakVolt(double x);
    static void dBm2PeakVolt(FloatArray* out, const FloatArray* in);
    static void dBm2PeakVolt(DoubleArray* out, const DoubleArray* in);
    static float Volt2Watt(float x);
    static double Volt2Watt(double x);
    static void Volt2Watt(FloatArray* out, const FloatArray* in);
    static void Volt2Watt(DoubleArray* out, const DoubleArray* in);
    static float Watt2Volt(float x);
    static double Watt2Volt(double x);
    static void Watt2Volt(FloatArray* out, const FloatArray* in);
    static void Watt2Volt(DoubleArray* out, const DoubleArray* in);
    static float dBm2dBV(float x);
    static double dBm2dBV(double x);
    static void dBm2dBV(FloatArray* out, const FloatArray* in);
    static void dBm2dBV(DoubleArray* out, const DoubleArray* in);
    static float dBV2dBm(float x);
    static double dBV2dBm(double x);
    static void dBV2dBm(FloatArray* out, const FloatArray* in);
    static void dBV2dBm(DoubleArray* out, const DoubleArray* in);
    static float dBV2Volt(float x);
    static double dBV2Volt(double x);
    static void dBV2Volt(FloatArray* out, const FloatArray* in);
    static void dBV2Volt(DoubleArray* out, const DoubleArray* in);
    static float Volt2dBV(float x);
    static double Volt2dBV(double x);
    static void Volt2dBV(FloatArray* out, const FloatArray* in);
    static void Volt2dBV(DoubleArray* out, const DoubleArray* in);
    static float dBV2Watt(float x);
    static double dBV2Watt(double x);
    static void dBV2Watt(FloatArray* out, const FloatArray* in);
    static void dBV2Watt(DoubleArray* out, const DoubleArray* in);
    static float Watt2dBV(float x);
    static double Watt2dBV(double x);
    static void Watt2dBV(FloatArray* out, const FloatArray* in);
    static void Watt2dBV(DoubleArray* out, const DoubleArray* in);
    // Field strength: magnetic flux density in dBpT and electric field
    // strength in dBuV/m of a plane wave.
    static double dBpT2dBuVm(double x);
    static void dBpT2dBuVm(DoubleArray* out, const DoubleArray* in);
    static double dBuVm2dBpT(double x);
    static void dBuVm2dBpT(DoubleArray* out, const DoubleArray* in);
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
