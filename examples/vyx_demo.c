/*
 * A small client of the VYX C interface: finds the instruments on the bus,
 * prints what it found and the texts of a few status codes, then enters
 * simulation mode (a device manager without hardware), starts and stops a
 * run there (no frames flow in simulation, but the run state follows) and
 * leaves it.
 *
 * Build against an installed library with
 *   cc vyx_demo.c $(pkg-config --cflags --libs VYX_API) -o vyx_demo
 * or with find_package(VYX_API) and target_link_libraries(... VYX::VYX_API).
 * Run it against the emulated bus with, for example,
 *   VYX_EMULATOR="bexel:B021234,model=VYXB03A;orlin:O000777" ./vyx_demo
 */
#include <VYX_API.h>
#include <stdio.h>

static void PrintStatus(const char* what, ReturnStatus status) {
  printf("%-28s %d \"%s\"\n", what, (int)status, DEVICE_GetErrorString(status));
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
