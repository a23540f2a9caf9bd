#pragma once

// Writing what a renderer exports (every playlist entry once, then the final ending) to a file
// whose container follows its extension: AIFF through the renderer's own export, WAV and FLAC
// re-encoded from it sample for sample.

#include <QString>

#include <optional>

class ACMRenderer;

namespace cli {

class ProgressBar;

enum class ExportFormat { AIFF, WAV, FLAC };

// By the extension: .aiff/.aif, .wav, .flac (any case); none for another.
std::optional<ExportFormat> exportFormatForPath(const QString &path);
QString exportFormatName(ExportFormat format);
// "aiff", "wav", "flac".
QString exportFormatSuffix(ExportFormat format);

// Exports the renderer (which must not be playing) to output, replacing it only on success.
// progress, when given, moves from 0 to 1. Returns the failure's text, or nothing.
std::optional<QString> exportSound(ACMRenderer &renderer, const QString &output,
                                   ExportFormat format, ProgressBar *progress);

} // namespace cli
