/* The smallest client of the installed C interface: the version, a status
   text, and a simulated device manager made and deleted.  Exit status 0 when
   every answer is the expected one. */
#include <VYX_API.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  char version[DEVINFO_MAX_STRLEN];
  if (DEVICE_GetAPIVersion(version) != 0 || strcmp(version, VYX_API_VERSION_TEXT) != 0) return 1;
  if (strcmp(DEVICE_GetErrorString(101), "Not Connected") != 0) return 2;
  if (SetSimMode() != 0 || DEVICE_Disconnect() != 0) return 3;
  {
    bool running = false;
    if (DEVICE_GetEnable(&running) != 101) return 4;
  }
  printf("VYX_API %s\n", version);
  return 0;
}
