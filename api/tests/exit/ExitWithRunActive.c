/*
 * A client that leaves the process with data still flowing: it connects to
 * the first instrument, starts one kind of run, waits until that run's data
 * arrive, and returns from main without stopping or disconnecting (as a
 * client that ends on an error path does).  The library's threads are still
 * at work while the exit handlers run; the process must end as if the run
 * had been stopped, with status 0.
 *   ExitWithRunActive <run|iqblock|spectrum|iqstream|ifstream|lumo|audio> [folder for files]
 * Exit status: 0, or 2 for a bad command line, 3 when a step of the set-up
 * failed (its call and status on standard error).
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#include <VYX_API.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "../clients/ClientSteps.h"

/* Generous: a sanitizer build on a loaded machine is slow. */
#define WAIT_MS 120000

static void SleepMs(long ms) {
  struct timespec t;
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1000000L;
  nanosleep(&t, NULL);
}

/* Polls ready() every 10 ms for at most WAIT_MS. */
static int Eventually(bool (*ready)(void)) {
  long waited;
  for (waited = 0; waited < WAIT_MS; waited += 10) {
    if (ready()) return 1;
    SleepMs(10);
  }
  return 0;
}

static bool IfStreamActive(void) {
  bool active = false;
  return IFSTREAM_GetActiveStatus(&active) == 0 && active;
}

static bool LumoApplying(void) {
  int64_t frames = 0, ffts = 0;
  return LUMO_GetFrameInfo(&frames, &ffts) == 0 && (frames > 0 || ffts > 0);
}

static bool AudioArrived(void) {
  int16_t samples[256];
  uint16_t count = 0;
  return AUDIO_GetData(samples, 256, &count) == 0 && count > 0;
}

static int StartRun(const char* kind, const char* folder) {
  bool ready = false;
  if (strcmp(kind, "run") == 0) {
    STEP(DEVICE_Run());
  } else if (strcmp(kind, "iqblock") == 0) {
    STEP(IQBLK_SetIQBandwidth(40e6));
    STEP(IQBLK_SetIQRecordLength(100000));
    STEP(IQBLK_AcquireIQData());
  } else if (strcmp(kind, "spectrum") == 0) {
    STEP(SPECTRUM_SetDefault());
    STEP(SPECTRUM_SetEnable(true));
    STEP(SPECTRUM_AcquireTrace());
    STEP(SPECTRUM_WaitForTraceReady(WAIT_MS, &ready));
    if (!ready) return Failed("SPECTRUM_WaitForTraceReady: no trace", 0);
  } else if (strcmp(kind, "iqstream") == 0) {
    STEP(IQSTREAM_SetAcqBandwidth(40e6));
    STEP(IQSTREAM_SetOutputConfiguration(0, 0));
    STEP(IQSTREAM_Start());
    STEP(DEVICE_Run());
    STEP(IQSTREAM_WaitForIQDataReady(WAIT_MS, &ready));
    if (!ready) return Failed("IQSTREAM_WaitForIQDataReady: no block", 0);
  } else if (strcmp(kind, "ifstream") == 0) {
    if (folder == NULL) return 2;
    STEP(IFSTREAM_SetDiskFilePath(folder));
    STEP(IFSTREAM_SetOutputConfiguration(1));
    STEP(IFSTREAM_SetEnable(true));
    if (!Eventually(IfStreamActive)) return Failed("IFSTREAM_GetActiveStatus: never active", 0);
  } else if (strcmp(kind, "lumo") == 0) {
    STEP(LUMO_SetParameters(40e6, 0.3e6, 801, 1, 0, 20.0, -140.0, false, 1.0, false));
    STEP(LUMO_Configure(true, true));
    STEP(LUMO_SetEnable(true));
    STEP(DEVICE_Run());
    if (!Eventually(LumoApplying)) return Failed("LUMO_GetFrameInfo: no transform", 0);
  } else if (strcmp(kind, "audio") == 0) {
    STEP(AUDIO_SetMute(true)); /* the client's audio only, not the computer's output */
    STEP(AUDIO_Start());
    STEP(DEVICE_Run());
    if (!Eventually(AudioArrived)) return Failed("AUDIO_GetData: no samples", 0);
  } else {
    return 2;
  }
  return 0;
}

int main(int argc, char** argv) {
  int count = 0, status;
  int ids[DEVSRCH_MAX_NUM_DEVICES];
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  if (argc < 2) return 2;
  STEP(DEVICE_Search(&count, ids, serials, types));
  if (count < 1) return Failed("DEVICE_Search: no instrument", 0);
  STEP(DEVICE_Connect(ids[0]));
  STEP(CONFIG_SetCenterFreq(1.5e9));
  status = StartRun(argv[1], argc > 2 ? argv[2] : NULL);
  if (status != 0) return status;
  /* The run goes on while the process ends. */
  SleepMs(200);
  return 0;
}
