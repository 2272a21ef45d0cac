// Writes the nominal calibration set of the emulated Bexel/Cazmir instrument
// (NominalCalibrationSet.h) into a folder, one sub-folder per part:
//
//   NominalCalibration FOLDER
//
// The build runs it and places FOLDER beside the emulator library, which
// lays the files into the emulated flash.  Exit status 0 on success.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/tests/support/PrivateSharedObjects.h"
#include "devices/bexel/nominal/NominalCalibrationSet.h"

namespace {

using VYXBexel_API::nominal::Part;

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!MakeFolder(folder)) {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    // The tables write through the engineering folder: the output folder is it.
    ::setenv("VYX_ENGINEERING_DIR", folder.c_str(), 1);
    VYX_API::test::PrivateSharedObjects shared("vyxnominal");
    for (Part part : {Part::Standard, Part::Module, Part::TrackingGenerator}) {
        const char* name = VYXBexel_API::nominal::FolderName(part);
        if (!MakeFolder(folder + "/" + name)) {
            std::fprintf(stderr, "cannot create %s/%s\n", folder.c_str(), name);
            return 1;
        }
        if (const VYX_API::ReturnStatus rc = VYXBexel_API::nominal::WritePart(part, std::string("c:\\temp\\") + name)) {
            std::fprintf(stderr, "nominal calibration set, part %s: status %d\n", name, rc);
            return 1;
        }
    }
    return 0;
}
