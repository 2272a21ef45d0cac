/* A first client: finds the instruments, connects to the first one, tunes it
   to 1.5 GHz, takes one IQ block and prints the frequency of its tone. */
#include <VYX_API.h>
#include <math.h>
#include <stdio.h>

#define CENTER_HZ 1.5e9
#define SAMPLES 4096

/* True on success; otherwise prints the call, its status and the status text. */
static bool Ok(const char* call, ReturnStatus status) {
  if (status != 0) printf("%s: %d \"%s\"\n", call, (int)status, DEVICE_GetErrorString(status));
  return status == 0;
}

int main(void) {
  static Cplx32 iq[SAMPLES];
  int count = 0, ids[DEVSRCH_MAX_NUM_DEVICES], length = 0, n;
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  double rate = 0.0, re = 0.0, im = 0.0;
  bool ready = false;

  if (!Ok("DEVICE_Search", DEVICE_Search(&count, ids, serials, types)) || count == 0) return 1;
  printf("found %s, serial number %s\n", types[0], serials[0]);
  if (!Ok("DEVICE_Connect", DEVICE_Connect(ids[0]))) return 1;
  if (Ok("CONFIG_SetCenterFreq", CONFIG_SetCenterFreq(CENTER_HZ)) &&
      Ok("IQBLK_SetIQBandwidth", IQBLK_SetIQBandwidth(40e6)) &&
      Ok("IQBLK_SetIQRecordLength", IQBLK_SetIQRecordLength(SAMPLES)) &&
      Ok("IQBLK_GetIQSampleRate", IQBLK_GetIQSampleRate(&rate)) &&
      Ok("IQBLK_AcquireIQData", IQBLK_AcquireIQData()) &&
      Ok("IQBLK_WaitForIQDataReady", IQBLK_WaitForIQDataReady(2000, &ready)) && ready &&
      Ok("IQBLK_GetIQDataCplx", IQBLK_GetIQDataCplx(iq, &length, SAMPLES))) {
    /* One strong tone: its offset from the centre is the mean phase step. */
    for (n = 1; n < length; ++n) {
      re += iq[n].i * iq[n - 1].i + iq[n].q * iq[n - 1].q;
      im += iq[n].q * iq[n - 1].i - iq[n].i * iq[n - 1].q;
    }
    printf("%d samples at %.0f MS/s, tone at %.3f MHz\n", length, rate / 1e6,
           (CENTER_HZ + atan2(im, re) * rate / (8.0 * atan(1.0))) / 1e6);
  } else {
    printf("no IQ block\n");
  }
  Ok("DEVICE_Stop", DEVICE_Stop());
  Ok("DEVICE_Disconnect", DEVICE_Disconnect());
  return 0;
}
