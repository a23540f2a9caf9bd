#pragma once

// Writing what a renderer exports (every playlist entry once, then the final ending) to a file
// whose container follows its extension.

#include "playback/renderer.h"

#include <QString>

namespace cli {

class ProgressBar;

// Exports the renderer (which must not be playing) to output, replacing it only on success.
// progress, when given, moves from 0 to 1.
base::Status exportSound(ACMRenderer &renderer, const QString &output, ExportFormat format,
                         ProgressBar *progress);
// Encodes it as ACM or WAVC with the encoder's options, likewise.
base::Result<ACMEncoded> encodeSound(ACMRenderer &renderer, const QString &output,
                                     const ACMEncodeOptions &options, ProgressBar *progress);

} // namespace cli
