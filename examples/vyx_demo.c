/*
 * A small client of the VYX C interface: finds the instruments on the bus,
 * prints what it found and the texts of a few status codes, connects to the
 * first instrument, prints its identity and frequency range, tunes it, takes
 * one IQ block and prints the block's
 * strongest frequency and its level, takes one 40 MHz-wide spectrum trace
 * and one 1 GHz-wide trace (25 steps of 40 MHz, taken one after the other by
 * the library's auto-stepping) and prints the strongest points of each (or,
 * when the connect fails, its status and text), then enters simulation mode
 * (a device manager without hardware), starts and stops a run there (no
 * frames flow in simulation, but the run state follows) and leaves it.
 *
 * Build against an installed library with
 *   cc vyx_demo.c $(pkg-config --cflags --libs VYX_API) -lm -o vyx_demo
 * or with find_package(VYX_API) and target_link_libraries(... VYX::VYX_API).
 * Run it against the emulated bus with, for example,
 *   VYX_EMULATOR="bexel:B021234,model=VYXB03A,cal=nominal,tone=1501000000:8000,tone=1490000000:2000,\
 *     tone=1700000000:-20dBm,tone=2000000000:-30dBm,tone=2400000000:-40dBm;orlin:O000777" ./vyx_demo
 */
#include <VYX_API.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* 5,600 samples at 56 MS/s (40 MHz bandwidth): bins of 10 kHz. */
#define BLOCK_SAMPLES 5600
#define CENTER_HZ 1.5e9
#define DEMO_PI 3.14159265358979323846
/* The spectrum traces: 40 MHz around the centre, and 1 GHz around 2 GHz, both
   801 points at 300 kHz RBW. */
#define TRACE_POINTS 801
#define TRACE_SPAN_HZ 40e6
#define TRACE_PEAKS 3
#define WIDE_CENTER_HZ 2e9
#define WIDE_SPAN_HZ 1e9
#define WIDE_PEAKS 4

static void PrintStatus(const char* what, ReturnStatus status) {
  printf("%-28s %d \"%s\"\n", what, (int)status, DEVICE_GetErrorString(status));
}

/* The strongest bin of the block by a direct transform: its offset from the
   centre (Hz) and its amplitude (volts, peak). */
static void StrongestBin(const Cplx32* iq, int n, double rate, double* offsetHz, double* amplitude) {
  double* c = malloc(sizeof(double) * (size_t)n);
  double* s = malloc(sizeof(double) * (size_t)n);
  int i, k;
  *offsetHz = 0.0;
  *amplitude = 0.0;
  if (c == NULL || s == NULL) {
    free(c);
    free(s);
    return;
  }
  for (i = 0; i < n; ++i) {
    c[i] = cos(2.0 * DEMO_PI * i / n);
    s[i] = -sin(2.0 * DEMO_PI * i / n);
  }
  for (k = 0; k < n; ++k) {
    double re = 0.0, im = 0.0, a;
    long at = 0;
    for (i = 0; i < n; ++i) {
      re += iq[i].i * c[at] - iq[i].q * s[at];
      im += iq[i].i * s[at] + iq[i].q * c[at];
      at += k;
      if (at >= n) at -= n;
    }
    a = sqrt(re * re + im * im) / n;
    if (a > *amplitude) {
      *amplitude = a;
      *offsetHz = (k < n / 2 ? k : k - n) * rate / n;
    }
  }
  free(c);
  free(s);
}

/* The connected instrument's identity and frequency range. */
static void PrintIdentity(void) {
  char nomenclature[DEVINFO_MAX_STRLEN] = "", serial[DEVINFO_MAX_STRLEN] = "";
  double maxHz = 0.0, minHz = 0.0;
  DEVICE_GetNomenclature(nomenclature);
  DEVICE_GetSerialNumber(serial);
  printf("  instrument: %s, serial number %s\n", nomenclature, serial);
  if (CONFIG_GetMinCenterFreq(&minHz) == 0 && CONFIG_GetMaxCenterFreq(&maxHz) == 0) {
    printf("  centre frequency range: %.3f kHz to %.3f GHz\n", minHz / 1e3, maxHz / 1e9);
  }
}

/* Tunes the connected instrument, takes one block and prints its strongest frequency. */
static void TakeOneBlock(void) {
  static Cplx32 iq[BLOCK_SAMPLES];
  int length = 0;
  bool ready = false;
  double rate = 0.0, offset = 0.0, amplitude = 0.0;
  double tuned = 0.0;
  PrintStatus("  CONFIG_SetCenterFreq", CONFIG_SetCenterFreq(CENTER_HZ));
  if (GetTunedCenterFreq(&tuned) == 0) printf("  tuned to %.6f MHz\n", tuned / 1e6);
  PrintStatus("  CONFIG_SetReferenceLevel", CONFIG_SetReferenceLevel(0.0));
  PrintStatus("  IQBLK_SetIQBandwidth", IQBLK_SetIQBandwidth(40e6));
  PrintStatus("  IQBLK_SetIQRecordLength", IQBLK_SetIQRecordLength(BLOCK_SAMPLES));
  PrintStatus("  IQBLK_GetIQSampleRate", IQBLK_GetIQSampleRate(&rate));
  PrintStatus("  IQBLK_AcquireIQData", IQBLK_AcquireIQData());
  PrintStatus("  IQBLK_WaitForIQDataReady", IQBLK_WaitForIQDataReady(2000, &ready));
  if (ready) PrintStatus("  IQBLK_GetIQDataCplx", IQBLK_GetIQDataCplx(iq, &length, BLOCK_SAMPLES));
  PrintStatus("  DEVICE_Stop", DEVICE_Stop());
  if (length > 0 && rate > 0.0) {
    StrongestBin(iq, length, rate, &offset, &amplitude);
    /* A peak of a volts into 50 ohm: a^2 / 100 W. */
    printf("  %d samples; strongest at %.6f MHz, %.2f dBm\n", length, (CENTER_HZ + offset) / 1e6,
           amplitude > 0.0 ? 20.0 * log10(amplitude) + 10.0 : -999.0);
  } else {
    printf("  no block\n");
  }
}

