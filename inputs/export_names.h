#pragma once

// The file names of sounds exported together into one folder, as both programs give them: each
// made from the sound's own name so that it stays inside the folder, with the format's extension;
// a name given already in this export, in any letter case (some file systems ignore it), takes
// "-2", "-3" and so on.

#include "playback/export_format.h"

#include <set>
#include <string>

namespace inputs {

class ExportNames {
public:
    explicit ExportNames(ExportFormat format);

    // The file name for the next sound, named name (its bytes); fallback when nothing of the name
    // is fit for a file.
    std::string next(const std::string &name, const std::string &fallback = "_");

private:
    std::string _extension;
    std::set<std::string> _used; // the stems given, in lower case
};

} // namespace inputs
