#pragma once

// Encoding a sound file as the games' own ACM or WAVC, through acm/'s encoder.

#include "acm/encoder.h"
#include "base/result.h"

#include <cstdint>
#include <string>

namespace inputs {

using EncodeOptions = ACMEncodeOptions;

struct EncodedFile {
    uint64_t bytes = 0;
    uint64_t frames = 0;
    uint32_t rate = 0;
    uint32_t colShift = 0;
    uint32_t rowCount = 0;
};

// Reads input (any sound file the encoder reads), encodes it and writes output through a
// temporary file and a rename: a failure keeps what was there. Fails about the file at fault.
base::Result<EncodedFile> encodeSoundFile(const std::string &input, const std::string &output,
                                          const EncodeOptions &options);

} // namespace inputs
