#include "inputs/export_names.h"

#include "archives/paths.h"

namespace inputs {
namespace {

// A name that reaches no other folder: no separator or control character, and no leading '.'
// (".", "..", a hidden file) or ':' (which Qt reads as a resource path, absolute).
std::string fileStem(const std::string &name, const std::string &fallback) {
    std::string stem = name;
    for (char &c : stem) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) c = '_';
    }
    if (!stem.empty() && (stem.front() == '.' || stem.front() == ':')) stem.front() = '_';
    if (stem.find_first_not_of(' ') == std::string::npos) return fallback;
    return stem;
}

} // namespace

ExportNames::ExportNames(ExportFormat format) : _extension(playback::exportFormatSuffix(format)) {}

std::string ExportNames::next(const std::string &name, const std::string &fallback) {
    const std::string stem = fileStem(name, fallback);
    std::string given = stem;
    for (int n = 2; _used.count(paths::lowerASCII(given)); ++n)
        given = stem + "-" + std::to_string(n);
    _used.insert(paths::lowerASCII(given));
    return given + "." + _extension;
}

} // namespace inputs