/* One spectrum trace of the span around centerHz; prints its `peaks`
   strongest local maxima, strongest first. */
static void TakeOneTrace(double centerHz, double spanHz, int peaks) {
  static float trace[TRACE_POINTS];
  SpectrumSettings settings;
  int points = 0, i, p, best[WIDE_PEAKS];
  bool ready = false;
  memset(&settings, 0, sizeof settings);
  settings.span = spanHz;
  settings.rbw = 300e3;
  settings.vbw = 300e3;
  settings.traceLength = TRACE_POINTS;
  printf("  trace of %.0f MHz around %.3f MHz:\n", spanHz / 1e6, centerHz / 1e6);
  PrintStatus("  CONFIG_SetCenterFreq", CONFIG_SetCenterFreq(centerHz));
  PrintStatus("  SPECTRUM_SetEnable", SPECTRUM_SetEnable(true));
  PrintStatus("  SPECTRUM_SetSettings", SPECTRUM_SetSettings(&settings));
  PrintStatus("  SPECTRUM_AcquireTrace", SPECTRUM_AcquireTrace());
  PrintStatus("  SPECTRUM_WaitForTraceReady", SPECTRUM_WaitForTraceReady(5000, &ready));
  if (ready) PrintStatus("  SPECTRUM_GetTrace", SPECTRUM_GetTrace(0, TRACE_POINTS, trace, &points));
  PrintStatus("  DEVICE_Stop", DEVICE_Stop());
  PrintStatus("  SPECTRUM_SetEnable", SPECTRUM_SetEnable(false));
  if (points < 3) {
    printf("  no trace\n");
    return;
  }
  if (peaks > WIDE_PEAKS) peaks = WIDE_PEAKS;
  for (p = 0; p < peaks; ++p) {
    best[p] = -1;
    for (i = 1; i + 1 < points; ++i) {
      int q, taken = 0;
      if (trace[i] < trace[i - 1] || trace[i] < trace[i + 1]) continue;
      for (q = 0; q < p; ++q) taken |= best[q] == i;
      if (!taken && (best[p] < 0 || trace[i] > trace[best[p]])) best[p] = i;
    }
    if (best[p] < 0) break;
    printf("  peak %d: %.6f MHz, %.2f dBm\n", p + 1,
           (centerHz - spanHz / 2 + best[p] * spanHz / (points - 1)) / 1e6, trace[best[p]]);
  }
}

int main(void) {
  char text[DEVINFO_MAX_STRLEN];
  int count = 0;
  int ids[DEVSRCH_MAX_NUM_DEVICES];
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  static const ReturnStatus codes[] = {0, 101, 102, 205, 302, 3101, 9901};
  ReturnStatus status;
  size_t i;
  bool running = false;

  DEVICE_GetAPIVersion(text);
  printf("VYX_API version %s\n\n", text);

  status = DEVICE_Search(&count, ids, serials, types);
  if (status != 0) {
    PrintStatus("DEVICE_Search failed:", status);
    return 1;
  }
  printf("Instruments found: %d\n", count);
  for (i = 0; i < (size_t)count; ++i) {
    printf("  device ID %d: serial number %s, type %s\n", ids[i], serials[i], types[i]);
  }

  printf("\nStatus texts:\n");
  for (i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
    printf("  %5d  %s\n", (int)codes[i], DEVICE_GetErrorString(codes[i]));
  }

  printf("\nConnect to device ID %d:\n", count > 0 ? ids[0] : 0);
  status = count > 0 ? DEVICE_Connect(ids[0]) : 101;
  PrintStatus("  DEVICE_Connect", status);
  if (status == 0) {
    PrintIdentity();
    TakeOneBlock();
    TakeOneTrace(CENTER_HZ, TRACE_SPAN_HZ, TRACE_PEAKS);
    TakeOneTrace(WIDE_CENTER_HZ, WIDE_SPAN_HZ, WIDE_PEAKS);
    PrintStatus("  DEVICE_Disconnect", DEVICE_Disconnect());
  } else {
    printf("  (no block: going on with simulation mode)\n");
    DEVICE_Disconnect();
  }

  printf("\nSimulation mode:\n");
  PrintStatus("  SetSimMode", SetSimMode());
  PrintStatus("  DEVICE_GetNomenclature", DEVICE_GetNomenclature(text));
  printf("  nomenclature: %s\n", text);
  PrintStatus("  DEVICE_GetEnable", DEVICE_GetEnable(&running));
  printf("  running: %s\n", running ? "yes" : "no");
  PrintStatus("  DEVICE_Run", DEVICE_Run());
  PrintStatus("  DEVICE_GetEnable", DEVICE_GetEnable(&running));
  printf("  running: %s\n", running ? "yes" : "no");
  PrintStatus("  DEVICE_Stop", DEVICE_Stop());
  PrintStatus("  DEVICE_GetEnable", DEVICE_GetEnable(&running));
  printf("  running: %s\n", running ? "yes" : "no");
  PrintStatus("  DEVICE_Disconnect", DEVICE_Disconnect());
  PrintStatus("  after it, DEVICE_GetEnable", DEVICE_GetEnable(&running));
  return 0;
}
