/*
 * A client of the C interface alone, on a bus of a Bexel/Cazmir and an Orlin
 * instrument: it finds the Orlin by its type, connects, reads its nomenclature,
 * serial number and largest centre frequency, tunes to 1 GHz and takes one
 * block of 16,384 samples at 10 MHz bandwidth, and prints where the block's
 * strongest bin lies.  Its test puts a tone at 1,001,234,567 Hz on the
 * Orlin's input.
 * Exit status: 0 when every call answered 0 and the strongest bin lies at
 * TONE_OFFSET_HZ from the centre within one bin; 3 for a call that failed (its
 * name and status on standard error), 4 for no Orlin on the bus, 5 for the bin
 * elsewhere.
 */
#include <VYX_API.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ClientSteps.h"

#define CENTER_HZ 1e9
#define BANDWIDTH_HZ 10e6
#define SAMPLES 16384 /* a power of two, for the transform below */
#define TONE_OFFSET_HZ 1234567.0

/* In-place radix-2 transform of n complex values (n a power of two). */
static void Transform(double* re, double* im, int n) {
  const double pi = 4.0 * atan(1.0);
  int i, j, k, len;
  for (i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      double t = re[i];
      re[i] = re[j];
      re[j] = t;
      t = im[i];
      im[i] = im[j];
      im[j] = t;
    }
  }
  for (len = 2; len <= n; len <<= 1) {
    const double step = -2.0 * pi / len;
    for (i = 0; i < n; i += len) {
      for (k = 0; k < len / 2; ++k) {
        const double wr = cos(step * k), wi = sin(step * k);
        const int a = i + k, b = i + k + len / 2;
        const double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - xr;
        im[b] = im[a] - xi;
        re[a] += xr;
        im[a] += xi;
      }
    }
  }
}

int main(void) {
  static Cplx32 iq[SAMPLES];
  static double re[SAMPLES], im[SAMPLES];
  int count = 0, ids[DEVSRCH_MAX_NUM_DEVICES], orlin = -1, length = 0, i, best = 0;
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  char nomenclature[DEVINFO_MAX_STRLEN], serial[DEVINFO_MAX_STRLEN];
  double maxCf = 0.0, rate = 0.0, binHz, offsetHz, bestPower = -1.0;
  bool ready = false;

  STEP(DEVICE_Search(&count, ids, serials, types));
  for (i = 0; i < count; ++i) {
    if (strcmp(types[i], "VYXO01") == 0) orlin = i;
  }
  if (orlin < 0) return 4;
  printf("found %s, serial number %s\n", types[orlin], serials[orlin]);
  STEP(DEVICE_Connect(ids[orlin]));
  STEP(DEVICE_GetNomenclature(nomenclature));
  STEP(DEVICE_GetSerialNumber(serial));
  STEP(CONFIG_GetMaxCenterFreq(&maxCf));
  printf("connected to %s, serial number %s, up to %.1f GHz\n", nomenclature, serial, maxCf / 1e9);

  STEP(CONFIG_SetCenterFreq(CENTER_HZ));
  STEP(IQBLK_SetIQBandwidth(BANDWIDTH_HZ));
  STEP(IQBLK_SetIQRecordLength(SAMPLES));
  STEP(IQBLK_GetIQSampleRate(&rate));
  STEP(IQBLK_AcquireIQData());
  STEP(IQBLK_WaitForIQDataReady(10000, &ready));
  if (!ready) return Failed("IQBLK_WaitForIQDataReady: no block within 10 s", 0);
  STEP(IQBLK_GetIQDataCplx(iq, &length, SAMPLES));
  if (length != SAMPLES) return Failed("IQBLK_GetIQDataCplx: a short block", 0);
  STEP(DEVICE_Stop());

  for (i = 0; i < SAMPLES; ++i) {
    re[i] = iq[i].i;
    im[i] = iq[i].q;
  }
  Transform(re, im, SAMPLES);
  for (i = 0; i < SAMPLES; ++i) {
    const double power = re[i] * re[i] + im[i] * im[i];
    if (power > bestPower) {
      bestPower = power;
      best = i;
    }
  }
  binHz = rate / SAMPLES;
  offsetHz = (best < SAMPLES / 2 ? best : best - SAMPLES) * binHz;
  printf("%d samples at %.3f MS/s: strongest bin at %+.0f Hz from the centre, bins of %.1f Hz\n", length, rate / 1e6,
         offsetHz, binHz);
  STEP(DEVICE_Disconnect());
  if (fabs(offsetHz - TONE_OFFSET_HZ) > binHz) return 5;
  printf("the tone lies within one bin of %+.0f Hz\n", TONE_OFFSET_HZ);
  return 0;
}
