// Writes the nominal calibration sets of the emulated Orlin instrument
// (NominalCalibrationSetOrlin.h) into a folder, one sub-folder per board
// class:
//
//   NominalCalibrationOrlin FOLDER
//
// The build runs it and places FOLDER beside the emulator library, which
// stores the set of its board's class in its calibration blocks.  Exit
// status 0 on success.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "api/tests/support/PrivateSharedObjects.h"
#include "devices/orlin/nominal/NominalCalibrationSetOrlin.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const auto makeFolder = [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; };
  if (!makeFolder(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return 1;
  }
  VYX_API::test::PrivateSharedObjects shared("vyxnominalorlin");
  for (VYXOrlin_API::nominal::BoardClass boardClass : VYXOrlin_API::nominal::kBoardClasses) {
    const std::string sub = folder + "/" + VYXOrlin_API::nominal::FolderName(boardClass);
    if (!makeFolder(sub)) {
      std::fprintf(stderr, "cannot create %s\n", sub.c_str());
      return 1;
    }
    if (const VYX_API::ReturnStatus rc = VYXOrlin_API::nominal::WriteClass(boardClass, sub)) {
      std::fprintf(stderr, "nominal calibration set, %s: status %d\n", sub.c_str(), rc);
      return 1;
    }
  }
  return 0;
}
