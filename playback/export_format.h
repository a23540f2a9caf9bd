#pragma once

// Which export format a file's name asks for, and the extension each format's files take: the
// one rule of both programs.

#include "playback/export.h"

#include <optional>
#include <string_view>

namespace playback {

// By the name's extension: .aiff or .aif, .wav, .flac, .acm (any letter case); none for another.
std::optional<ExportFormat> exportFormatForPath(std::string_view path);
// "aiff", "wav", "flac" or "acm".
const char *exportFormatSuffix(ExportFormat format);

} // namespace playback
