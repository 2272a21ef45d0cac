/*
 * Builds the frequency-to-code map once and hands out two process-wide instances: a constant one
 * and a changeable one that starts as its copy. Each is created on the first call of its function,
 * and asking for the working table first also builds the built-in one.
 */
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"

namespace VYXBexel_API {

namespace {

MfcLo1VgaDacTable BuildDefault() {
  MfcLo1VgaDacTable t = {
      {6060.5, 1040}, {6100, 1050},   {6200, 1080},   {6300, 1100},   {6400, 1140},   {6500, 1140},
      {6600, 1160},   {6700, 1170},   {6800, 1170},   {6810, 1190},   {6820, 1190},   {6830, 1190},
      {6840, 1190},   {6900, 1190},   {7000, 1200},   {7100, 1200},   {7200, 1200},   {7300, 1190},
      {7400, 1190},   {7500, 1180},   {7500.5, 1180}, {7600, 1190},   {7700, 1180},   {7800, 1180},
      {7900, 1180},   {8000, 1160},   {8100, 1150},   {8200, 1150},   {8300, 1140},   {8400, 1120},
      {8500, 1080},   {8600, 1090},   {8700, 1080},   {8800, 1060},   {8900, 1040},   {9000, 1020},
      {9100, 1020},   {9200, 980},    {9200.5, 1010}, {9300, 1050},   {9400, 1020},   {9500, 940},
      {9600, 960},    {9700, 970},    {9800, 970},    {9900, 650},    {10000, 500},   {10100, 500},
      {10200, 500},   {10300, 500},   {10400, 500},
  };
  // The module's LO needs no drive from here up.
  for (int mhz = 10500; mhz <= 11300; mhz += 100) t[mhz] = 0;
  // Set apart because the loop's 100 MHz steps end at 11300 and cannot reach this key.
  t[11310] = 0;
  return t;
}

}  // namespace

// Both never destroyed: library threads may still tune while the process exits.
const MfcLo1VgaDacTable& DefaultMfcLo1VgaDacTable() {
  static const MfcLo1VgaDacTable* const table = new MfcLo1VgaDacTable(BuildDefault());
  return *table;
}

MfcLo1VgaDacTable& WorkingMfcLo1VgaDacTable() {
  // A copy by value, so changes to the working table leave the built-in one as it was and it can
  // be copied again.
  static MfcLo1VgaDacTable* const table = new MfcLo1VgaDacTable(DefaultMfcLo1VgaDacTable());
  return *table;
}

}  // namespace VYXBexel_API
