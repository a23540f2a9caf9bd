/*
 * Maps file extensions to export formats and back; the lookup by path compares against the reverse
 * function's strings, so each format's main spelling is kept in one place.
 */
#include "playback/export_format.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace playback {

std::optional<ExportFormat> exportFormatForPath(std::string_view path) {
    // Directories go first, or the dot in "out.wav/take" would count as an extension.
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only a dot after the first character starts an extension (".wav" is a hidden file's name).
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string suffix(name.substr(dot + 1));
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The second AIFF spelling; the loop below matches only "aiff".
    if (suffix == "aif") return ExportFormat::AIFF;
    // A format missing from this list is never recognised by its extension.
    for (ExportFormat format :
         {ExportFormat::AIFF, ExportFormat::WAV, ExportFormat::FLAC, ExportFormat::ACM})
        if (suffix == exportFormatSuffix(format)) return format;
    return std::nullopt;
}

const char *exportFormatSuffix(ExportFormat format) {
    switch (format) {
    case ExportFormat::WAV:
        return "wav";
    case ExportFormat::FLAC:
        return "flac";
    case ExportFormat::ACM:
        return "acm";
    // Leaves the switch for the final return, so every path returns a string.
    case ExportFormat::AIFF:
        break;
    }
    return "aiff";
}

} // namespace playback
