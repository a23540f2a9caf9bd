#pragma once

// The exporter: a playlist's entries once each, in order, then the epilogue at the last position
// of its epilogue list, written to a file. It reads the sources itself and needs no audio output.

#include "acm/encoder.h"
#include "base/result.h"

#include <functional>
#include <string>
#include <vector>

// Containers an export can write; every one holds 16-bit samples. ACM is the games' own, at
// the encoder's default bit rate (WAVC for a mono sound, see acm/encoder.h).
enum class ExportFormat { AIFF, WAV, FLAC, ACM };

namespace playback {

class Playlist;

// 16-bit samples at the first entry's rate and channels (ACM encoded). The file at path is replaced
// only when the whole export succeeded (it is written beside it first); a symbolic link there is
// written through, its target replaced. blockWritten, when given, is called after each block of an
// entry. A failure's reason is a sentence the document can show; when a sound did not decode, its
// own failure is the cause. The playlist must not be playing: the export moves its sources.
//
// An export the format cannot hold (AIFF and WAV: 4 GiB of samples) is refused before anything is
// written; the sentence then names the first of alternatives, the formats the caller offers
// instead, that can hold it.
base::Status exportPlaylist(const Playlist &playlist, const std::string &path, ExportFormat format,
                            const std::function<void()> &blockWritten = {},
                            const std::vector<ExportFormat> &alternatives = {});

// The games' own format with the encoder's options: the same walk read twice, the stream written
// as it is made (acm/encoder.h); what the encoder wrote and chose. An output that cannot be made
// is refused before anything is read; blockWritten follows each block of an entry in both reads.
base::Result<ACMEncoded> exportACM(const Playlist &playlist, const std::string &path,
                                   const ACMEncodeOptions &options,
                                   const std::function<void()> &blockWritten = {});

} // namespace playback
