#pragma once
// Zip archives of calibration and configuration files: collects files into an
// archive (deflated entries, MS-DOS time stamps from the files' modification
// times, at most 65,535 entries and 4 GiB, no 64-bit extensions) and extracts
// a whole archive into a folder.
//
// Every Add is stored completely before it returns true: the archive on disk
// is rewritten through a temporary file and replaced only when the new entry
// is complete, so a failed Add leaves the archive as it was.  Extraction
// writes only inside the target folder: absolute entry names, ".." components
// (with either separator) and link entries are refused, and no link met
// below the target folder is followed.

#include "hostutil/HostUtilExport.h"

#include <string>

namespace VYX_API
{
class HOSTUTIL_EXPORT ZipFile
{
public:
    // Stores both; opens nothing.  createNew: the first Add replaces any
    // archive at the path instead of appending to it.
    ZipFile(std::string path, bool createNew);
    ~ZipFile();

    // Stores the file at filePath as entry entryName (an entry of the same
    // name is replaced).  False on any failure; the archive is then unchanged.
    bool Add(std::string filePath, std::string entryName);
    // Ends the writing session: the next Add opens the archive again.
    void Close();
    // Closes a writing session, then extracts every entry into folder
    // (created if needed, fewer than 260 characters).  Returns the number of
    // entries extracted, or -1; entries extracted before a failure stay.
    int ExtractAll(std::string folder);

private:
    std::string _path;
    bool _createNew;
    bool _openForWriting;
};
}
